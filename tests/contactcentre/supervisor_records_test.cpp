// The supervisor's records and rules: the strict readers (a missing flag rejects the picture, an
// unknown mode or agent state keeps its text, numbers with fractions and out of range), the
// participants' labels and call ages, the panels a user's scopes open and the tab parameter, who
// hears the supervisor, and the time formats.
#include "app/contactcentre/supervisor/supervisor_records.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/history/call_age.h"
#include "app/core/records/record_io.h"
#include "app/core/state/permission_state.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::contactcentre;
using tarn::types::MonitorMode;
using tarn::types::PanelAgentState;
using D = tarn::types::SupervisorDestination;

namespace {

// Text that does not parse, or whose root is not an object, comes back as an empty object, so a
// typo in a literal shows up in the readers as missing keys and not as a parse error.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// One queue that holds both forms of each optional part: call c1 is supervised and c2 has a null
// there, agent e1 has a state and e2 has none. The fractions and 1e300 are there for the number
// reader. The tests pick entries by position, so a new call or agent belongs at the end of its
// list.
const char* kPicture = R"({"live": true, "queues": [{"id": "q1", "name": "Sales", "number": "8001",
  "waiting": [{"call_id": "w1", "caller": "A", "joined_ms": 1000.7}],
  "calls": [{"call_id": "c1", "caller": "B", "agent_extension_id": "e1", "answered_ms": 5,
             "supervision": {"call_id": "c1", "supervisor_user_id": "u2", "mode": "eavesdrop", "level": 42.9,
                             "connected": true, "queue_id": "q1", "started_ms": 1e300}},
            {"call_id": "c2", "caller": "C", "agent_extension_id": "e1", "answered_ms": 5, "supervision": null}],
  "agents": [{"extension_id": "e1", "name": "Ada", "number": "201", "logged_in": true, "state": "lunch"},
             {"extension_id": "e2", "name": "Alan", "number": "202", "logged_in": false}]}]})";

TEST(SupervisorRecords, TheLivePictureKeepsWhatItDoesNotKnow) {
  const SupervisorPanelData d = SupervisorPanelData::fromJson(json(kPicture));
  const LiveQueue& q = d.queues.at(0);
  // The fraction is cut, so 1000.7 reads as 1000 and not as 1001.
  EXPECT_EQ(q.waiting[0].joinedMs.value(), 1000);
  const Supervision& s = *q.calls[0].supervision;
  // An unfamiliar mode does not fail the decoding: the value reports itself as unknown and still
  // gives its text back, so a word added on the server leaves the rest of the picture readable.
  EXPECT_TRUE(s.mode.isUnknown());
  EXPECT_EQ(s.mode.toWire(), QStringLiteral("eavesdrop"));
  EXPECT_EQ(s.level->value(), 42);
  // 1e300 lies far beyond qint64, and C++ leaves a plain cast of such a double undefined, so the
  // reader has to limit the number before it converts it.
  EXPECT_EQ(s.startedMs.value(), std::numeric_limits<qint64>::max());  // shown clamped
  EXPECT_FALSE(q.calls[1].supervision.has_value());
  ASSERT_TRUE(q.agents[0].state.has_value());
  EXPECT_EQ(q.agents[0].state->toWire(), QStringLiteral("lunch"));
  // A state that was not sent stays empty, which keeps "not told" apart from an unfamiliar state
  // such as the "lunch" of e1.
  EXPECT_FALSE(q.agents[1].state.has_value());
  // Written back, every value is the one read.
  const QJsonObject again = d.toJson().value("queues").toArray()[0].toObject();
  const QJsonObject sup = again.value("calls").toArray()[0].toObject().value("supervision").toObject();
  EXPECT_EQ(sup.value("mode").toString(), QStringLiteral("eavesdrop"));
  // The record keeps the number as it was received next to the cut one: value() gave the qint64
  // maximum for 1e300 and 42 for 42.9, yet the originals are written back. Writing value() here
  // would change the server's data on a round trip.
  EXPECT_EQ(sup.value("started_ms").toDouble(), 1e300);
  EXPECT_EQ(sup.value("level").toDouble(), 42.9);
}

TEST(SupervisorRecords, ARepliesMissingOrWrongKeysAreRefusedWhole) {
  // In order: no "live" at the top, a queue without "calls", and a "logged_in" that is text
  // instead of a boolean. The last two sit deep inside a queue and still refuse the whole picture,
  // so a panel never shows half of one.
  const char* bad[] = {
      R"({"queues": []})",
      R"({"live": true, "queues": [{"id": "q1", "name": "S", "number": "1", "waiting": [], "agents": []}]})",
      R"({"live": true, "queues": [{"id": "q1", "name": "S", "number": "1", "waiting": [], "calls": [],
          "agents": [{"extension_id": "e1", "name": "A", "number": "1", "logged_in": "yes"}]}]})",
  };
  for (const char* text : bad) EXPECT_THROW(SupervisorPanelData::fromJson(json(text)), tarn::core::DecodeError) << text;
}

TEST(SupervisorRecords, TheSummaryCutsItsNumbersAndNeedsItsRequiredKeys) {
  const SupervisorSummary full = SupervisorSummary::fromJson(json(R"({"generated_at": "2026-12-29T10:00:00.5+01:00",
      "alerts_24h": 3, "live_calls": 2.9, "campaigns": {"paused": 1, "running": 4},
      "queues": {"agents_logged_in": 5, "agents_total": 7, "longest_wait_secs": 42.99, "waiting": 2,
                 "answered_pct": 87.6, "missed_today": 0}})"));
  EXPECT_EQ(full.generatedAt, "2026-12-29T10:00:00.5+01:00");  // kept as the server wrote it
  // The lines below dereference these optionals, which is undefined on an empty one, so the test
  // has to stop here if a group was not read.
  ASSERT_TRUE(full.queues && full.campaigns && full.liveCalls);
  // Percentages are cut like the other numbers: 87.6 gives 87, not 88. The arrow before value()
  // marks a figure that may be absent, the dot one that its group must contain.
  EXPECT_EQ(full.queues->answeredPct->value(), 87);
  EXPECT_EQ(full.queues->longestWaitSecs.value(), 42);
  EXPECT_EQ(full.liveCalls->value(), 2);
  // A figure that was not sent and a figure of 0 stay apart: answered_today is missing and reads
  // as empty, while missed_today was sent as 0 and reads as 0.
  EXPECT_FALSE(full.queues->answeredToday);
  EXPECT_EQ(full.queues->missedToday->value(), 0);
  EXPECT_EQ(full.campaigns->running.value(), 4);
  EXPECT_EQ(SupervisorSummary::fromJson(full.toJson()), full);

  // generated_at is the one key the summary cannot do without. It is held as text and not parsed
  // as a date, which is why "x" passes.
  const SupervisorSummary bare = SupervisorSummary::fromJson(json(R"({"generated_at": "x"})"));
  EXPECT_FALSE(bare.queues);
  EXPECT_FALSE(bare.campaigns);
  EXPECT_FALSE(bare.alerts24h);
  // Absent groups are left out when writing and not written as null; a null key would make this
  // comparison fail.
  EXPECT_EQ(bare.toJson(), json(R"({"generated_at": "x"})"));

  // A group may be absent, but once it is there its own required keys count: campaigns without
  // "running" and queues without "longest_wait_secs" are refused. So are values of the wrong type,
  // the text "9" for a number and the number 12 for generated_at.
  const char* bad[] = {
      R"({"live_calls": 1})",
      R"({"generated_at": "x", "campaigns": {"paused": 1}})",
      R"({"generated_at": "x", "queues": {"agents_logged_in": 1, "agents_total": 1, "waiting": 0}})",
      R"({"generated_at": "x", "queues": {"agents_logged_in": 1, "agents_total": 1, "waiting": 0,
          "longest_wait_secs": "9"}})",
      R"({"generated_at": 12})",
  };
  for (const char* text : bad) EXPECT_THROW(SupervisorSummary::fromJson(json(text)), tarn::core::DecodeError) << text;
}

TEST(SupervisorRecords, LiveCallsAreTitledByTheirPeopleAndAgedFromTheAnswer) {
  // A fixed moment in place of the real clock, so that the expected ages are exact.
  const QDateTime now = QDateTime::fromString("2026-12-29T10:00:00Z", Qt::ISODate);
  // The age runs from the answer if there is one: c1 started 120 s ago but was answered 30 s ago,
  // which gives 30000. Without an answer the start counts, 60 s for c2. A start five minutes ahead
  // (c3) or one that is not a time (c4) gives 0. In titles " Ada " is trimmed, a blank name falls
  // back to the number, and with neither of them the call id stands in.
  struct Case {
    const char* json;
    const char* title;
    qint64 ageMs;
  } cases[] = {
      {R"({"call_id": "c1", "direction": "in", "state": "up", "started_at": "2026-12-29T09:58:00Z",
           "answered_at": "2026-12-29T09:59:30Z", "emergency": false, "in_conference": false,
           "participants": [{"participant_id": "p1", "role": "caller", "state": "up", "number": "+44", "name": " Ada "},
                            {"participant_id": "p2", "role": "callee", "state": "up", "number": "201", "name": "  "}]})",
       "Ada · 201", 30000},
      {R"({"call_id": "c2", "direction": "in", "state": "up", "started_at": "2026-12-29T09:59:00Z",
           "emergency": false, "in_conference": false,
           "participants": [{"participant_id": "p1", "role": "caller", "state": "up", "number": ""}]})",
       "c2", 60000},
      {R"({"call_id": "c3", "direction": "in", "state": "up", "started_at": "2026-12-29T10:05:00Z",
           "emergency": false, "in_conference": false, "participants": []})",
       "c3", 0},
      {R"({"call_id": "c4", "direction": "in", "state": "up", "started_at": "soon",
           "emergency": false, "in_conference": false, "participants": []})",
       "c4", 0},
  };
  for (const Case& c : cases) {
    const LiveCall call = LiveCall::fromJson(json(c.json));
    // The expected title holds a middle dot, which takes two bytes in UTF-8; fromLatin1 would turn
    // it into two characters.
    EXPECT_EQ(call.title(), QString::fromUtf8(c.title)) << c.json;
    EXPECT_EQ(call.ageMs(now), c.ageMs) << c.json;
  }
}

// Each scope gets a set with the single entry d1, a limited grant. Held company-wide, a scope has
// an empty optional in place of the set, as the role test below assigns it.
tarn::types::PermissionState grants(std::initializer_list<const char*> scopes) {
  tarn::types::PermissionState p;
  for (const char* s : scopes) p.scopes[QString::fromLatin1(s)] = QSet<QString>{QStringLiteral("d1")};
  return p;
}

TEST(SupervisorConsoleRules, ScopesOpenTheirPanelsInOrder) {
  struct Case {
    std::initializer_list<const char*> scopes;
    QList<D> want;
  } cases[] = {
      {{}, {}},
      {{"users:read"}, {}},
      {{"trunks:read"}, {D::alerts}},
      {{"reports:read"}, {D::kpis, D::ringGroups}},
      {{"queues:monitor"}, {D::queues, D::wallboard, D::ringGroups}},
      {{"calls:control"}, {D::liveCalls, D::team}},
      {{"queues:read", "callbacks:approve"}, {D::callbacks, D::campaigns, D::alerts}},
  };
  // Lists compare with their order, so moving a panel fails here even if the same panels open.
  // ringGroups opens for reports:read as well as for queues:monitor, each on its own.
  for (const Case& c : cases) EXPECT_EQ(supervisorPanelsFor(grants(c.scopes)), c.want);
}

TEST(SupervisorConsoleRules, TheNavigationHasThreeSectionsAndBadgesFollowTheirCounts) {
  // Flattens the navigation to one line per group, "group:item,item", with "=text" after an item
  // that has a badge. A group without items still gives its line, ending in the colon, which shows
  // that the three sections stay when nothing in them is open.
  auto items = [](const QList<tarn::shell::ConsoleNavGroup>& groups) {
    QStringList out;
    for (const auto& g : groups) {
      QStringList keys;
      for (const auto& i : g.items) keys.append(i.controlKey + (i.countText.isEmpty() ? "" : "=" + i.countText));
      out.append(g.key + ":" + keys.join(","));
    }
    return out;
  };
  EXPECT_EQ(items(supervisorNavGroups(grants({"trunks:read"}), {})),
            (QStringList{"supervisor-group-live:supervisor-tab-alerts",
                         "supervisor-group-team:", "supervisor-group-insights:"}));
  EXPECT_EQ(items(supervisorNavGroups(grants({"reports:read"}), {})),
            (QStringList{"supervisor-group-live:", "supervisor-group-team:supervisor-tab-ring-groups",
                         "supervisor-group-insights:supervisor-tab-kpis"}));
  // A count of 0 shows no text; the waiting count shows on both the queues and the wallboard.
  const WorkBadgeMap badges{{SupervisorCount::waiting, 3}, {SupervisorCount::callbacks, 0}};
  // The expected badge is the text key itself, so the 3 does not appear in it. The callbacks item
  // is there because its scope is held, but has no "=" because its count is 0.
  EXPECT_EQ(items(supervisorNavGroups(grants({"queues:monitor", "callbacks:approve"}), badges)),
            (QStringList{"supervisor-group-live:supervisor-tab-queues=app.supervisor_area.badge_waiting,"
                         "supervisor-tab-wallboard=app.supervisor_area.badge_waiting",
                         "supervisor-group-team:supervisor-tab-ring-groups,supervisor-tab-callbacks",
                         "supervisor-group-insights:"}));
}

// Names match by exact case, so "Queues" is nothing, and "live" is a second name for liveCalls.
// The two functions differ on ringGroups: it parses as a panel but is not taken as the initial
// one.
TEST(SupervisorConsoleRules, TheTabParameterNamesAPanelExactly) {
  struct Case {
    const char* tab;
    std::optional<D> parsed;
    std::optional<D> initial;
  } cases[] = {
      {"", std::nullopt, std::nullopt},
      {"live", D::liveCalls, D::liveCalls},
      {"liveCalls", D::liveCalls, D::liveCalls},
      {"Queues", std::nullopt, std::nullopt},
      {"ringGroups", D::ringGroups, std::nullopt},
      {"campaigns", D::campaigns, D::campaigns},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseSupervisorTab(QString::fromLatin1(c.tab)), c.parsed) << c.tab;
    EXPECT_EQ(initialSupervisorPanel(QString::fromLatin1(c.tab)), c.initial) << c.tab;
  }
}

TEST(SupervisorConsoleRules, TheRoleIsCompanyWhenOneScopeIsHeldCompanyWide) {
  tarn::types::PermissionState p = grants({"queues:monitor", "reports:read"});
  EXPECT_FALSE(supervisorRoleIsCompany(p));
  // An empty optional is the company-wide grant. queues:monitor is still limited to d1, so one
  // such scope is enough to change the role.
  p.scopes[QStringLiteral("reports:read")] = std::nullopt;
  EXPECT_TRUE(supervisorRoleIsCompany(p));
}

// A mode this client does not know is reported like barge, with agent and caller both hearing, so
// the supervisor is not told of a privacy nobody has confirmed. Until the supervision is connected
// nobody hears, even in barge.
TEST(SupervisorMonitor, WhoHearsTheSupervisor) {
  struct Case {
    const char* mode;
    bool connected;
    bool agent, caller;
    const char* summary;
  } cases[] = {
      {"listen", true, false, false, "hears_listen"},  {"whisper", true, true, false, "hears_whisper"},
      {"barge", true, true, true, "hears_barge"},      {"eavesdrop", true, true, true, "hears_barge"},
      {"barge", false, false, false, "hears_pending"},
  };
  for (const Case& c : cases) {
    const MonitorHearing h = monitorHearing(MonitorModeValue::fromWire(QString::fromLatin1(c.mode)), c.connected);
    EXPECT_EQ(h.agent, c.agent) << c.mode;
    EXPECT_EQ(h.caller, c.caller) << c.mode;
    EXPECT_EQ(h.summaryKey, QString::fromLatin1(c.summary)) << c.mode;
  }
}

// Part seconds are cut (999 ms is 0:00) and negative times show 0:00. Minutes get a leading zero
// once there are hours: 3725000 ms is 1 h 2 min 5 s, so 1:02:05. Hours run on past a day, 25:01:01
// for 90061000 ms.
TEST(SupervisorTimes, DurationsAndElapsedTimes) {
  struct Case {
    qint64 ms;
    const char* text;
  } cases[] = {{-5000, "0:00"},      {0, "0:00"},           {999, "0:00"},      {7000, "0:07"},
               {65000, "1:05"},      {750000, "12:30"},     {3599000, "59:59"}, {3600000, "1:00:00"},
               {3725000, "1:02:05"}, {90061000, "25:01:01"}};
  for (const Case& c : cases) {
    EXPECT_EQ(formatDurationMs(c.ms), QString::fromLatin1(c.text)) << c.ms;
    // Two separate functions give these texts, and a change to one has to be made in the other or
    // they stop agreeing.
    EXPECT_EQ(tarn::core::formatCallAge(c.ms), QString::fromLatin1(c.text)) << c.ms;
  }
  const qint64 now = 1'800'000'000'000;
  EXPECT_EQ(formatElapsedSince(now + 2000, now), QStringLiteral("0:00"));
  EXPECT_EQ(formatElapsedSince(now, now), QStringLiteral("0:00"));
  EXPECT_EQ(formatElapsedSince(now - 3599000, now), QStringLiteral("59:59"));
  EXPECT_EQ(formatElapsedSince(now - 3600000, now), QStringLiteral("1:00:00"));
  // The qint64 maximum is what a start of 1e300 becomes once it is clamped, as in the live picture
  // above. It lies far ahead of now, so the difference is negative and shows as 0:00.
  EXPECT_EQ(formatElapsedSince(std::numeric_limits<qint64>::max(), now), QStringLiteral("0:00"));
}

}  // namespace
