#include "app/core/numbers/number_format.h"
#include "app/core/l10n/locales.h"
#include "app/core/l10n/localizer.h"

#include <gtest/gtest.h>

using namespace tarn::recents;

namespace {
class NumberFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    tarn::core::RegionalFormats formats;
    formats.language = QStringLiteral("de");
    formats.country = QStringLiteral("DE");
    tarn::core::applyRegionalFormats(formats);
  }
  void TearDown() override { tarn::core::applyRegionalFormats(std::nullopt); }
};
}  // namespace

TEST_F(NumberFormat, PhoneNumbers) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {" 204 ", "Ext. 204"},
      {"112", "112"},
      {"911", "911"},
      {"000", "000"},
      {"123456", "123456"},
      {"+155501", "+155501"},  // fails the E.164 shape
      {"", ""},
      {"+4930123456", "30 123456"},                // home region: national grouping
      {"+1 212 555 1234", "+1 212-555-1234"},      // another region: country code in front
      {"+99912345678901", "+9 991 234 567 8901"},  // the parser rejects it: built-in grouping
      {"abc", "abc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatPhoneNumber(QString::fromUtf8(c.text)), QString::fromUtf8(c.want)) << c.text;
}

TEST_F(NumberFormat, GroupDialDigits) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"+12125551234", "+1 212 555 1234"},
      {"+4930123456", "+49 301 23 456"},
      {"+35312345678", "+353 123 45 678"},
      {"0301234567", "030 123 4567"},
      {"1234567", "123 4567"},
      {"123456", "123456"},
      {"*72#123", "*72#123"},
      {"+", "+"},
      {"+7", "+7"},
      {"+4", "+4"},
      {"+12+3", "+12+3"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(groupDialDigits(QString::fromUtf8(c.text)), QString::fromUtf8(c.want)) << c.text;
}

TEST_F(NumberFormat, DialStringNeverChangesTheTypedDigits) {
  const QString typed[] = {QStringLiteral("0301234567"), QStringLiteral("+4930123456"),
                           QStringLiteral("030123"),     QStringLiteral("+12125551234"),
                           QStringLiteral("*21#"),       QStringLiteral("0049301234567")};
  for (const QString& t : typed) {
    const QString shown = formatDialString(t);
    EXPECT_EQ(QString(shown).remove(u' '), t) << t.toStdString();
  }
  // The parser's national form drops the typed trunk "0": the light grouping is shown.
  EXPECT_EQ(formatDialString(QStringLiteral("0301234567")), QStringLiteral("030 123 4567"));
}

TEST_F(NumberFormat, CaretIgnoresBlanks) {
  EXPECT_EQ(mapCaretIgnoringBlanks(QStringLiteral("0301234"), 4, QStringLiteral("030 1234")), 5);
  EXPECT_EQ(mapCaretIgnoringBlanks(QStringLiteral("0301234"), 0, QStringLiteral("030 1234")), 0);
  EXPECT_EQ(mapCaretIgnoringBlanks(QStringLiteral("0301234"), 7, QStringLiteral("030")), 3);
  EXPECT_EQ(mapCaretIgnoringBlanks(QStringLiteral("030 123 4567"), 5, QStringLiteral("030 234 567")), 5);
}

TEST_F(NumberFormat, CountryCodeLengths) {
  struct Case {
    const char* digits;
    int want;
  } cases[] = {{"", 0}, {"1", 1}, {"7", 1}, {"4", 2}, {"49", 2}, {"353", 3}, {"21", 3}, {"44", 2}};
  for (const auto& c : cases) EXPECT_EQ(countryCodeLength(QString::fromUtf8(c.digits)), c.want) << c.digits;
}

TEST_F(NumberFormat, ExtensionLabelFollowsTheCatalogue) {
  tarn::core::Localizer localizer;
  tarn::core::setCurrentLocale(localizer, QStringLiteral("de"),
                               {{QStringLiteral("phoneExt"), QStringLiteral("Durchwahl")}});
  EXPECT_EQ(formatPhoneNumber(QStringLiteral("204")), QStringLiteral("Ext. 204"));  // no placeholder: kept
  tarn::core::setCurrentLocale(localizer, QStringLiteral("de"),
                               {{QStringLiteral("phoneExt"), QStringLiteral("Dw. {number}")}});
  EXPECT_EQ(formatPhoneNumber(QStringLiteral("204")), QStringLiteral("Dw. 204"));
  tarn::core::setCurrentLocale(localizer, QStringLiteral("en"),
                               {{QStringLiteral("phoneExt"), QStringLiteral("Ext. {number}")}});
}

TEST_F(NumberFormat, RegionsByCode) {
  EXPECT_EQ(regionByCode(QStringLiteral("de")), QStringLiteral("DE"));
  EXPECT_EQ(regionByCode(QStringLiteral("QQ")), std::nullopt);
  EXPECT_EQ(regionByCode(std::nullopt), std::nullopt);
  EXPECT_EQ(homeRegion(), QStringLiteral("DE"));
}
