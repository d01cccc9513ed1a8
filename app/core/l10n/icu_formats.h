#pragma once
// Number, percent, date and time texts from ICU's locale data for a catalogue tag. Formatters
// are built once per locale and kept for the process; calls are safe from any thread.

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarn::core {

// ICU locale whose number data serves a tag: the tag with "-" as "_", else its canonical
// form, else its language, when ICU has number data for it; "en" otherwise.
QString numberFormatLocaleOf(const QString& tag);

// Decimal pattern of the tag's locale (grouping, up to three fraction digits).
std::optional<QString> formatDecimal(double value, const QString& tag);
std::optional<QString> formatDecimal(qint64 value, const QString& tag);
std::optional<QString> formatPercent(double value, const QString& tag);
// CLDR skeletons "yMMMd" and "jm", in the date-time's own zone.
std::optional<QString> formatDate(const QDateTime& value, const QString& tag);
std::optional<QString> formatTime(const QDateTime& value, const QString& tag);
// The time of day with a 24-hour ("Hm") or 12-hour ("hm") clock in the locale's style.
std::optional<QString> formatTimeWithHours(const QDateTime& value, const QString& tag, bool use24Hour);
// CLDR skeleton "MMMd": the short month and the day, without the year.
std::optional<QString> formatMonthDay(const QDateTime& value, const QString& tag);

}  // namespace tarn::core
