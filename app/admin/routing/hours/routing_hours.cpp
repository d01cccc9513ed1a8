/*
 * Converts schedule states into rows, and one day of a schedule into an editor model and back into
 * a request body. dayEditorModelOf fills the editor, sortedSpans and validateDaySpans apply the
 * span rules, and dayBodyOf merges the result into a schedule that was read again. Times stay
 * "HH:MM" strings throughout and become minutes only for comparing and arithmetic. The functions
 * keep no state and send nothing themselves.
 */
#include "app/admin/routing/hours/routing_hours.h"

#include "app/core/state/permission_state.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::admin {

ScheduleRow scheduleRowOf(const core::ScheduleState& state, const QDateTime& now) {
  ScheduleRow row;
  row.scheduleId = state.scheduleId;
  row.name = state.name;
  row.state = state.state;
  row.reason = state.reason;
  // Parsed with its offset kept: .date() is then the schedule's own calendar day.
  const QDateTime local = QDateTime::fromString(state.localTime, Qt::ISODateWithMs);
  // For example, 23:30 at -05:00 stays on its own day although UTC is already at 04:30 of the
  // next.
  row.localTime = local.isValid() ? local : now;
  if (state.override_) {
    row.overrideState = state.override_->state;
    const QDateTime until = QDateTime::fromString(state.override_->until, Qt::ISODateWithMs);
    // An end that does not parse leaves overrideUntil empty while overrideState stays set, so the
    // row still counts as forced.
    if (until.isValid()) row.overrideUntil = until;
  }
  row.holiday = state.holiday;
  return row;
}

QString scheduleStateKey(const QString& state) {
  const bool known = state == u"open" || state == u"closed" || state == u"break" || state == u"holiday";
  return QStringLiteral("app.admin.hours_state_") + (known ? state : QStringLiteral("closed"));
}

QString scheduleStateTone(const QString& state) {
  if (state == u"open") return QStringLiteral("available");
  if (state == u"break") return QStringLiteral("busy");
  return QStringLiteral("neutral");
}

types::HoursMode hoursModeOf(const ScheduleRow& row) {
  if (!row.overrideState) return types::HoursMode::auto_;
  return *row.overrideState == u"open" ? types::HoursMode::open : types::HoursMode::closed;
}

namespace {
// Absent spans and an empty list both come out as an empty list.
EditableSpans editable(const std::optional<core::TimeSpans>& spans) {
  EditableSpans out;
  if (spans)
    for (const core::TimeSpan& s : *spans) out.append({s.start, s.end});
  return out;
}
// The braces fill core::TimeSpan by position, end first, so this order has to follow that struct's
// declaration.
core::TimeSpans wire(const EditableSpans& spans) {
  core::TimeSpans out;
  for (const EditableSpan& s : spans) out.append({s.end, s.start});
  return out;
}
}  // namespace

DayEditorModel dayEditorModelOf(const core::Schedule& schedule, int weekday, std::optional<QDate> date) {
  DayEditorModel model;
  model.scheduleId = schedule.id;
  model.weekday = weekday;
  const std::optional<core::DayHours>& day = schedule.week.day(weekday);
  if (day) model.weeklyOpen = editable(day->open);
  model.version = schedule.version;
  model.holidaySetId = schedule.holidaySetId;
  model.holidaySetName = schedule.holidaySet;
  model.date = date;
  // datedOpen stays unset when the date has no entry of its own. An entry without spans gives an
  // empty list instead, which means closed on that date.
  if (date) {
    const QString iso = core::formatIsoDate(*date);
    for (const core::DatedHours& d : schedule.datedHours)
      if (d.date == iso) {
        model.datedOpen = editable(d.open);
        break;
      }
  }
  return model;
}

core::ScheduleBody dayBodyOf(const core::Schedule& fresh, const DayEditorModel& model, const EditableSpans& spans,
                             bool todayOnly) {
  core::ScheduleBody body;
  // todayOnly counts only together with a date; without one the weekly hours are written. The
  // other dates are copied from the fresh schedule, since the list is sent whole, and an existing
  // entry for this date is replaced, not doubled.
  if (todayOnly && model.date) {
    const QString iso = core::formatIsoDate(*model.date);
    QList<core::DatedHours> dated;
    for (const core::DatedHours& d : fresh.datedHours)
      if (d.date != iso) dated.append(d);
    dated.append({core::TimeSpans{}, iso, wire(spans)});
    body.datedHours = dated;
    return body;
  }
  core::WeekHours week = fresh.week;
  const std::optional<core::DayHours>& old = week.day(model.weekday);
  // A break survives only if one span holds it entirely. With 09:00-12:00 and 13:00-17:00, a break
  // at 10:00-10:15 stays and one at 11:30-13:30 goes. Comparing the strings works because "HH:MM"
  // is zero-padded. The breaks are collected before the day is assigned, as old refers into the
  // same week.
  core::TimeSpans kept;
  if (old && old->breaks)
    for (const core::TimeSpan& b : *old->breaks)
      if (std::any_of(spans.begin(), spans.end(),
                      [&](const EditableSpan& s) { return s.start <= b.start && b.end <= s.end; }))
        kept.append(b);
  week.day(model.weekday) = core::DayHours{kept, wire(spans)};
  body.week = week;
  return body;
}

std::optional<int> parseClockMinutes(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^(\\d{2}):(\\d{2})$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int value = m.captured(1).toInt() * 60 + m.captured(2).toInt();
  // "24:00" is 1440 and passes, so a span can end at midnight; "24:01" does not. "09:75" passes as
  // 615, which formats back as "10:15".
  if (value > 1440) return std::nullopt;
  return value;
}

QString formatClockMinutes(int minutes) {
  return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool compareSpanStart(const EditableSpan& a, const EditableSpan& b) {
  return parseClockMinutes(a.start).value_or(0) < parseClockMinutes(b.start).value_or(0);
}

EditableSpans sortedSpans(EditableSpans spans) {
  // Stable, so spans with equal starts keep the order they were given in.
  std::stable_sort(spans.begin(), spans.end(), compareSpanStart);
  return spans;
}

bool validateDaySpans(const EditableSpans& spans) {
  std::optional<int> previousEnd;
  for (const EditableSpan& s : sortedSpans(spans)) {
    const std::optional<int> start = parseClockMinutes(s.start);
    const std::optional<int> end = parseClockMinutes(s.end);
    // A span across midnight such as 22:00-02:00 fails here, since its start is not before its
    // end.
    if (!start || !end || *start >= *end) return false;
    // Touching spans are allowed: after 09:00-12:00 a start at 12:00 passes and one at 11:59
    // fails.
    if (previousEnd && *start < *previousEnd) return false;
    previousEnd = end;
  }
  return true;
}

EditableSpan nextSpan(const EditableSpans& spans) {
  // The last span in list order counts, not the latest by time.
  const int base = spans.isEmpty() ? 540 : parseClockMinutes(spans.last().end).value_or(0);
  // An end of 17:30 gives 17:30-18:30. From 23:00 (1380) on, the new span wraps to 00:00-01:00,
  // which may overlap an earlier one; validateDaySpans is what detects that.
  const int start = base < 1380 ? base : 0;
  const int end = std::clamp(start + 60, 0, 1440);
  return {formatClockMinutes(start), formatClockMinutes(end)};
}

QList<int> overrideDurations() { return {60, 120, 240, 480, 1440, 4320, 10080}; }

// A day's body is built on a schedule read again, so editing takes the read permission as well as
// write.
bool canEditScheduleDay(const types::PermissionState& p) {
  return p.has(QStringLiteral("settings:read")) && p.has(QStringLiteral("settings:write"));
}
bool canAddScheduleHoliday(const types::PermissionState& p) { return p.has(QStringLiteral("settings:write")); }

}  // namespace tarn::admin
