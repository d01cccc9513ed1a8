#pragma once
// The console's office hours: the rows of the schedule states, the day editor's model and the
// body its save sends, and the span rules. The requests are CallConsoleRepository's
// (app/admin/routing/call_console_repository.h).
// A row's "today" is the date of "local_time" in the offset it came with: the schedule's own
// wall clock, never the device's zone or UTC.

#include "app/core/directory/schedules_api.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::types {
struct PermissionState;
}

namespace tarn::admin {

struct ScheduleRow {
  QString scheduleId;
  QString name;
  QString state;
  QString reason;
  QDateTime localTime;  // in the schedule's own offset
  std::optional<QString> overrideState;
  std::optional<QDateTime> overrideUntil;
  std::optional<QString> holiday;
  bool operator==(const ScheduleRow&) const = default;
  QDate today() const { return localTime.date(); }
  int weekday() const { return localTime.date().dayOfWeek(); }
};

// `now` stands in for a "local_time" that does not parse.
ScheduleRow scheduleRowOf(const core::ScheduleState& state, const QDateTime& now);

// The pill: "app.admin.hours_state_<state>" (an unknown state reads as closed) and its tone.
QString scheduleStateKey(const QString& state);
QString scheduleStateTone(const QString& state);
// Auto without an override, open for a forced open, else closed (a forced break shows as closed).
types::HoursMode hoursModeOf(const ScheduleRow& row);

struct EditableSpan {
  QString start;
  QString end;
  bool operator==(const EditableSpan&) const = default;
};
using EditableSpans = QList<EditableSpan>;

struct DayEditorModel {
  QString scheduleId;
  int weekday = 1;
  EditableSpans weeklyOpen;
  qint64 version = 0;
  std::optional<QString> holidaySetId;
  std::optional<QString> holidaySetName;
  std::optional<QDate> date;
  std::optional<EditableSpans> datedOpen;
};

DayEditorModel dayEditorModelOf(const core::Schedule& schedule, int weekday, std::optional<QDate> date);

// The body a day's save sends for the schedule as reread (spans already sorted): only
// "dated_hours" (today only) or only "week", the day's breaks kept where a span still holds them.
core::ScheduleBody dayBodyOf(const core::Schedule& fresh, const DayEditorModel& model, const EditableSpans& spans,
                             bool todayOnly);

// "HH:MM" to minutes (at most 1440; the minutes part has no limit of its own); none otherwise.
std::optional<int> parseClockMinutes(const QString& text);
QString formatClockMinutes(int minutes);
// Sorted by start, each start before its end and not before the previous end; empty is valid.
bool validateDaySpans(const EditableSpans& spans);
// By start minutes, an unreadable start counting as 0.
bool compareSpanStart(const EditableSpan& a, const EditableSpan& b);
EditableSpans sortedSpans(EditableSpans spans);
// The span "add" appends after the last one (09:00-10:00 on an empty day).
EditableSpan nextSpan(const EditableSpans& spans);

// The forced-state durations in minutes (1 h .. 7 days).
QList<int> overrideDurations();

bool canEditScheduleDay(const types::PermissionState& p);
bool canAddScheduleHoliday(const types::PermissionState& p);

}  // namespace tarn::admin
