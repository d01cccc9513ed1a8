/*
 * Carries out the schedule, override and holiday calls. A body struct writes itself with toJson,
 * compose joins method, path, query, body and headers, send starts the request, and where the
 * reply is read, a record's fromJson decodes it. The free writers build nested hours by hand so
 * that a missing day or span list still shows as null. Nothing is remembered between calls, and an
 * exception from sending or decoding reaches whoever awaits the task.
 */
#include "app/core/directory/schedules_api.h"

#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>

namespace tarn::core {

TARN_RECORD_DEFINE(TimeSpan)
TARN_RECORD_DEFINE(DayHours)
TARN_RECORD_DEFINE(WeekHours)
TARN_RECORD_DEFINE(DatedHours)
TARN_RECORD_DEFINE(ScheduleDestination)
TARN_RECORD_DEFINE(ScheduleDestinations)
TARN_RECORD_DEFINE(Schedule)
TARN_RECORD_DEFINE(ScheduleOverrideState)
TARN_RECORD_DEFINE(ScheduleState)
TARN_RECORD_DEFINE(Holiday)

std::optional<DayHours>& WeekHours::day(int weekday) {
  // Sunday has no case of its own: 7 reaches default, and so does any other value outside 1 to 6,
  // so day(0) also returns sun. Callers must keep to 1 to 7.
  switch (weekday) {
    case 1:
      return mon;
    case 2:
      return tue;
    case 3:
      return wed;
    case 4:
      return thu;
    case 5:
      return fri;
    case 6:
      return sat;
    default:
      return sun;
  }
}
// The cast relies on the other overload merely picking a member. If that one ever filled in a
// missing day, calling this on a const object would be undefined behaviour.
const std::optional<DayHours>& WeekHours::day(int weekday) const { return const_cast<WeekHours*>(this)->day(weekday); }

namespace {
const QJsonValue kNull(QJsonValue::Null);

QJsonValue spansJson(const std::optional<TimeSpans>& spans) {
  // No list and an empty list stay distinct: nullopt gives null, an empty list gives [].
  if (!spans) return kNull;
  QJsonArray out;
  for (const TimeSpan& s : *spans) out.append(s.toJson());
  return out;
}
template <class T>
QJsonValue orNull(const std::optional<T>& v) {
  if (!v) return kNull;
  // Records have toJson and become objects; strings, numbers and flags go straight into
  // QJsonValue. So nth = 3 becomes 3, while a set window becomes an object. The test depends on T,
  // so a type without toJson makes it false instead of failing to compile.
  if constexpr (requires { v->toJson(); })
    return QJsonValue(v->toJson());
  else
    return QJsonValue(*v);
}
}  // namespace

QJsonValue dayHoursJson(const std::optional<DayHours>& day) {
  if (!day) return kNull;
  return QJsonObject{{QStringLiteral("breaks"), spansJson(day->breaks)},
                     {QStringLiteral("open"), spansJson(day->open)}};
}

QJsonObject weekHoursJson(const WeekHours& week) {
  static const char* const keys[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  QJsonObject out;
  // The order of keys must match the numbering of day(): d = 3 pairs keys[2], "wed", with
  // week.day(3). A day without hours is inserted as null.
  for (int d = 1; d <= 7; ++d) out.insert(QLatin1String(keys[d - 1]), dayHoursJson(week.day(d)));
  return out;
}

QJsonObject datedHoursJson(const DatedHours& dated) {
  return QJsonObject{{QStringLiteral("breaks"), spansJson(dated.breaks)},
                     {QStringLiteral("date"), dated.date},
                     {QStringLiteral("open"), spansJson(dated.open)}};
}

QJsonObject ScheduleBody::toJson() const {
  // An unset list stays null, while a set but empty one becomes []. Entries go through
  // datedHoursJson rather than the record's toJson, which would drop null breaks and open.
  QJsonValue dated = kNull;
  if (datedHours) {
    QJsonArray list;
    for (const DatedHours& d : *datedHours) list.append(datedHoursJson(d));
    dated = list;
  }
  return QJsonObject{{QStringLiteral("dated_hours"), dated},
                     {QStringLiteral("destinations"), orNull(destinations)},
                     {QStringLiteral("holiday_set_id"), orNull(holidaySetId)},
                     {QStringLiteral("name"), orNull(name)},
                     {QStringLiteral("no_holiday_set"), orNull(noHolidaySet)},
                     {QStringLiteral("timezone"), orNull(timezone)},
                     {QStringLiteral("week"), week ? QJsonValue(weekHoursJson(*week)) : kNull}};
}

QJsonObject ScheduleOverride::toJson() const {
  return QJsonObject{
      {QStringLiteral("minutes"), minutes}, {QStringLiteral("state"), state}, {QStringLiteral("until"), orNull(until)}};
}

HolidayBody HolidayBody::once(const QDate& date, const QString& name) {
  HolidayBody body;
  // Expects a valid date: an invalid QDate reads as year, month and day 0 and would be sent as
  // 0000-00-00. Members not set here go out as null.
  body.date = formatIsoDate(date);
  body.name = name;
  body.recurrence = QStringLiteral("once");
  return body;
}

QJsonObject HolidayBody::toJson() const {
  return QJsonObject{{QStringLiteral("date"), orNull(date)},
                     {QStringLiteral("day"), orNull(day)},
                     {QStringLiteral("end_date"), orNull(endDate)},
                     {QStringLiteral("month"), orNull(month)},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("nth"), orNull(nth)},
                     {QStringLiteral("recurrence"), recurrence},
                     {QStringLiteral("weekday"), orNull(weekday)},
                     {QStringLiteral("window"), orNull(window)}};
}

namespace {
ApiPath schedulePath(const QString& id) { return ApiPath(QStringLiteral("schedules")).id(id); }
}  // namespace

QCoro::Task<Schedule> SchedulesApi::getSchedule(QString id) const {
  // The temporaries of the composed request end with this statement; just the task lives on across
  // the co_await. The other calls use the same two steps.
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), schedulePath(id)));
  const platform::Response reply = co_await std::move(sending);
  co_return Schedule::fromJson(objectOf(reply));
}

QCoro::Task<Schedule> SchedulesApi::patchSchedule(QString id, std::optional<QString> ifMatch, ScheduleBody body) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PATCH"), schedulePath(id), {}, platform::RequestBody(body.toJson()),
                   {{QStringLiteral("If-Match"), std::move(ifMatch)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return Schedule::fromJson(objectOf(reply));
}

QCoro::Task<ScheduleOverrideState> SchedulesApi::putOverride(QString id, ScheduleOverride body) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PUT"), schedulePath(id).seg(QStringLiteral("override")), {},
                   platform::RequestBody(body.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return ScheduleOverrideState::fromJson(objectOf(reply));
}

QCoro::Task<void> SchedulesApi::deleteOverride(QString id) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("DELETE"), schedulePath(id).seg(QStringLiteral("override"))));
  // There is no reply to decode, but the await must stay: without it a failed request would not
  // reach the caller.
  co_await std::move(sending);
}

QCoro::Task<Holiday> SchedulesApi::addHoliday(QString holidaySetId, HolidayBody body) const {
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("POST"), ApiPath(QStringLiteral("holiday-sets")).id(holidaySetId).seg(QStringLiteral("holidays")),
      {}, platform::RequestBody(body.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return Holiday::fromJson(objectOf(reply));
}

QCoro::Task<CursorPage<ScheduleState>> SchedulesApi::scheduleStatus(std::optional<int> limit) const {
  // A limit of 20 becomes the text "20"; without one the pair holds nullopt.
  OptionalPairs query{{QStringLiteral("limit"), limit ? std::optional(QString::number(*limit)) : std::nullopt}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), ApiPath(QStringLiteral("schedule-status")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return CursorPage<ScheduleState>::fromJson(reply.data);
}

QString formatIsoDate(const QDate& date) {
  // 7 March 2025 gives 2025-03-07, and the year 987 gives 0987.
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace tarn::core
