#pragma once
// Money amounts: two fraction digits in the decimal pattern of a locale, the grouping and
// decimal marks restyled by the profile's number pattern, then a space and the currency code.
//   formatMicrosAmount(1234567890, " eur", "de-DE")  -> "1.234,57 EUR"
// The code is the amount's own currency (trimmed, upper case) when it has one, else the
// profile's currency, else "USD".

#include <QtCore/QString>

#include <optional>

namespace tarn::core {

// `value` with exactly two fraction digits in the locale's decimal pattern (ICU data).
QString formatTwoDecimals(double value, const QString& localeTag);

// Each character of `text` equal to the locale's grouping mark becomes the pattern's grouping
// mark and each equal to its decimal mark the pattern's decimal mark, in one pass (so the two
// marks can swap). Patterns: "1.234,56" ("." and ","), "1 234,56" (U+202F and ","), anything
// else ("," and "."). Without a pattern the text stays.
QString remapSeparators(const QString& text, const QString& localeTag, const std::optional<QString>& pattern);

// The currency code an amount is shown with.
QString moneyCurrencyCode(const QString& ownCurrency);

// formatTwoDecimals, restyled by regionNumberPattern(), a space and moneyCurrencyCode.
QString formatMoneyAmount(double amount, const QString& currency, const QString& localeTag);
// The same for millionths of the currency unit.
QString formatMicrosAmount(qint64 micros, const QString& currency, const QString& localeTag);
// An amount of a record that may carry its own currency.
inline QString formatAmount(double amount, const std::optional<QString>& currency, const QString& localeTag) {
  return formatMoneyAmount(amount, currency.value_or(QString()), localeTag);
}

}  // namespace tarn::core
