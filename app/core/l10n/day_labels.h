#pragma once
// The day and time texts of lists that show when something happened: "Today", "Yesterday" or
// the date, and the time of day. Both in local time, in the current locale unless a tag is
// given (English when there is none).

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::core {

// "app.screens.recents.today" for today, "app.screens.recents.yesterday" for exactly one
// calendar day earlier (whatever the hours between), else none.
std::optional<QString> relativeDayKey(const QDate& day, const QDate& today);
// The key's text through `text`, else the locale's medium date.
QString relativeDayLabel(const QDate& day, const QDate& today, const std::function<QString(const QString&)>& text,
                         const std::optional<QString>& localeTag = std::nullopt);
// The local time of day: the locale's own clock, or the 24- or 12-hour one when the device sets it.
QString formatClockTime(const QDateTime& moment, const std::optional<QString>& localeTag = std::nullopt,
                        std::optional<bool> use24Hour = std::nullopt);

}  // namespace tarn::core
