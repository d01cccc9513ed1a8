/*
 * Holds the quiet hours as the server's own JSON object, edited key by key, with the time zone
 * kept apart as typed text. reset() fills both from the loaded settings; the editing methods then
 * change them and emit changed(). The page takes hours() and zoneText() when it saves, so nothing
 * here talks to the server. The free functions toggle a day, convert times between text and
 * numbers, and filter the suggested zones.
 */
#include "app/chat/hub/my_quiet_hours.h"

#include "app/chat/hub/my_chat_settings_state.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::chat::hub {

QList<int> toggledQuietDay(const QList<int>& days, int d) {
  QList<int> out;
  // Drops every copy of d, so toggling 1 in {5, 1, 1} gives {5}, while toggling 3 in {5, 1} gives
  // {1, 3, 5}.
  for (int x : days)
    if (x != d) out.append(x);
  if (!days.contains(d)) out.append(d);
  std::sort(out.begin(), out.end());
  return out;
}

int quietTimeMinutes(const QString& text) {
  // "23:59" gives 23 * 60 + 59 = 1439; "9:30" and "24:00" do not match and give 0.
  static const QRegularExpression re(QStringLiteral("^([01]\\d|2[0-3]):([0-5]\\d)$"));
  const QRegularExpressionMatch m = re.match(text);
  return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : 0;
}

QString quietTimeText(int hour, int minute) {
  // Out-of-range parts are clamped and both are padded to two digits, the form quietTimeMinutes()
  // accepts: 7 and 5 give "07:05", 24 and 60 give "23:59".
  return QStringLiteral("%1:%2")
      .arg(std::clamp(hour, 0, 23), 2, 10, QLatin1Char('0'))
      .arg(std::clamp(minute, 0, 59), 2, 10, QLatin1Char('0'));
}

QStringList timeZoneSuggestions(const QString& typed) {
  // These are suggestions only; setZoneText() keeps a zone that is not in the list.
  static const QStringList zones{"UTC",
                                 "America/Mexico_City",
                                 "America/Monterrey",
                                 "America/Tijuana",
                                 "America/Cancun",
                                 "America/New_York",
                                 "America/Chicago",
                                 "America/Denver",
                                 "America/Los_Angeles",
                                 "America/Toronto",
                                 "America/Bogota",
                                 "America/Lima",
                                 "America/Santiago",
                                 "America/Argentina/Buenos_Aires",
                                 "America/Sao_Paulo",
                                 "Europe/London",
                                 "Europe/Madrid",
                                 "Europe/Paris",
                                 "Europe/Berlin",
                                 "Europe/Rome",
                                 "Europe/Lisbon",
                                 "Europe/Moscow",
                                 "Asia/Tokyo",
                                 "Asia/Shanghai",
                                 "Australia/Sydney"};
  QStringList out;
  for (const QString& z : zones)
    if (z.contains(typed, Qt::CaseInsensitive)) out.append(z);
  return out;
}

MyQuietHours::MyQuietHours(MyChatSettingsState& page) : QObject(&page) {}

void MyQuietHours::reset(const QJsonObject& quietHours) {
  // The time_zone inside quiet_ keeps its loaded value from here on. Edits go to zoneText_, which
  // the save body puts over it.
  quiet_ = quietHours;
  const QString zone = quiet_.value(QStringLiteral("time_zone")).toString();
  zoneText_ = zone.isEmpty() ? QStringLiteral("UTC") : zone;
  emit changed();
}

bool MyQuietHours::enabled() const { return quiet_.value(QStringLiteral("enabled")).toBool(); }

void MyQuietHours::setEnabled(bool on) {
  // A missing key reads as off, so switching off an object without one adds nothing to it.
  if (on == enabled()) return;
  quiet_.insert(QStringLiteral("enabled"), on);
  emit changed();
}

QVariantList MyQuietHours::days() const {
  QVariantList out;
  for (const QJsonValue& d : quiet_.value(QStringLiteral("days")).toArray()) out.append(d.toInt());
  return out;
}

QString MyQuietHours::dayLetter(int day) {
  if (day < 1 || day > 7) return {};
  const QLocale locale;
  const QString narrow = locale.dayName(day, QLocale::NarrowFormat);
  // Some locales (C among them) name the days by number in their narrow form.
  if (!narrow.isEmpty() && !narrow.at(0).isDigit()) return narrow;
  // Where the narrow name is a number, the first letter of the short name is used: "Mon" gives
  // "M".
  return locale.dayName(day, QLocale::ShortFormat).left(1);
}

int MyQuietHours::dayMask() const {
  int mask = 0;
  // Days 1, 3 and 7 give 1 + 4 + 64 = 69. Values outside 1 to 7 are skipped, as day 0 would shift
  // by a negative count.
  for (const QJsonValue& d : quiet_.value(QStringLiteral("days")).toArray())
    if (d.toInt() >= 1 && d.toInt() <= 7) mask |= 1 << (d.toInt() - 1);
  return mask;
}

void MyQuietHours::toggleDay(int day) {
  if (day < 1 || day > 7) return;
  QList<int> days;
  // Works on a plain list so that toggledQuietDay() can sort it; the array is then replaced as a
  // whole.
  for (const QJsonValue& d : quiet_.value(QStringLiteral("days")).toArray()) days.append(d.toInt());
  QJsonArray out;
  for (int d : toggledQuietDay(days, day)) out.append(d);
  quiet_.insert(QStringLiteral("days"), out);
  emit changed();
}

void MyQuietHours::setStart(int hour, int minute) {
  quiet_.insert(QStringLiteral("start"), quietTimeText(hour, minute));
  emit changed();
}

void MyQuietHours::setEnd(int hour, int minute) {
  quiet_.insert(QStringLiteral("end"), quietTimeText(hour, minute));
  emit changed();
}

void MyQuietHours::setZoneText(const QString& text) {
  if (text == zoneText_) return;
  // Kept exactly as typed, so the field may be blank during editing; trimming and the "UTC"
  // default come when the save body is built.
  zoneText_ = text;
  emit changed();
}

}  // namespace tarn::chat::hub
