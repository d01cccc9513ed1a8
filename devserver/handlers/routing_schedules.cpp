// Office-hours schedules on the stand-in server: their states now, the schedules with their
// versioned writes, manual overrides and holiday sets. The fixtures sit in zones far from any
// test machine's (UTC+14 and UTC-12), with fixed offsets.
//
//   GET    /api/v1/schedule-status ?limit (1..200)   {items: [ScheduleState], next_cursor}
//          needs "team:status", "calls:control" or "settings:read"
//   GET    /api/v1/schedules/:id                     Schedule; "settings:read" or "settings:write"
//   PATCH  /api/v1/schedules/:id                     ScheduleBody (all 7 keys, null = unchanged);
//          "settings:write"; If-Match (428 without, 412 "VELK-PRECONDITION-FAILED" for another
//          version); spans must read HH:MM (400); the version grows by one -> the Schedule
//   PUT    /api/v1/schedules/:id/override            {minutes > 0, state open|closed|break, until}
//          -> {starts_at, state, until}; DELETE ends it (204). "team:status", "calls:control"
//          or "settings:write"
//   POST   /api/v1/holiday-sets/:id/holidays         HolidayBody (all 9 keys); "once" needs a
//          date; "settings:write" -> 201 Holiday
// The state: an override in force, else a holiday of the set on the local date, else the dated
// entry of that date or the weekday's hours ("open", "break" inside a break, else "closed").
//
// State, read at each reset: "schedules.now": the instant the states are computed at (ISO, in
// place of the clock); "schedules.items": the schedules in place of the defaults, each with
// "offset_minutes" (the zone's fixed offset, not sent); "schedules.holidays": {set id: [Holiday]}.
// Control: GET /_control/schedules -> {schedules, holidays} as stored.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <memory>

namespace tarn::devserver {
namespace {

// Keeps schedules, holidays and manual overrides in memory and works out what state each schedule
// is in at a given instant. The module loads its data on the first request after a reset, so each
// handler that uses the stored data calls load() before it searches or changes it. Writes are
// validated in full before anything is stored, and later status requests are computed from the
// stored result. The span helpers are shared: the write checks and the state computation read
// times through the same parser, so both agree on what a time means.
QJsonArray spans(std::initializer_list<std::pair<const char*, const char*>> list) {
  QJsonArray out;
  for (const auto& [start, end] : list) out.append(QJsonObject{{"start", start}, {"end", end}});
  return out;
}

// Builds a schedule at version 5 with no dated entries. "offset_minutes" is what the arithmetic
// uses; it is kept in the record but taken out by wire() before a reply.
QJsonObject schedule(const char* id, const char* name, const char* zone, int offset, QJsonObject week) {
  return {{"id", id},
          {"name", name},
          {"scope", "company"},
          {"timezone", zone},
          {"offset_minutes", offset},
          {"version", 5},
          {"created_at", "2026-01-05T09:00:00Z"},
          {"updated_at", "2026-03-01T12:00:00Z"},
          {"week", week},
          {"dated_hours", QJsonArray{}},
          {"destinations", QJsonObject{{"open", QJsonObject{{"kind", "queue"}, {"extension", "8002"}}},
                                       {"closed", QJsonObject{{"kind", "voicemail"}}}}}};
}

QJsonArray defaultSchedules() {
  const QJsonObject weekday{{"open", spans({{"09:00", "17:00"}})}, {"breaks", spans({{"12:00", "13:00"}})}};
  // 14 * 60 gives 840 minutes ahead of UTC. Saturday and Sunday are not in the week, and stateOf
  // reads an absent day as closed.
  QJsonObject hq = schedule("sch-hq", "Head office", "Pacific/Kiritimati", 14 * 60,
                            {{"mon", weekday}, {"tue", weekday}, {"wed", weekday}, {"thu", weekday}, {"fri", weekday}});
  // The id is the key of the default holiday set made in load(), so a holiday posted to "hs-main"
  // affects this schedule. The night desk has no set.
  hq.insert("holiday_set_id", "hs-main");
  hq.insert("holiday_set", "Public holidays");
  // "24:00" is the end of the day, 1440 minutes, so the desk stays open through 23:59.
  const QJsonObject evening{{"open", spans({{"18:00", "24:00"}})}};
  QJsonObject night = schedule("sch-night", "night desk", "Etc/GMT+12", -12 * 60,
                               {{"mon", evening},
                                {"tue", evening},
                                {"wed", evening},
                                {"thu", evening},
                                {"fri", evening},
                                {"sat", evening},
                                {"sun", evening}});
  return {hq, night};
}

Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed")); }
Reply bad(const QString& field, const QString& message) {
  return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), field, message);
}

// Turns "HH:MM" into minutes since midnight, or -1 for text that does not fit: "09:00" is 540,
// "24:00" is 1440, while "24:01", "9:00" and an empty text give -1. The limit is 1440 and not 1439
// so that a span can end at midnight.
int clockMinutes(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^(\\d{2}):(\\d{2})$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return -1;
  const int v = m.captured(1).toInt() * 60 + m.captured(2).toInt();
  return v <= 1440 ? v : -1;
}

// A list of spans as the writes must send it; false for anything else.
bool spansOk(const QJsonValue& v) {
  // Absent or null means no spans, which is valid for a day without breaks.
  if (v.isNull() || v.isUndefined()) return true;
  if (!v.isArray()) return false;
  for (const QJsonValue& s : v.toArray()) {
    const QJsonObject o = s.toObject();
    const int start = clockMinutes(o.value(QStringLiteral("start")).toString());
    const int end = clockMinutes(o.value(QStringLiteral("end")).toString());
    // A start at or after the end is refused, so a span cannot cross midnight. Hours from 22:00 to
    // 06:00 must be sent as 22:00 to 24:00 on one day and 00:00 to 06:00 on the next.
    if (start < 0 || end < 0 || start >= end) return false;
  }
  return true;
}
// Used for weekdays and for dated entries, as both carry "open" and "breaks" at their top level.
// Null passes, since it stands for a day without hours.
bool dayOk(const QJsonValue& v) {
  if (v.isNull()) return true;
  if (!v.isObject()) return false;
  return spansOk(v.toObject().value(QStringLiteral("open"))) && spansOk(v.toObject().value(QStringLiteral("breaks")));
}
// Tells whether the minute falls in one of the spans. The end is exclusive: in a 12:00 to 13:00
// break, 779 (12:59) is inside and 780 is not, so spans that touch do not overlap.
bool inside(const QJsonValue& list, int minute) {
  for (const QJsonValue& s : list.toArray()) {
    const int start = clockMinutes(s.toObject().value(QStringLiteral("start")).toString());
    const int end = clockMinutes(s.toObject().value(QStringLiteral("end")).toString());
    // Schedules taken from the state have not gone through spansOk. An unreadable start is skipped
    // by the first test, and an unreadable end is -1, which no minute is below.
    if (start >= 0 && minute >= start && minute < end) return true;
  }
  return false;
}

// Holds the data shared by the handlers, which read and write its fields directly. Those fields
// are valid only after load().
class SchedulesModule {
 public:
  explicit SchedulesModule(DevServer& server) : s_(&server) {}
  // Leaves the old data in place until the next load() replaces it.
  void reset() { loaded_ = false; }
  // Does nothing once loaded, so handlers can call it each time. It must run before find(),
  // because replacing the array would leave an earlier iterator dangling.
  void load() {
    if (loaded_) return;
    loaded_ = true;
    const QVariantMap& st = s_->state();
    schedules_ = st.contains(QStringLiteral("schedules.items"))
                     ? QJsonArray::fromVariantList(st.value(QStringLiteral("schedules.items")).toList())
                     : defaultSchedules();
    // The default set exists but is empty; without the key, posting a holiday to it would be
    // answered with 404.
    holidays_ = st.contains(QStringLiteral("schedules.holidays"))
                    ? QJsonObject::fromVariantMap(st.value(QStringLiteral("schedules.holidays")).toMap())
                    : QJsonObject{{"hs-main", QJsonArray{}}};
    // Overrides have no state key, so a reload ends them all.
    overrides_ = {};
  }
  // The instant used for states, overrides and timestamps. The state is read on each call, not
  // kept by load(), and an absent or unreadable value falls back to the clock. A value without "Z"
  // or an offset is read as the machine's local time, so write it with one.
  QDateTime now() const {
    const QString fixed = s_->state().value(QStringLiteral("schedules.now")).toString();
    const QDateTime at = QDateTime::fromString(fixed, Qt::ISODate);
    return at.isValid() ? at.toUTC() : QDateTime::currentDateTimeUtc();
  }
  // Returns a mutable iterator so that the PATCH handler can assign the changed record back; end()
  // means there is no such id.
  QJsonArray::iterator find(const QString& id) {
    for (auto it = schedules_.begin(); it != schedules_.end(); ++it)
      if (it->toObject().value(QStringLiteral("id")).toString() == id) return it;
    return schedules_.end();
  }
  // Takes its argument by value, so the removal does not touch the stored record, which still
  // needs the offset for stateOf.
  static QJsonObject wire(QJsonObject schedule) {
    schedule.remove(QStringLiteral("offset_minutes"));
    return schedule;
  }

  // Tries the sources in order of rank and returns at the first that applies: override, holiday,
  // then hours. At 2026-03-01T20:30:00Z the head office is at Monday 10:30, minute 630, within 540
  // to 1020 and outside the break: "open". The night desk is at Sunday 08:30, minute 510, before
  // 1080: "closed".
  QJsonObject stateOf(const QJsonObject& sch) {
    const QDateTime at = now();
    // The offset alone shifts the time; the zone name is only passed on, and no daylight saving
    // applies. The date, weekday and minute below must all come from this local time, as the date
    // can differ from the UTC one.
    const QDateTime local = at.toOffsetFromUtc(sch.value(QStringLiteral("offset_minutes")).toInt() * 60);
    const QString date = local.date().toString(Qt::ISODate);
    // Seconds are dropped, so 16:59:59 is still minute 1019 and inside hours that end at 17:00.
    const int minute = local.time().hour() * 60 + local.time().minute();
    QJsonObject out{{"schedule_id", sch.value(QStringLiteral("id"))},
                    {"name", sch.value(QStringLiteral("name"))},
                    {"scope", sch.value(QStringLiteral("scope"))},
                    {"timezone", sch.value(QStringLiteral("timezone"))},
                    {"at", at.toString(Qt::ISODate)},
                    {"local_time", local.toString(Qt::ISODate)}};
    const QString id = sch.value(QStringLiteral("id")).toString();
    const QJsonObject over = overrides_.value(id).toObject();
    // An override ends exactly at its "until". An expired one stays stored but is passed over
    // here, so no timer is needed to bring the normal hours back.
    if (!over.isEmpty() && QDateTime::fromString(over.value(QStringLiteral("until")).toString(), Qt::ISODate) > at) {
      out.insert("override", over);
      out.insert("state", over.value(QStringLiteral("state")));
      out.insert("reason", "override");
      return out;
    }
    // The first entry with the local date wins and gives its name. An unknown set id yields an
    // empty list, and the hours below decide.
    for (const QJsonValue& h : holidays_.value(sch.value(QStringLiteral("holiday_set_id")).toString()).toArray())
      if (h.toObject().value(QStringLiteral("date")).toString() == date) {
        out.insert("state", "holiday");
        out.insert("reason", "holiday");
        out.insert("holiday", h.toObject().value(QStringLiteral("name")));
        return out;
      }
    static const char* const days[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    // Qt counts weekdays from 1 for Monday to 7 for Sunday, hence the minus one. A day missing
    // from the week becomes an empty object, which has no open spans.
    QJsonObject day = sch.value(QStringLiteral("week"))
                          .toObject()
                          .value(QLatin1String(days[local.date().dayOfWeek() - 1]))
                          .toObject();
    out.insert("reason", "weekly");
    // A dated entry replaces the weekday whole, breaks included; one without open spans closes the
    // day. If several entries share the date, the last one counts.
    for (const QJsonValue& d : sch.value(QStringLiteral("dated_hours")).toArray())
      if (d.toObject().value(QStringLiteral("date")).toString() == date) {
        day = d.toObject();
        out.insert("reason", "dated");
      }
    const bool open = inside(day.value(QStringLiteral("open")), minute);
    // Breaks matter only within open hours: a break span outside them still gives "closed".
    out.insert("state", !open ? "closed" : inside(day.value(QStringLiteral("breaks")), minute) ? "break" : "open");
    return out;
  }

  DevServer* s_;
  bool loaded_ = false;
  // Stored with "offset_minutes"; anything sent from here goes through wire() or stateOf().
  QJsonArray schedules_;
  // Maps a holiday set id to its array of holidays.
  QJsonObject holidays_;
  // Maps a schedule id to its one override, with "starts_at", "state" and "until".
  QJsonObject overrides_;
  // Number of the last holiday id given out. load() does not set it back, so ids keep counting up
  // across resets.
  int holidayCount_ = 0;
};

// The shared pointer in each lambda keeps the module alive after this function returns. Grants are
// tested first in each API handler, so a refused user learns nothing about which ids exist.
const ModuleRegistry::Add kRoutingSchedules([](DevServer& server) {
  auto m = std::make_shared<SchedulesModule>(server);
  DevServer* s = &server;
  server.addResetHook([m] { m->reset(); });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/schedule-status"), [m, s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"team:status", "calls:control", "settings:read"})) return forbidden();
    bool ok = true;
    const QString limitText = r.queryValue(QStringLiteral("limit"));
    const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
    if (!ok || limit < 1 || limit > 200)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit"));
    m->load();
    QJsonArray items;
    for (const QJsonValue& v : m->schedules_) {
      if (items.size() >= limit) break;
      items.append(m->stateOf(v.toObject()));
    }
    // With the two default schedules, limit 1 gives one item and "more", while limit 2 gives both
    // and null.
    return Reply::json(QJsonObject{{"items", items},
                                   {"next_cursor", m->schedules_.size() > limit ? QJsonValue("more") : QJsonValue()}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/schedules/:id"), [m, s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"settings:read", "settings:write"})) return forbidden();
    m->load();
    const auto it = m->find(r.params.value(QStringLiteral("id")));
    if (it == m->schedules_.end())
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such schedule"));
    return Reply::json(SchedulesModule::wire(it->toObject()));
  });

  server.addHandler(QStringLiteral("PATCH"), QStringLiteral("/api/v1/schedules/:id"), [m, s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"settings:write"})) return forbidden();
    const QJsonObject b = r.json();
    if (auto wrong = wrongFields(b, {{"dated_hours", QJsonValue::Array},
                                     {"destinations", QJsonValue::Object},
                                     {"holiday_set_id", QJsonValue::String},
                                     {"name", QJsonValue::String},
                                     {"no_holiday_set", QJsonValue::Bool},
                                     {"timezone", QJsonValue::String},
                                     {"week", QJsonValue::Object}}))
      return *wrong;
    // contains() is true for a key sent as null, so this separates "unchanged" from a key left
    // out, which is refused.
    for (const char* key :
         {"dated_hours", "destinations", "holiday_set_id", "name", "no_holiday_set", "timezone", "week"})
      if (!b.contains(QLatin1String(key))) return bad(QLatin1String(key), QStringLiteral("missing"));
    // A null week turns into an empty object here and the loop has nothing to check. The reply
    // names the offending day as its message.
    for (const QString& day : b.value(QStringLiteral("week")).toObject().keys())
      if (!dayOk(b.value(QStringLiteral("week")).toObject().value(day))) return bad(QStringLiteral("week"), day);
    for (const QJsonValue& d : b.value(QStringLiteral("dated_hours")).toArray())
      if (!d.toObject().value(QStringLiteral("date")).isString() || !dayOk(d))
        return bad(QStringLiteral("dated_hours"), QStringLiteral("bad entry"));
    m->load();
    const auto it = m->find(r.params.value(QStringLiteral("id")));
    if (it == m->schedules_.end())
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such schedule"));
    QJsonObject sch = it->toObject();
    const qint64 version = sch.value(QStringLiteral("version")).toInteger();
    if (r.header("If-Match").isEmpty())
      return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match needed"));
    // Of two clients that both read version 5, the first write makes it 6 and the second gets 412
    // instead of overwriting it.
    if (r.header("If-Match") != versionTag(version))
      return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("Changed meanwhile"));
    for (const char* key : {"dated_hours", "destinations", "holiday_set_id", "name", "timezone"}) {
      const QJsonValue v = b.value(QLatin1String(key));
      if (!v.isNull()) sch.insert(QLatin1String(key), v);
    }
    // A week that is sent replaces the stored one whole. With only "mon" in it, the other days are
    // gone afterwards and read as closed.
    if (b.value(QStringLiteral("week")).isObject()) {
      // Null days come as null: a day without hours is left out, as the server stores it.
      QJsonObject week;
      const QJsonObject sent = b.value(QStringLiteral("week")).toObject();
      for (auto d = sent.begin(); d != sent.end(); ++d)
        if (d.value().isObject()) week.insert(d.key(), d.value());
      sch.insert(QStringLiteral("week"), week);
    }
    // Comes after the loop above, so the flag wins when the same body also sends a
    // "holiday_set_id". Both the id and the display name go.
    if (b.value(QStringLiteral("no_holiday_set")).toBool()) {
      sch.remove(QStringLiteral("holiday_set_id"));
      sch.remove(QStringLiteral("holiday_set"));
    }
    sch.insert(QStringLiteral("version"), version + 1);
    // Uses now(), so with a fixed "schedules.now" the timestamp is predictable.
    sch.insert(QStringLiteral("updated_at"), m->now().toString(Qt::ISODate));
    *it = sch;
    return Reply::json(SchedulesModule::wire(sch));
  });

  const QString overridePath = QStringLiteral("/api/v1/schedules/:id/override");
  server.addHandler(QStringLiteral("PUT"), overridePath, [m, s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"team:status", "calls:control", "settings:write"})) return forbidden();
    const QJsonObject b = r.json();
    if (auto wrong = wrongFields(b, {{"minutes", QJsonValue::Double, true},
                                     {"state", QJsonValue::String, true},
                                     {"until", QJsonValue::String}}))
      return *wrong;
    if (!b.contains(QStringLiteral("until"))) return bad(QStringLiteral("until"), QStringLiteral("missing"));
    const QString state = b.value(QStringLiteral("state")).toString();
    // toInt() gives 0 for a number that is not whole, so 1.5 is refused below as not positive.
    const int minutes = b.value(QStringLiteral("minutes")).toInt();
    if (state != u"open" && state != u"closed" && state != u"break") return bad(QStringLiteral("state"), state);
    if (minutes <= 0) return bad(QStringLiteral("minutes"), QStringLiteral("not positive"));
    m->load();
    const QString id = r.params.value(QStringLiteral("id"));
    // Checked before storing, so that no override is kept under an id without a schedule.
    if (m->find(id) == m->schedules_.end())
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such schedule"));
    const QDateTime at = m->now();
    // The end is worked out from "minutes": 30 at 10:00:00Z gives 10:30:00Z. Times are written in
    // whole seconds, and the product is taken in 64 bits so a large count does not overflow.
    const QJsonObject over{{"starts_at", at.toString(Qt::ISODate)},
                           {"state", state},
                           {"until", at.addSecs(qint64(minutes) * 60).toString(Qt::ISODate)}};
    // Replaces an earlier override of the same schedule; they do not stack or extend each other.
    m->overrides_.insert(id, over);
    return Reply::json(over);
  });
  server.addHandler(QStringLiteral("DELETE"), overridePath, [m, s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"team:status", "calls:control", "settings:write"})) return forbidden();
    m->load();
    const QString id = r.params.value(QStringLiteral("id"));
    if (m->find(id) == m->schedules_.end())
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such schedule"));
    // Removing an absent key does nothing, so ending an override twice also gives 204 as long as
    // the schedule exists.
    m->overrides_.remove(id);
    Reply done;
    done.status = 204;
    return done;
  });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/holiday-sets/:id/holidays"), [m, s](const Request& r) {
        if (!adminHoldsAny(*s, r.user, {"settings:write"})) return forbidden();
        const QJsonObject b = r.json();
        if (auto wrong = wrongFields(b, {{"date", QJsonValue::String},
                                         {"day", QJsonValue::Double},
                                         {"end_date", QJsonValue::String},
                                         {"month", QJsonValue::Double},
                                         {"name", QJsonValue::String, true},
                                         {"nth", QJsonValue::Double},
                                         {"recurrence", QJsonValue::String, true},
                                         {"weekday", QJsonValue::Double},
                                         {"window", QJsonValue::Object}}))
          return *wrong;
        for (const char* key : {"date", "day", "end_date", "month", "nth", "weekday", "window"})
          if (!b.contains(QLatin1String(key))) return bad(QLatin1String(key), QStringLiteral("missing"));
        // A null date reads as empty text, which is no valid date, so "once" is refused without
        // one. Other recurrences may leave the date null.
        if (b.value(QStringLiteral("recurrence")).toString() == u"once" &&
            !QDate::fromString(b.value(QStringLiteral("date")).toString(), Qt::ISODate).isValid())
          return bad(QStringLiteral("date"), QStringLiteral("a one-off holiday needs its date"));
        m->load();
        const QString set = r.params.value(QStringLiteral("id"));
        if (!m->holidays_.contains(set))
          return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such holiday set"));
        QJsonObject h;
        // Nulls are dropped, so the stored holiday has only the keys that were given a value.
        for (auto it = b.begin(); it != b.end(); ++it)
          if (!it.value().isNull()) h.insert(it.key(), it.value());
        const QString at = m->now().toString(Qt::ISODate);
        // Set after the copy, so these values replace any the body carried under the same names.
        // The first holiday gets "hol-1".
        h.insert(QStringLiteral("id"), QStringLiteral("hol-%1").arg(++m->holidayCount_));
        h.insert(QStringLiteral("version"), 1);
        h.insert(QStringLiteral("created_at"), at);
        h.insert(QStringLiteral("updated_at"), at);
        // toArray() returns a copy, so the longer list has to be inserted back under the set's id
        // to take effect.
        QJsonArray list = m->holidays_.value(set).toArray();
        list.append(h);
        m->holidays_.insert(set, list);
        return Reply::json(h, 201);
      });

  // Loads first, so it also answers correctly right after a reset. The schedules go out without
  // their offsets, and the overrides are included as stored, expired ones too.
  server.addControlHandler(QStringLiteral("GET"), QStringLiteral("/_control/schedules"), [m](const Request&) {
    m->load();
    QJsonArray out;
    for (const QJsonValue& v : m->schedules_) out.append(SchedulesModule::wire(v.toObject()));
    return Reply::json(QJsonObject{{"schedules", out}, {"holidays", m->holidays_}, {"overrides", m->overrides_}});
  });
});

}  // namespace
}  // namespace tarn::devserver
