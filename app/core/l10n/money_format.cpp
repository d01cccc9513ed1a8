#include "app/core/l10n/money_format.h"

#include "app/core/l10n/icu_formats.h"
#include "app/core/l10n/locales.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace tarn::core {
namespace {

QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::Locale icuLocaleOf(const QString& tag) { return icu::Locale(numberFormatLocaleOf(tag).toLatin1().constData()); }

struct Marks {
  QString grouping;
  QString decimal;
};

Marks localeMarks(const QString& tag) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(icuLocaleOf(tag), status);
  if (U_FAILURE(status)) return {QStringLiteral(","), QStringLiteral(".")};
  return {fromIcu(symbols.getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol)),
          fromIcu(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol))};
}

Marks patternMarks(const QString& pattern) {
  if (pattern == u"1.234,56") return {QStringLiteral("."), QStringLiteral(",")};
  if (pattern == u"1 234,56") return {QString(QChar(0x202F)), QStringLiteral(",")};
  return {QStringLiteral(","), QStringLiteral(".")};
}

}  // namespace

QString formatTwoDecimals(double value, const QString& localeTag) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::number::FormattedNumber out = icu::number::NumberFormatter::withLocale(icuLocaleOf(localeTag))
                                               .precision(icu::number::Precision::fixedFraction(2))
                                               .formatDouble(value, status);
  if (U_FAILURE(status)) return QString::number(value, 'f', 2);
  const icu::UnicodeString text = out.toString(status);
  if (U_FAILURE(status)) return QString::number(value, 'f', 2);
  return fromIcu(text);
}

QString remapSeparators(const QString& text, const QString& localeTag, const std::optional<QString>& pattern) {
  if (!pattern) return text;
  const Marks from = localeMarks(localeTag);
  const Marks to = patternMarks(*pattern);
  // Marks are single characters in ICU's data; compare by character so each is mapped once.
  const QChar group = from.grouping.size() == 1 ? from.grouping.at(0) : QChar();
  const QChar dec = from.decimal.size() == 1 ? from.decimal.at(0) : QChar();
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (!group.isNull() && c == group)
      out += to.grouping;
    else if (!dec.isNull() && c == dec)
      out += to.decimal;
    else
      out += c;
  }
  return out;
}

QString moneyCurrencyCode(const QString& ownCurrency) {
  const QString own = ownCurrency.trimmed().toUpper();
  if (!own.isEmpty()) return own;
  if (const std::optional<QString> region = regionCurrency()) return *region;
  return QStringLiteral("USD");
}

QString formatMoneyAmount(double amount, const QString& currency, const QString& localeTag) {
  const QString number = remapSeparators(formatTwoDecimals(amount, localeTag), localeTag, regionNumberPattern());
  return number + u' ' + moneyCurrencyCode(currency);
}

QString formatMicrosAmount(qint64 micros, const QString& currency, const QString& localeTag) {
  return formatMoneyAmount(static_cast<double>(micros) / 1000000.0, currency, localeTag);
}

}  // namespace tarn::core
