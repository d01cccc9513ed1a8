// The console's office hours: the span rules, dates and the day bodies as tables; a schedule's
// today from its own wall clock at UTC+14 and UTC-12 around midnight; and against the stand-in
// server: a day saved for today only and for every week (name, zone and destinations kept), a
// version that moved meanwhile (nothing written), an override's body, a schedule reply that
// lacks a key, and the day editor's save against every routing fault.
#include "app/admin/routing/hours/routing_hours.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/routing/call_console_repository.h"
#include "app/admin/routing/hours/routing_hours_state.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/admin/routing/routing_faults.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using namespace tarn::core;
using tarn::test::runTask;

namespace {
// The text is copied unchecked, so the tables can also pass malformed times such as "9:00" or
// "soon".
EditableSpans spansOf(std::initializer_list<std::pair<const char*, const char*>> list) {
  EditableSpans out;
  for (const auto& [a, b] : list) out.append({QLatin1String(a), QLatin1String(b)});
  return out;
}
}  // namespace

// No spans at all is valid and stands for a closed day. Times compare as minutes since midnight,
// and each end must lie after its start: 17:00-24:00 is 1020 to 1440 and passes, while 17:00-09:00
// is 1020 to 540 and fails, so a span can't run past midnight. Hours need two digits.
TEST(DaySpans, ValidateTable) {
  struct Case {
    EditableSpans spans;
    bool valid;
  };
  const Case cases[] = {
      {{}, true},
      {spansOf({{"09:00", "12:00"}, {"12:00", "18:00"}}), true},  // touching
      {spansOf({{"12:00", "18:00"}, {"09:00", "12:00"}}), true},  // sorted first
      {spansOf({{"09:00", "12:00"}, {"11:00", "13:00"}}), false},
      {spansOf({{"10:00", "10:00"}}), false},
      {spansOf({{"17:00", "24:00"}}), true},
      {spansOf({{"17:00", "09:00"}}), false},
      {spansOf({{"9:00", "12:00"}}), false},
      {spansOf({{"10:00", "24:01"}}), false},
      {spansOf({{"10:75", "12:00"}}), true},  // 675 minutes: the minutes part has no limit of its own
  };
  for (const Case& c : cases) {
    // Built only to name the failing row in the message.
    QStringList text;
    for (const EditableSpan& s : c.spans) text.append(s.start + u'-' + s.end);
    EXPECT_EQ(validateDaySpans(c.spans), c.valid) << text.join(u' ').toStdString();
  }
}

TEST(DaySpans, ClockAndNextSpan) {
  // Parsing takes the hours times 60 plus the minutes: 24 * 60 = 1440 is the highest value
  // accepted, 1441 gives no result, and 10 * 60 + 75 = 675 passes. Surrounding spaces are not
  // trimmed.
  EXPECT_EQ(parseClockMinutes("24:00"), 1440);
  EXPECT_EQ(parseClockMinutes("10:75"), 675);
  EXPECT_FALSE(parseClockMinutes("24:01"));
  EXPECT_FALSE(parseClockMinutes(" 10:00"));
  EXPECT_EQ(formatClockMinutes(1440), "24:00");
  // 65 minutes are one hour and five minutes, both padded to two digits.
  EXPECT_EQ(formatClockMinutes(65), "01:05");
  struct Case {
    EditableSpans before;
    EditableSpan added;
  };
  // A new span begins where the last one ends and lasts an hour. From 23:30 that would reach
  // 24:30, beyond the end of the day, so the suggestion falls back to 00:00-01:00; an unreadable
  // end does the same. An empty day starts with 09:00-10:00.
  const Case cases[] = {
      {{}, {"09:00", "10:00"}},
      {spansOf({{"09:00", "12:00"}}), {"12:00", "13:00"}},
      {spansOf({{"20:00", "23:30"}}), {"00:00", "01:00"}},
      {spansOf({{"20:00", "soon"}}), {"00:00", "01:00"}},
      {spansOf({{"20:00", "22:30"}}), {"22:30", "23:30"}},
  };
  for (const Case& c : cases) EXPECT_EQ(nextSpan(c.before), c.added) << c.added.start.toStdString();
}

TEST(FormatIsoDate, Table) {
  EXPECT_EQ(formatIsoDate(QDate(2026, 3, 7)), "2026-03-07");
  // The year is padded to four digits, as the ISO form needs.
  EXPECT_EQ(formatIsoDate(QDate(999, 12, 31)), "0999-12-31");
  EXPECT_EQ(formatIsoDate(QDate(2024, 2, 29)), "2024-02-29");
}

TEST(ScheduleRow, TodayIsTheSchedulesOwnDate) {
  // An hour before and after each schedule's midnight; the device's zone plays no part.
  struct Case {
    const char* localTime;
    const char* today;
    int weekday;
  };
  // Weekdays count from Monday as 1, so Thursday 31 December is 4 and Friday 1 January is 5.
  // Converting to UTC or to the device's zone first would move some of these rows to the
  // neighbouring date.
  const Case cases[] = {
      {"2026-12-31T23:00:00+14:00", "2026-12-31", 4},  // 09:00 UTC
      {"2027-01-01T01:00:00+14:00", "2027-01-01", 5},  // 11:00 UTC the day before
      {"2026-12-31T23:00:00-12:00", "2026-12-31", 4},  // 11:00 UTC on 1 January
      {"2027-01-01T01:00:00-12:00", "2027-01-01", 5},
  };
  for (const Case& c : cases) {
    ScheduleState s;
    s.scheduleId = QStringLiteral("s");
    s.localTime = QLatin1String(c.localTime);
    // The fallback clock is an invalid QDateTime, so a row that wrongly used it could not produce
    // the expected date.
    const ScheduleRow row = scheduleRowOf(s, QDateTime());
    EXPECT_EQ(formatIsoDate(row.today()), QLatin1String(c.today)) << c.localTime;
    EXPECT_EQ(row.weekday(), c.weekday) << c.localTime;
  }
  // An unreadable local time falls back to the given clock; an unreadable "until" gives none.
  ScheduleState odd;
  // Neither "soon" nor "later" parses as a time. The row is still built, so one bad value does not
  // lose the schedule.
  odd.localTime = QStringLiteral("soon");
  odd.override_ = ScheduleOverrideState{QStringLiteral("x"), QStringLiteral("break"), QStringLiteral("later")};
  const QDateTime now(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
  const ScheduleRow row = scheduleRowOf(odd, now);
  EXPECT_EQ(row.localTime, now);
  EXPECT_EQ(row.overrideState, QStringLiteral("break"));
  EXPECT_FALSE(row.overrideUntil);
  EXPECT_EQ(hoursModeOf(row), types::HoursMode::closed);  // a forced break shows as closed
}

// The "lunar" row stands for a state the console doesn't know; it gets the text and tone of a
// closed schedule.
TEST(ScheduleCard, StateKeysAndTones) {
  struct Case {
    const char* state;
    const char* key;
    const char* tone;
  };
  const Case cases[] = {{"open", "app.admin.hours_state_open", "available"},
                        {"break", "app.admin.hours_state_break", "busy"},
                        {"holiday", "app.admin.hours_state_holiday", "neutral"},
                        {"closed", "app.admin.hours_state_closed", "neutral"},
                        {"lunar", "app.admin.hours_state_closed", "neutral"}};
  for (const Case& c : cases) {
    EXPECT_EQ(scheduleStateKey(QLatin1String(c.state)), QLatin1String(c.key));
    EXPECT_EQ(scheduleStateTone(QLatin1String(c.state)), QLatin1String(c.tone));
  }
}

namespace {
// The braces follow the field order of the structs, which is not the reading order: breaks come
// before open, and end before start. Monday is thus open 09:00-17:00 with breaks 12:00-13:00 and
// 15:00-15:30. The dated entries cover an empty list, one span 10:00-12:00, and no list.
Schedule weekSchedule() {
  Schedule s;
  s.id = QStringLiteral("sch");
  s.version = 3;
  s.week.mon = DayHours{TimeSpans{{"13:00", "12:00"}, {"15:30", "15:00"}}, TimeSpans{{"17:00", "09:00"}}};
  s.datedHours = {{std::nullopt, QStringLiteral("2026-05-01"), TimeSpans{}},
                  {std::nullopt, QStringLiteral("2026-05-04"), TimeSpans{{"12:00", "10:00"}}},
                  {std::nullopt, QStringLiteral("2026-06-01"), std::nullopt}};
  return s;
}
}  // namespace

// A break survives only if one new span holds it whole. With 09:00-12:00 and 13:00-17:00 the noon
// break lies in the gap and goes, while 15:00-15:30 stays. With 09:00-12:30 the noon break sticks
// out by half an hour and is dropped, not shortened.
TEST(DayBodies, BreaksKeptOnlyInsideTheNewSpans) {
  const Schedule s = weekSchedule();
  // Weekday 1 is Monday, the day weekSchedule() fills; without a date the model describes the
  // weekly hours.
  const DayEditorModel model = dayEditorModelOf(s, 1, std::nullopt);
  struct Case {
    EditableSpans spans;
    QStringList keptBreakStarts;
  };
  const Case cases[] = {
      {spansOf({{"09:00", "17:00"}}), {"12:00", "15:00"}},
      {spansOf({{"09:00", "12:00"}, {"13:00", "17:00"}}), {"15:00"}},
      {spansOf({{"09:00", "12:30"}}), {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const QJsonObject body = dayBodyOf(s, model, c.spans, false).toJson();
    // The body has seven keys whatever is being changed, with null for the parts this save leaves
    // alone.
    EXPECT_EQ(body.size(), 7);
    EXPECT_TRUE(body["dated_hours"].isNull());
    EXPECT_TRUE(body["name"].isNull());
    EXPECT_TRUE(body["timezone"].isNull());
    const QJsonObject week = body["week"].toObject();
    // The week goes out whole, so the other six days must be copied from the schedule.
    EXPECT_EQ(week.size(), 7);
    EXPECT_TRUE(week["sat"].isNull());  // an absent day goes back as null
    QStringList kept;
    for (const QJsonValue& b : week["mon"]["breaks"].toArray()) kept.append(b["start"].toString());
    EXPECT_EQ(kept, c.keptBreakStarts);
    // The open spans are the edited ones, not those the schedule had.
    EXPECT_EQ(week["mon"]["open"].toArray().size(), c.spans.size());
  }
}

// The old entry for the date is taken out and the new one appended, so an edited 4 May moves
// behind 1 June. A date without an entry is simply added at the end.
TEST(DayBodies, TodayOnlyReplacesThatDateInPlace) {
  const Schedule s = weekSchedule();
  struct Case {
    QDate date;
    QStringList dates;
    std::optional<EditableSpans> datedOpen;
  };
  // The model tells two cases apart: 1 June has an entry without a list and yields empty spans,
  // while 1 July has no entry and yields no value.
  const Case cases[] = {
      {QDate(2026, 5, 4), {"2026-05-01", "2026-06-01", "2026-05-04"}, spansOf({{"10:00", "12:00"}})},
      {QDate(2026, 6, 1), {"2026-05-01", "2026-05-04", "2026-06-01"}, EditableSpans{}},  // no list: empty
      {QDate(2026, 7, 1), {"2026-05-01", "2026-05-04", "2026-06-01", "2026-07-01"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const DayEditorModel model = dayEditorModelOf(s, c.date.dayOfWeek(), c.date);
    EXPECT_EQ(model.datedOpen, c.datedOpen) << formatIsoDate(c.date).toStdString();
    const QJsonObject body = dayBodyOf(s, model, {}, true).toJson();
    // The mirror of a weekly save: the week is null and the dated list goes out in full.
    EXPECT_TRUE(body["week"].isNull());
    QStringList dates;
    for (const QJsonValue& d : body["dated_hours"].toArray()) dates.append(d["date"].toString());
    EXPECT_EQ(dates, c.dates);
    // The edited date is always at the end, so the last element is the one just written.
    const QJsonObject last = body["dated_hours"].toArray().last().toObject();
    EXPECT_EQ(last["open"], QJsonArray());  // closed all day: an empty list, no breaks
    EXPECT_EQ(last["breaks"], QJsonArray());
  }
}

// Decoding is strict about presence and type: a missing required key or a number sent as text
// throws instead of turning into a default, which a later save could write back.
TEST(ScheduleRecords, StrictReadsAndBodies) {
  QJsonObject base{{"id", "s"},
                   {"name", "S"},
                   {"scope", "company"},
                   {"timezone", "Etc/UTC"},
                   {"version", 7.0},
                   {"created_at", "2026-01-05T09:00:00Z"},
                   {"updated_at", "2026-01-05T09:00:00Z"},
                   {"week", QJsonObject{{"mon", QJsonObject{{"open", QJsonArray{}}}}}},
                   {"dated_hours", QJsonArray{}},
                   {"destinations", QJsonObject{}}};
  const Schedule s = Schedule::fromJson(base);
  // JSON has a single number type, so 7.0 is read as the integer 7.
  EXPECT_EQ(s.version, 7);
  // Both levels are optional, so they are checked before the dereference that follows.
  ASSERT_TRUE(s.week.mon && s.week.mon->open);
  EXPECT_TRUE(s.week.mon->open->isEmpty());  // present and empty, not absent
  // The record names only Monday; other days stay unset instead of becoming closed days.
  EXPECT_FALSE(s.week.sat);
  QJsonObject noDated = base;
  noDated.remove("dated_hours");
  EXPECT_THROW(Schedule::fromJson(noDated), DecodeError);
  // The value is the same, but as a string it is refused, not converted.
  QJsonObject textVersion = base;
  textVersion["version"] = "7";
  EXPECT_THROW(Schedule::fromJson(textVersion), DecodeError);
  // An override without "until" fails the state.
  EXPECT_THROW(ScheduleState::fromJson(QJsonObject{{"schedule_id", "s"},
                                                   {"name", "S"},
                                                   {"scope", "c"},
                                                   {"timezone", "Z"},
                                                   {"state", "open"},
                                                   {"reason", "weekly"},
                                                   {"at", "x"},
                                                   {"local_time", "x"},
                                                   {"override", QJsonObject{{"starts_at", "x"}, {"state", "open"}}}}),
               DecodeError);
  const QJsonObject over = ScheduleOverride{480, QStringLiteral("break"), std::nullopt}.toJson();
  // An override with a length still sends "until", as null.
  EXPECT_EQ(over, (QJsonObject{{"minutes", 480}, {"state", "break"}, {"until", QJsonValue()}}));
  const QJsonObject holiday = HolidayBody::once(QDate(2026, 12, 31), QStringLiteral("Closed")).toJson();
  // A one-off holiday fills few of the nine fields; the unused ones, like the window, are still
  // sent as null.
  EXPECT_EQ(holiday.size(), 9);
  EXPECT_EQ(holiday["date"], "2026-12-31");
  EXPECT_EQ(holiday["recurrence"], "once");
  EXPECT_TRUE(holiday["window"].isNull());
}

namespace {

QJsonObject grant(const char* key) { return {{"key", key}, {"reach", "company"}}; }

// The members are declared in order of dependence and destroyed in reverse, so the container lets
// go of its raw pointers before the controller and services behind them are gone.
class RoutingHoursServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Grants come before sign-in. Tests may call grants() again later to change what the account
    // may do.
    grants({"team:status", "settings:read", "settings:write"});
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(auth::hasUserSession(controller->state()));
  }
  // Permissions are added to the caller's other state, so both reach the server in a single
  // setState() call. The list holds just the keys given, so a later call must name again those it
  // wants to keep.
  void grants(std::initializer_list<const char*> keys, QJsonObject more = {}) {
    QJsonArray permissions;
    for (const char* k : keys) permissions.append(grant(k));
    more.insert("me.profile.u-demo", QJsonObject{{"permissions", permissions}});
    server.setState(more);
  }
  std::shared_ptr<ApiClient> api() { return container.read(apiClientProvider); }
  CallConsoleRepository repo() { return CallConsoleRepository(api()); }
  // Reads the schedule through the server's control call instead of the API client, so checks on
  // stored data don't depend on the code under test. An unknown id gives an empty object, whose
  // version reads as 0.
  QJsonObject stored(const QString& id) {
    for (const QJsonValue& v : server.control("GET", "schedules").toObject()["schedules"].toArray())
      if (v["id"].toString() == id) return v.toObject();
    return {};
  }
  QList<ScheduleState> states() { return runTask(schedulesApi(*api()).scheduleStatus(200)).items; }
  // Returns the ApiError so that a test can check its status or message key. If the call succeeds,
  // a failure is recorded and a default error returned, so the test goes on. Other exception types
  // are not caught here.
  template <typename T>
  ApiError failureOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "the call succeeded";
    return {};
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get())}};
};

}  // namespace

// One schedule is saved three times: for a single date, then from the outdated model, then for the
// weekly hours from a newly loaded one.
TEST_F(RoutingHoursServer, SavingADayKeepsTheRestAndAMovedVersionWritesNothing) {
  // Thursday 31 December 2026 at the head office (UTC+14), 23:00 there.
  server.setState({{"schedules.now", "2026-12-31T09:00:00Z"}});
  ScheduleState hq;
  for (const ScheduleState& s : states())
    if (s.scheduleId == u"sch-hq") hq = s;
  // If sch-hq were missing, hq would stay empty, the row would fall back to the present clock, and
  // the date check below would stop the test.
  const ScheduleRow row = scheduleRowOf(hq, QDateTime::currentDateTime());
  ASSERT_EQ(formatIsoDate(row.today()), "2026-12-31");
  // The date and weekday come from the row, so the editor opens the day that is current at the
  // office, not on this machine.
  DayEditorModel model = runTask(repo().loadDayHours(row.scheduleId, row.weekday(), row.today()));
  EXPECT_EQ(model.weeklyOpen, spansOf({{"09:00", "17:00"}}));
  // No value means that 31 December has no hours of its own yet, which is why the first save below
  // adds an entry.
  EXPECT_FALSE(model.datedOpen);
  EXPECT_EQ(model.holidaySetId, QStringLiteral("hs-main"));

  runTask(repo().saveDayHours(model, spansOf({{"10:00", "14:00"}}), true));
  QJsonObject after = stored("sch-hq");
  // One successful save raises the version by one, from 5 to 6; the model in hand is not updated
  // by it.
  EXPECT_EQ(after["version"].toInt(), 6);
  EXPECT_EQ(after["name"].toString(), "Head office");
  EXPECT_EQ(after["timezone"].toString(), "Pacific/Kiritimati");
  EXPECT_EQ(after["destinations"].toObject()["open"].toObject()["extension"].toString(), "8002");
  EXPECT_EQ(after["dated_hours"].toArray().size(), 1);
  EXPECT_EQ(after["dated_hours"].toArray()[0].toObject()["date"].toString(), "2026-12-31");
  EXPECT_EQ(after["week"].toObject()["thu"].toObject()["open"].toArray()[0].toObject()["start"].toString(),
            "09:00");  // the week untouched

  // The model still holds version 5: nothing is written, the reply is "changed meanwhile".
  server.clearRequests();
  // The spans are valid, so the outdated version is the sole reason for refusal.
  const ApiError stale = failureOf(repo().saveDayHours(model, spansOf({{"08:00", "09:00"}}), false));
  EXPECT_EQ(stale.status, 412);
  EXPECT_EQ(adminErrorKey(stale), "app.admin.err_changed");
  // No PATCH is sent at all, so the conflict is found before the write and not by the write
  // failing.
  for (const QJsonValue& r : server.requests()) EXPECT_NE(r["method"].toString(), "PATCH");
  EXPECT_EQ(stored("sch-hq")["version"].toInt(), 6);

  // Every week: Thursday's break 12:00-13:00 goes with the spans that no longer hold it.
  model = runTask(repo().loadDayHours(row.scheduleId, row.weekday(), std::nullopt));
  // The reloaded model carries version 6, so this save is accepted. Its two spans leave
  // 12:00-13:00 uncovered, exactly where the break was.
  runTask(repo().saveDayHours(model, spansOf({{"08:00", "12:00"}, {"13:00", "16:00"}}), false));
  after = stored("sch-hq");
  EXPECT_EQ(after["week"].toObject()["thu"].toObject()["open"].toArray().size(), 2);
  EXPECT_TRUE(after["week"].toObject()["thu"].toObject()["breaks"].toArray().isEmpty());
  // Friday still has its break, so dropping breaks is limited to the edited day.
  EXPECT_EQ(after["week"].toObject()["fri"].toObject()["breaks"].toArray().size(), 1);
  EXPECT_EQ(after["name"].toString(), "Head office");
  // The entry for 31 December from the first save outlives the weekly one.
  EXPECT_EQ(after["dated_hours"].toArray().size(), 1);
}

// The clock is moved on the server, so the states, dates and holidays it reports can be checked at
// fixed instants.
TEST_F(RoutingHoursServer, StatesAtTheFarZonesAroundMidnightAndOverrides) {
  // Midnight at +14 is 10:00 UTC, at -12 it is 12:00 UTC; the night desk opens 18:00-24:00.
  struct Case {
    const char* now;
    const char* hqToday;
    const char* nightToday;
    const char* nightState;
  };
  // In the middle row the two schedules are two calendar days apart: 11:00 UTC is already 1
  // January at +14 and still 30 December at -12.
  const Case cases[] = {
      {"2026-12-31T09:00:00Z", "2026-12-31", "2026-12-30", "open"},    // 23:00 at +14, 21:00 at -12
      {"2026-12-31T11:00:00Z", "2027-01-01", "2026-12-30", "open"},    // 01:00 at +14, 23:00 at -12
      {"2026-12-31T13:00:00Z", "2027-01-01", "2026-12-31", "closed"},  // 03:00 at +14, 01:00 at -12
  };
  for (const Case& c : cases) {
    server.setState({{"schedules.now", c.now}});
    const QList<ScheduleState> now = states();
    ASSERT_EQ(now.size(), 2);
    for (const ScheduleState& s : now) {
      // The invalid fallback again ensures that the date comes from the local time the server
      // sent.
      const ScheduleRow row = scheduleRowOf(s, QDateTime());
      if (s.scheduleId == u"sch-hq") {
        EXPECT_EQ(formatIsoDate(row.today()), QLatin1String(c.hqToday)) << c.now;
      }
      if (s.scheduleId == u"sch-night") {
        EXPECT_EQ(formatIsoDate(row.today()), QLatin1String(c.nightToday)) << c.now;
        EXPECT_EQ(s.state, QLatin1String(c.nightState)) << c.now;
      }
    }
  }

  // Forcing a break for 8 hours, then back to auto.
  server.clearRequests();
  runTask(repo().forceSchedule(QStringLiteral("sch-hq"), std::chrono::hours(8), QStringLiteral("break")));
  QJsonObject sent;
  // The request log stores the body as text, so it is parsed back before comparing; key order and
  // spacing then play no part.
  for (const QJsonValue& r : server.requests())
    if (r["method"] == "PUT") sent = QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object();
  // Eight hours are sent as 8 * 60 = 480 minutes.
  EXPECT_EQ(sent, (QJsonObject{{"minutes", 480}, {"state", "break"}, {"until", QJsonValue()}}));
  for (const ScheduleState& s : states())
    if (s.scheduleId == u"sch-hq") {
      EXPECT_EQ(s.state, "break");
      // Asserted first because the row below is built from this override.
      ASSERT_TRUE(s.override_);
      EXPECT_EQ(hoursModeOf(scheduleRowOf(s, QDateTime())), types::HoursMode::closed);
    }
  runTask(repo().clearScheduleOverride(QStringLiteral("sch-hq")));
  for (const ScheduleState& s : states())
    if (s.scheduleId == u"sch-hq") {
      // Clearing removes the override itself; the schedule is not forced to some other state.
      EXPECT_FALSE(s.override_);
    }

  // A one-off holiday on the schedule's own today.
  server.setState({{"schedules.now", "2026-12-31T11:00:00Z"}});
  // At 11:00 UTC on 31 December it is 01:00 on 1 January at the head office, so the holiday must
  // carry the local date to apply now.
  runTask(repo().addHoliday(QStringLiteral("hs-main"), QDate(2027, 1, 1), QStringLiteral("Closed today")));
  for (const ScheduleState& s : states())
    if (s.scheduleId == u"sch-hq") {
      EXPECT_EQ(s.state, "holiday");
      EXPECT_EQ(s.holiday, QStringLiteral("Closed today"));
    }
}

TEST_F(RoutingHoursServer, AScheduleWithoutARequiredKeyFailsAndScopesHold) {
  // A complete schedule is taken from the server before the reset and loses one key, so the
  // missing "dated_hours" is the sole difference from a valid record.
  QJsonObject broken = server.control("GET", "schedules").toObject()["schedules"].toArray()[0].toObject();
  broken.remove("dated_hours");
  server.reset();
  grants({"team:status"}, {{"schedules.items", QJsonArray{broken}}});
  // After the reset the account signs in again, this time with the narrower permissions.
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  // Without "settings:read" the schedule itself is refused; the states are not.
  EXPECT_EQ(states().size(), 1);
  EXPECT_EQ(failureOf(repo().loadDayHours(QStringLiteral("sch-hq"), 1, std::nullopt)).status, 403);
  // With the right in place the refusal is gone, and the same call now fails on the incomplete
  // record, which shows the general message.
  grants({"settings:read"});
  EXPECT_EQ(adminErrorKey(failureOf(repo().loadDayHours(QStringLiteral("sch-hq"), 1, std::nullopt))),
            "app.admin.err_generic");
}

// The write goes through the tab's own dialogue steps, so this also covers how the tab returns to
// rest after a failure.
TEST_F(RoutingHoursServer, AFailedForcedStateShowsOneErrorAndTheCardsStay) {
  HoursTabState tab;
  tab.setContainer(&container);
  tab.start();
  // The cards must be loaded first, because setMode() acts on a schedule in the list.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return tab.phase() == u"list"; }));
  QStringList toasts;
  QObject::connect(&tab, &RoutingPageState::toast, [&](const QString& key, const QVariantMap&) { toasts.append(key); });
  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    toasts.clear();
    tarn::test::withFault(server, f, "PUT", "/api/v1/schedules/sch-hq/override", [&] {
      // Open needs no confirmation: the duration, then the write.
      tab.setMode(QStringLiteral("sch-hq"), QStringLiteral("open"));
      // setMode() sends nothing yet; the PUT follows answerDuration().
      ASSERT_EQ(tab.asking(), "duration") << f.name;
      tab.answerDuration(60);
      ASSERT_TRUE(tarn::test::waitUntil([&] { return !toasts.isEmpty(); }, tarn::test::kRoutingFaultWait)) << f.name;
    });
    EXPECT_EQ(toasts.size(), 1) << f.name;
    EXPECT_NE(toasts[0], "app.admin.hours_forced") << f.name;
    // Comparing with a string_view compares the text, not an address. A version conflict has its
    // own message, so the user learns that someone else changed the schedule.
    if (f.name == std::string_view("412")) {
      EXPECT_EQ(toasts[0], "app.admin.err_changed");
    }
    EXPECT_EQ(tab.phase(), "list") << f.name;
    // Without this check, an empty list would let the loop below pass without testing anything.
    EXPECT_FALSE(tab.cards().items().isEmpty());
    for (const ScheduleCardView& card : tab.cards().items()) EXPECT_FALSE(card.busy) << f.name;
  }
  // Read once after the loop: had one of the attempts been stored, its override would still be
  // here.
  const QJsonObject overrides = server.control("GET", "schedules").toObject()["overrides"].toObject();
  EXPECT_TRUE(overrides.isEmpty());  // nothing reads as done
}

// A failed reload of this tab moves the phase to "error" even though a list was already loaded.
TEST_F(RoutingHoursServer, AFailedLoadShowsItsErrorOverTheListUntilARetrySucceeds) {
  HoursTabState tab;
  tab.setContainer(&container);
  tab.start();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return tab.phase() == u"list"; }));
  // The fault is used up by the first reload; nothing is removed before the retry.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/schedule-status"}, {"status", 503}});
  tab.reload();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return tab.phase() == u"error"; }));
  EXPECT_FALSE(tab.errorKey().isEmpty());
  bool reloaded = false;
  // Connected after the failure, so the flag can only be set by the retry.
  QObject::connect(&tab, &HoursTabState::reloaded, [&] { reloaded = true; });
  tab.reload();
  // Checked right after reload() returns, before a reply can be handled, so the screen does not
  // flicker back to the old list.
  EXPECT_EQ(tab.phase(), "error");  // the retry keeps the error until its result
  ASSERT_TRUE(tarn::test::waitUntil([&] { return reloaded; }));
  EXPECT_EQ(tab.phase(), "list");
}

// The editor stays open through the faults without being reloaded, so each attempt starts from
// what the previous failure left behind.
TEST_F(RoutingHoursServer, AFailedDaySaveShowsOneErrorAndKeepsTheEditorAndItsSpans) {
  DayEditorState editor;
  editor.setContainer(&container);
  bool closed = false;
  QObject::connect(&editor, &DayEditorState::closed, [&] { closed = true; });
  QStringList toasts;
  QObject::connect(&editor, &DayEditorState::toast,
                   [&](const QString& key, const QVariantMap&) { toasts.append(key); });
  // The weekday must fit the date: 31 December 2026 is a Thursday, number 4.
  editor.open(QStringLiteral("sch-hq"), QStringLiteral("Head office"), QStringLiteral("2026-12-31"), 4);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return editor.phase() == u"ready"; }));
  // Saving for the weekly hours lets the final check look at Thursday in the week and not at a
  // dated entry.
  editor.setTodayOnly(false);
  // Sets the start of the first span to 10:00; the end is left as loaded.
  editor.pickTime(0, false, 10, 0);
  const EditableSpans edited = editor.spans();
  // The whole stored record is kept, so a stray change to the version or another day would show as
  // well.
  const QJsonObject before = stored("sch-hq");
  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    toasts.clear();
    tarn::test::withFault(server, f, "PATCH", "/api/v1/schedules/sch-hq", [&] {
      editor.save();
      // save() marks the editor as saving before it returns, so the wait below can't end on the
      // idle state from before the call.
      ASSERT_TRUE(editor.saving()) << f.name;
      ASSERT_TRUE(
          tarn::test::waitUntil([&] { return !editor.saving() && !toasts.isEmpty(); }, tarn::test::kRoutingFaultWait))
          << f.name;
    });
    EXPECT_EQ(toasts.size(), 1) << f.name;
    EXPECT_NE(toasts[0], "app.admin.hours_saved") << f.name;
    if (f.name == std::string_view("412")) {
      EXPECT_EQ(toasts[0], "app.admin.err_changed");
    }
    EXPECT_FALSE(closed) << f.name;
    EXPECT_EQ(editor.phase(), "ready") << f.name;
    EXPECT_FALSE(editor.todayOnly()) << f.name;
    EXPECT_EQ(editor.spans(), edited) << f.name;
    // Compared after each fault, so a partial write is tied to the fault that caused it.
    EXPECT_EQ(stored("sch-hq"), before) << f.name;  // nothing reads as done
  }
  // The same edit saves once the server answers.
  toasts.clear();
  // No reload is needed: the failed attempts left the stored version alone, so the one the editor
  // loaded still matches.
  editor.save();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return closed; }));
  // The success message must already be there when the editor closes, and it is the only one.
  EXPECT_EQ(toasts, QStringList{"app.admin.hours_saved"});
  const QJsonObject after = stored("sch-hq");
  // A rise of exactly one shows that, of all the attempts, just this last save was stored.
  EXPECT_EQ(after["version"].toInt(), before["version"].toInt() + 1);
  EXPECT_EQ(after["week"].toObject()["thu"].toObject()["open"].toArray()[0].toObject()["start"].toString(), "10:00");
}
