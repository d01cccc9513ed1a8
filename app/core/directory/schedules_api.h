/*
 * Defines the data that schedule calls exchange and the class that makes the calls. What the
 * server returns is modelled as records generated from field lists, while what the client sends is
 * modelled as plain structs with a hand-written toJson. The two sides differ on purpose in
 * optionality: a returned schedule has a name and a week, whereas in a write body each may be
 * unset. Callers get the group through schedulesApi, fill a body, await the call and read the
 * record it yields.
 */
#pragma once
// Office-hours schedules as the server keeps them, and their REST group on the account's client:
//   getSchedule     GET    /api/v1/schedules/{id}                           -> Schedule
//   patchSchedule   PATCH  /api/v1/schedules/{id}  If-Match  ScheduleBody   -> Schedule
//   putOverride     PUT    /api/v1/schedules/{id}/override  ScheduleOverride -> ScheduleOverrideState
//   deleteOverride  DELETE /api/v1/schedules/{id}/override
//   addHoliday      POST   /api/v1/holiday-sets/{id}/holidays  HolidayBody  -> Holiday
//   scheduleStatus  GET    /api/v1/schedule-status ?limit                  -> CursorPage<ScheduleState>
// Write bodies carry every key, JSON null where unset (a PATCH reads null as "unchanged").
// Ids are single encoded path segments. Replies are read strictly (DecodeError).
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {

// Field lists name the C++ type, the member and the JSON key, in that order; TARN_RECORD turns the
// list into the struct's members. Every line but the last needs its trailing backslash, and a //
// comment inside a list would swallow the fields after it, because lines are joined before
// comments are removed.
#define TARN_TIME_SPAN(F) \
  F(QString, end, "end")  \
  F(QString, start, "start")
// Both ends are kept as the text received; nothing here parses them or checks that start comes
// before end.
struct TimeSpan {
  TARN_RECORD(TimeSpan, TARN_TIME_SPAN)
  TARN_RECORD_JSON(TimeSpan)
};
using TimeSpans = QList<TimeSpan>;

#define TARN_DAY_HOURS(F)                       \
  F(std::optional<TimeSpans>, breaks, "breaks") \
  F(std::optional<TimeSpans>, open, "open")
// Either list may be absent, which is not the same as empty: dayHoursJson writes null for the
// first and [] for the second.
struct DayHours {
  TARN_RECORD(DayHours, TARN_DAY_HOURS)
  TARN_RECORD_JSON(DayHours)
};

#define TARN_WEEK_HOURS(F)               \
  F(std::optional<DayHours>, mon, "mon") \
  F(std::optional<DayHours>, tue, "tue") \
  F(std::optional<DayHours>, wed, "wed") \
  F(std::optional<DayHours>, thu, "thu") \
  F(std::optional<DayHours>, fri, "fri") \
  F(std::optional<DayHours>, sat, "sat") \
  F(std::optional<DayHours>, sun, "sun")
// A day without a value has no hours object at all, which differs from a day whose open list is
// empty. day() gives access by number, so loops need not name the seven members.
struct WeekHours {
  TARN_RECORD(WeekHours, TARN_WEEK_HOURS)
  TARN_RECORD_JSON(WeekHours)
  // 1 = Monday .. 7 = Sunday.
  std::optional<DayHours>& day(int weekday);
  const std::optional<DayHours>& day(int weekday) const;
};

#define TARN_DATED_HOURS(F)                     \
  F(std::optional<TimeSpans>, breaks, "breaks") \
  F(QString, date, "date")                      \
  F(std::optional<TimeSpans>, open, "open")
// Has the same two lists as DayHours, but tied to one date, which is text and required.
struct DatedHours {
  TARN_RECORD(DatedHours, TARN_DATED_HOURS)
  TARN_RECORD_JSON(DatedHours)
};

#define TARN_SCHEDULE_DESTINATION(F)                     \
  F(std::optional<QString>, extension, "extension")      \
  F(std::optional<QString>, extensionId, "extension_id") \
  F(QString, kind, "kind")
// The kind is required, while the extension's number and id may each be missing, so test them
// before use.
struct ScheduleDestination {
  TARN_RECORD(ScheduleDestination, TARN_SCHEDULE_DESTINATION)
  TARN_RECORD_JSON(ScheduleDestination)
};

// The member for the key "break" is called onBreak because break is a reserved word in C++. The
// JSON key is what the server sees, so members can be renamed without changing the wire format,
// but keys cannot.
#define TARN_SCHEDULE_DESTINATIONS(F)                       \
  F(std::optional<ScheduleDestination>, onBreak, "break")   \
  F(std::optional<ScheduleDestination>, closed, "closed")   \
  F(std::optional<ScheduleDestination>, holiday, "holiday") \
  F(std::optional<ScheduleDestination>, open, "open")
struct ScheduleDestinations {
  TARN_RECORD(ScheduleDestinations, TARN_SCHEDULE_DESTINATIONS)
  TARN_RECORD_JSON(ScheduleDestinations)
};

#define TARN_SCHEDULE(F)                                    \
  F(QDateTime, createdAt, "created_at")                     \
  F(QList<DatedHours>, datedHours, "dated_hours")           \
  F(std::optional<QString>, departmentId, "department_id")  \
  F(ScheduleDestinations, destinations, "destinations")     \
  F(std::optional<QString>, holidaySet, "holiday_set")      \
  F(std::optional<QString>, holidaySetId, "holiday_set_id") \
  F(QString, id, "id")                                      \
  F(QString, name, "name")                                  \
  F(QString, scope, "scope")                                \
  F(std::optional<QString>, siteId, "site_id")              \
  F(QString, timezone, "timezone")                          \
  F(QDateTime, updatedAt, "updated_at")                     \
  F(qint64, version, "version")                             \
  F(WeekHours, week, "week")
// Lists and nested objects such as datedHours, destinations and week are not optional here, so
// code reading a decoded schedule need not test them; the days inside week are still optional.
struct Schedule {
  TARN_RECORD(Schedule, TARN_SCHEDULE)
  TARN_RECORD_JSON(Schedule)
};

#define TARN_SCHEDULE_OVERRIDE_STATE(F) \
  F(QString, startsAt, "starts_at")     \
  F(QString, state, "state")            \
  F(QString, until, "until")
// Both times are strings here, unlike the QDateTime stamps of Schedule, so comparing them as
// moments needs parsing first.
struct ScheduleOverrideState {
  TARN_RECORD(ScheduleOverrideState, TARN_SCHEDULE_OVERRIDE_STATE)
  TARN_RECORD_JSON(ScheduleOverrideState)
};

// The state in force now; "local_time" is the schedule's own wall clock, with its offset.
#define TARN_SCHEDULE_STATE(F)                                      \
  F(QString, at, "at")                                              \
  F(std::optional<QString>, departmentId, "department_id")          \
  F(std::optional<ScheduleDestination>, destination, "destination") \
  F(std::optional<QString>, holiday, "holiday")                     \
  F(QString, localTime, "local_time")                               \
  F(QString, name, "name")                                          \
  F(std::optional<QString>, nextChange, "next_change")              \
  F(std::optional<ScheduleOverrideState>, override_, "override")    \
  F(QString, reason, "reason")                                      \
  F(QString, scheduleId, "schedule_id")                             \
  F(QString, scope, "scope")                                        \
  F(std::optional<QString>, siteId, "site_id")                      \
  F(QString, state, "state")                                        \
  F(QString, timezone, "timezone")
// Times stay as text, which keeps the offset in local_time exactly as it was sent. nextChange,
// destination, holiday and override_ may be absent and need a test before use.
struct ScheduleState {
  TARN_RECORD(ScheduleState, TARN_SCHEDULE_STATE)
  TARN_RECORD_JSON(ScheduleState)
};

#define TARN_HOLIDAY(F)                          \
  F(QDateTime, createdAt, "created_at")          \
  F(std::optional<QString>, date, "date")        \
  F(std::optional<int>, day, "day")              \
  F(std::optional<QString>, endDate, "end_date") \
  F(QString, id, "id")                           \
  F(std::optional<int>, month, "month")          \
  F(QString, name, "name")                       \
  F(std::optional<int>, nth, "nth")              \
  F(QString, recurrence, "recurrence")           \
  F(QDateTime, updatedAt, "updated_at")          \
  F(qint64, version, "version")                  \
  F(std::optional<int>, weekday, "weekday")      \
  F(std::optional<TimeSpan>, window, "window")
// Which of the optional date parts are set varies with the entry: one built by HolidayBody::once,
// for instance, is sent with a date but without day, month, nth or weekday.
struct Holiday {
  TARN_RECORD(Holiday, TARN_HOLIDAY)
  TARN_RECORD_JSON(Holiday)
};

// Writers that keep every key, null where none (the records' own writers leave nulls out).
QJsonValue dayHoursJson(const std::optional<DayHours>& day);
// The result has all seven day keys even for an empty week, each then null.
QJsonObject weekHoursJson(const WeekHours& week);
// An entry without open spans keeps "open": null beside its date.
QJsonObject datedHoursJson(const DatedHours& dated);

// Set just the members to change and leave the rest unset. An unset datedHours goes out as null
// and leaves the stored list alone in a PATCH, while an empty list is sent as [], so the two must
// not be swapped.
struct ScheduleBody {
  std::optional<QList<DatedHours>> datedHours;
  std::optional<ScheduleDestinations> destinations;
  std::optional<QString> holidaySetId;
  std::optional<QString> name;
  std::optional<bool> noHolidaySet;
  std::optional<QString> timezone;
  std::optional<WeekHours> week;
  QJsonObject toJson() const;
};

struct ScheduleOverride {
  // Written even when left at 0, whether or not until is set; toJson does not choose between the
  // two.
  int minutes = 0;
  QString state;  // "open", "closed" or "break"
  std::optional<QString> until;
  QJsonObject toJson() const;
};

// The name and recurrence are plain strings and are sent even when empty, so fill both; once()
// does so for a single date. Nothing here checks that the other members suit the recurrence.
struct HolidayBody {
  std::optional<QString> date;
  std::optional<int> day;
  std::optional<QString> endDate;
  std::optional<int> month;
  QString name;
  std::optional<int> nth;
  QString recurrence;
  std::optional<int> weekday;
  std::optional<TimeSpan> window;
  // A one-off holiday on that date.
  static HolidayBody once(const QDate& date, const QString& name);
  QJsonObject toJson() const;
};

class SchedulesApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  // Arguments are taken by value so that the coroutine owns copies while it is suspended; a
  // reference parameter could dangle once the caller's temporaries are gone.
  QCoro::Task<Schedule> getSchedule(QString id) const;
  // Pass nullopt for ifMatch when there is no value to send in If-Match.
  QCoro::Task<Schedule> patchSchedule(QString id, std::optional<QString> ifMatch, ScheduleBody body) const;
  QCoro::Task<ScheduleOverrideState> putOverride(QString id, ScheduleOverride body) const;
  QCoro::Task<void> deleteOverride(QString id) const;
  QCoro::Task<Holiday> addHoliday(QString holidaySetId, HolidayBody body) const;
  QCoro::Task<CursorPage<ScheduleState>> scheduleStatus(std::optional<int> limit) const;
};

// The reference points to the group held by the client, so it must not be used after the client is
// gone.
inline SchedulesApi& schedulesApi(ApiClient& api) { return api.group<SchedulesApi>(); }

// The date's own calendar fields as YYYY-MM-DD (the year padded to four digits); no zone change.
QString formatIsoDate(const QDate& date);

}  // namespace tarn::core
