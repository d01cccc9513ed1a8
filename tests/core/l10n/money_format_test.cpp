// Money amounts in ICU's locale data, restyled by the profile's number pattern: the three
// patterns over de-DE, fr-FR (narrow no-break space) and en-US, the one-pass swap of the marks,
// and where the currency code comes from.
#include "app/core/l10n/money_format.h"

#include "app/core/l10n/locales.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace tarn::core {
namespace {

const QString kNnbsp(QChar(0x202F));

void setRegion(std::optional<const char*> currency, std::optional<const char*> pattern) {
  QJsonObject o{{"language", "en"}};
  if (currency) o.insert("currency", *currency);
  if (pattern) o.insert("number_format", *pattern);
  applyRegionalFormats(RegionalFormats::fromJson(o));
}

class MoneyFormat : public ::testing::Test {
 protected:
  void TearDown() override { applyRegionalFormats(std::nullopt); }
};

TEST_F(MoneyFormat, MicrosInEachLocaleAndPattern) {
  struct Case {
    const char* locale;
    std::optional<const char*> pattern;
    qint64 micros;
    QString shown;
  };
  const Case cases[] = {
      {"en-US", std::nullopt, 1234567890, "1,234.57 EUR"},
      {"de-DE", std::nullopt, 1234567890, "1.234,57 EUR"},
      {"fr-FR", std::nullopt, 1234567890, "1" + kNnbsp + "234,57 EUR"},
      {"en-US", "1.234,56", 1234567890, "1.234,57 EUR"},
      {"en-US", "1 234,56", 1234567890, "1" + kNnbsp + "234,57 EUR"},
      {"de-DE", "1,234.56", 1234567890, "1,234.57 EUR"},
      {"de-DE", "1 234,56", 1234567890, "1" + kNnbsp + "234,57 EUR"},
      {"fr-FR", "1,234.56", 1234567890, "1,234.57 EUR"},
      {"fr-FR", "1.234,56", 1234567890, "1.234,57 EUR"},
      {"en-US", std::nullopt, 1234567, "1.23 EUR"},
      {"de-DE", std::nullopt, 0, "0,00 EUR"},
      {"en-US", std::nullopt, -2500000, "-2.50 EUR"},
      {"en-US", "1.234,56", 1234567890123, "1.234.567,89 EUR"},
  };
  for (const Case& c : cases) {
    setRegion(std::nullopt, c.pattern);
    EXPECT_EQ(formatMicrosAmount(c.micros, QStringLiteral("eur"), QLatin1String(c.locale)), c.shown)
        << c.locale << " " << c.pattern.value_or("none");
  }
}

TEST_F(MoneyFormat, RemapSwapsTheMarksInOnePass) {
  // Both marks of the text change at once: a second pass would merge them.
  EXPECT_EQ(remapSeparators(QStringLiteral("1,234.56"), QStringLiteral("en-US"), QStringLiteral("1.234,56")),
            "1.234,56");
  EXPECT_EQ(remapSeparators(QStringLiteral("1.234,56"), QStringLiteral("de-DE"), QStringLiteral("1,234.56")),
            "1,234.56");
  EXPECT_EQ(remapSeparators(QStringLiteral("1,234.56"), QStringLiteral("en-US"), std::nullopt), "1,234.56");
  EXPECT_EQ(remapSeparators(QStringLiteral("1,234.56"), QStringLiteral("en-US"), QStringLiteral("1'234.56")),
            "1,234.56");
}

TEST_F(MoneyFormat, CurrencyCode) {
  setRegion(std::nullopt, std::nullopt);
  EXPECT_EQ(formatMicrosAmount(1234567, QStringLiteral("  gbp "), QStringLiteral("en-US")), "1.23 GBP");
  EXPECT_EQ(formatMicrosAmount(1234567, QString(), QStringLiteral("en-US")), "1.23 USD");
  EXPECT_EQ(formatMicrosAmount(1234567, QStringLiteral("   "), QStringLiteral("en-US")), "1.23 USD");
  setRegion(" chf", std::nullopt);
  EXPECT_EQ(formatMicrosAmount(1234567, QString(), QStringLiteral("en-US")), "1.23 CHF");
  EXPECT_EQ(formatAmount(2.5, QStringLiteral("sek"), QStringLiteral("en-US")), "2.50 SEK");
  EXPECT_EQ(formatAmount(2.5, std::nullopt, QStringLiteral("en-US")), "2.50 CHF");
}

}  // namespace
}  // namespace tarn::core
