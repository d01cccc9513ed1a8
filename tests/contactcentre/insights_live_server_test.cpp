// The supervisor's live panels against the stand-in server: the wallboard (service levels, its
// reloads on events and its polling while the stream is down), the team panel (sections by
// scope, people, forced hours, statuses), and what the queue stream counts.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/call/phone/call_services.h"
#include "app/contactcentre/supervisor/kpi_panel.h"
#include "app/contactcentre/supervisor/recordings_panel.h"
#include "app/contactcentre/supervisor/report_api.h"
#include "app/contactcentre/supervisor/ring_group_report.h"
#include "app/contactcentre/supervisor/shared_voicemail_panel.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/team_panel.h"
#include "app/contactcentre/supervisor/wallboard.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/realtime/event_frames.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/state/permission_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/voicemail/public/recordings.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/contactcentre/insights_server_fixture.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace tarn::contactcentre;
using namespace tarn::core;
using tarn::contactcentre::test::RecordingsServer;
using tarn::contactcentre::test::scopes;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitFor;

namespace {

// Every row carries the queue id "q", the same id the rule test gives its LiveQueue. Answered and
// abandoned stay at 9 and 1 even when handled is 0, so a "none" grade in these tests comes from
// handledOrLeft and not from the other counts.
SlaQueueRow slaRow(double pct, qint64 handled) {
  SlaQueueRow r;
  r.slaPct = pct;
  r.handledOrLeft = WholeNumber{double(handled)};
  r.answered = WholeNumber{9};
  r.abandoned = WholeNumber{1};
  r.slaSecs = WholeNumber{20};
  r.queueId = QStringLiteral("q");
  return r;
}

TEST(WallboardRules, ServiceLevelsAreGradedAndCardsCountWaitsAndAgents) {
  using tarn::types::SlaTone;
  // The values sit at the edges: 80 is still good, 79.9 is already warn, and 59.99 is bad. With
  // nothing handled even 95 has no grade. NaN compares false with every threshold, so it has to
  // end in the lowest grade and not in good.
  const struct {
    double pct;
    qint64 handled;
    SlaTone grade;
  } grades[] = {{80, 5, SlaTone::good},
                {79.9, 5, SlaTone::warn},
                {59.99, 5, SlaTone::bad},
                {95, 0, SlaTone::none},
                {std::nan(""), 5, SlaTone::bad}};
  for (const auto& g : grades) {
    // slaGrade takes a pointer so that null can stand for a queue without a row; the row therefore
    // needs a named local whose address can be taken.
    const SlaQueueRow row = slaRow(g.pct, g.handled);
    EXPECT_EQ(slaGrade(&row), g.grade) << g.pct;
  }
  EXPECT_EQ(slaGrade(nullptr), SlaTone::none);

  // A fixed time makes the waits exact. It is larger than the longest wait below, so each joinedMs
  // stays positive.
  const qint64 now = 10'000'000;
  LiveQueue q;
  q.id = QStringLiteral("q");
  q.name = QStringLiteral("Sales");
  q.number = QStringLiteral("500");
  // The longer wait is added second, so taking the first call in the list would give the wrong
  // card. 3,700,000 ms is 3,700 s, which is 1 h, 1 min and 40 s and reads "1:01:40".
  for (qint64 ago : {75'000, 3'700'000}) {
    QueueWaitingCall w;
    w.joinedMs = WholeNumber{double(now - ago)};
    q.waiting.append(w);
  }
  for (bool in : {true, false, true}) {
    QueueAgent a;
    a.loggedIn = in;
    q.agents.append(a);
  }
  // 79.9 is shown rounded as "80 %" but keeps the tone of a warning, "busy". The grade must come
  // from the unrounded value: grading the rounded 80 would make it good.
  const SlaQueueRow warn = slaRow(79.9, 10);
  WallboardCard c = wallboardCard(q, &warn, now);
  EXPECT_EQ(c.waiting, 2);
  EXPECT_EQ(c.longest, "1:01:40");
  EXPECT_EQ(c.loggedIn, 2);
  EXPECT_EQ(c.agents, 3);
  EXPECT_EQ(c.sla, "80 %");
  EXPECT_EQ(c.slaTone, "busy");
  EXPECT_FALSE(c.countsLine.isEmpty());
  // The agents stay and only the calls go, so the longest wait falls to "0:00". A row with nothing
  // handled shows "-" instead of "0 %" and turns on noneLine in place of the counts.
  q.waiting.clear();
  const SlaQueueRow idle = slaRow(0, 0);
  c = wallboardCard(q, &idle, now);
  EXPECT_EQ(c.longest, "0:00");
  EXPECT_EQ(c.sla, "-");
  EXPECT_TRUE(c.noneLine);
  EXPECT_TRUE(c.countsLine.isEmpty());
  c = wallboardCard(q, nullptr, now);  // no row: "-" and no line under the grid
  EXPECT_EQ(c.sla, "-");
  EXPECT_FALSE(c.noneLine);
}

// Runs the wallboard against the server with both refresh intervals cut to 40 ms, so the tests can
// wait for ticks instead of real refresh times. The tests use slaLoads() as their clock, because
// service levels are polled whether or not the stream is up.
class WallboardServer : public RecordingsServer {
 protected:
  void SetUp() override {
    RecordingsServer::SetUp();
    server.setState(
        QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"queues:monitor", "reports:read"})}}}});
    // The signed-in state is what lets the event stream connect; the QueueEvents test below signs
    // out to have no socket.
    tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  }
  int panelRequests() { return int(requestsTo("GET", "/api/v1/supervisor/panel").size()); }
  // The overrides hold the addresses of the fixture's services and auth. As a member of the
  // derived class, this container is destroyed before the members of the base class.
  ProviderContainer board{{accountServicesProvider.overrideWithValue(&services),
                           tarn::auth::authControllerProvider.overrideWithValue(&auth),
                           panelRefreshInterval.overrideWithValue(std::optional(std::chrono::milliseconds(40))),
                           slaRefreshInterval.overrideWithValue(std::optional(std::chrono::milliseconds(40)))}};
};

TEST_F(WallboardServer, EventsReloadOnceAfterABurstAndPollingRunsOnlyWhileTheStreamIsDown) {
  // Held by pointer so that the panel can be destroyed in the middle of the test while the
  // container lives on and can still be asked for its wake-lock count.
  auto wall = std::make_unique<WallboardPanelState>();
  wall->setContainer(&board);
  wall->start();
  // The hold is taken by start() itself, before the stream is connected or any data has come.
  EXPECT_TRUE(wall->keepsAwake());
  EXPECT_EQ(board.read(tarn::call::wakeLockHoldsProvider)->count(), 1);
  ASSERT_TRUE(waitFor("the stream", [&] { return wall->liveConnected() && wall->hasData(); }));
  // Connected: service-level ticks go on, live polls do not (past the reload the connection
  // itself brings, 300 ms after it).
  const int sla = wall->slaLoads();
  // Ten ticks of 40 ms take about 400 ms, longer than those 300 ms, so the live count read next
  // already includes the reload caused by the connection.
  ASSERT_TRUE(waitFor("ten service-level ticks", [&] { return wall->slaLoads() >= sla + 10; }));
  const int before = wall->liveLoads();
  // Three ticks are about 120 ms, long enough for a live poll with the same 40 ms interval to show
  // up if one were still running.
  ASSERT_TRUE(waitFor("three more ticks", [&] { return wall->slaLoads() >= sla + 13; }));
  EXPECT_EQ(wall->liveLoads(), before);
  // Five queue events in a burst: one reload after the last.
  server.control("POST", "events/publish", QJsonObject{{"type", "queue.member_joined"}, {"count", 5}});
  // The comparison is exact on purpose: with ">=" five separate reloads would pass too. The ten
  // ticks after it leave about 400 ms for a late second reload to appear before the count is
  // checked again.
  ASSERT_TRUE(waitFor("the reload", [&] { return wall->liveLoads() == before + 1; }));
  const int afterBurst = wall->slaLoads();
  ASSERT_TRUE(waitFor("ten more ticks", [&] { return wall->slaLoads() >= afterBurst + 10; }));
  EXPECT_EQ(wall->liveLoads(), before + 1);
  // Another topic's event changes nothing.
  server.control("POST", "events/publish", QJsonObject{{"type", "chat.message_created"}});
  // The stream drops: polling again, until it is back.
  server.control("POST", "events/fault", QJsonObject{{"mode", "drop"}});
  // before + 1 was reached by the burst, so before + 4 asks for three more loads. A single stray
  // reload cannot satisfy it; only repeated polling does.
  ASSERT_TRUE(waitFor("polling", [&] { return wall->liveLoads() >= before + 4; }));
  // A live load that fails after data keeps the cards.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/supervisor/panel"}, {"mode", "fail"}, {"status", 500}, {"count", 2}});
  // The fault covers two requests, so three further loads are awaited to get past both of them.
  // failed() must stay false throughout, because it is meant for a board that has nothing to show.
  const int failing = wall->liveLoads();
  ASSERT_TRUE(waitFor("the failed polls", [&] { return wall->liveLoads() >= failing + 3; }));
  EXPECT_TRUE(wall->hasData());
  EXPECT_FALSE(wall->failed());
  // Leaving the board releases its hold.
  wall.reset();
  EXPECT_EQ(board.read(tarn::call::wakeLockHoldsProvider)->count(), 0);
}

TEST_F(WallboardServer, AServiceLevelFailingAtTheStartSaysSoUntilItIsBack) {
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/sla"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  WallboardPanelState wall;
  // The notice lasts until the next tick (40 ms here), which a look now and then can miss.
  bool noticed = false;
  // Connected before start() so that no change is missed. The flag is only ever switched on, so a
  // notice that came and went between two looks of waitFor still counts.
  QObject::connect(&wall, &WallboardPanelState::changed, [&] { noticed = noticed || wall.slaOff(); });
  wall.setContainer(&board);
  wall.start();
  ASSERT_TRUE(waitFor("the notice", [&] { return noticed; }));
  ASSERT_TRUE(waitFor("the next service levels", [&] { return !wall.slaOff(); }));
  // Rows held: a later failure changes nothing on screen.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/sla"}, {"mode", "fail"}, {"status", 500}, {"count", 2}});
  // The rows from the successful tick are held by now, so the same 500 that raised the notice at
  // the start must leave slaOff() false.
  const int sla = wall.slaLoads();
  ASSERT_TRUE(waitFor("failing ticks", [&] { return wall.slaLoads() >= sla + 3; }));
  EXPECT_FALSE(wall.slaOff());
}

// The team panel with a container of its own, its grants loaded before it starts.
class TeamServer : public RecordingsServer {
 protected:
  // Members are destroyed in reverse order: first the grants subscription, then the state, and
  // last the container both of them use. Keep the container first.
  struct Panel {
    Panel(AccountServices& services, tarn::auth::AuthController& auth)
        : container{{accountServicesProvider.overrideWithValue(&services),
                     tarn::auth::authControllerProvider.overrideWithValue(&auth)}} {}
    ProviderContainer container;
    TeamPanelState state;
    tarn::platform::Subscription grants;
  };
  // The order matters: the grants are put on the server before the sign-in, and the panel starts
  // only once they have arrived, since they decide which sections it loads. The checks are EXPECT
  // and not ASSERT because gtest's ASSERT macros need a function returning void.
  std::unique_ptr<Panel> teamWith(std::initializer_list<const char*> keys) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes(keys)}}}});
    auto p = std::make_unique<Panel>(services, auth);
    p->state.setContainer(&p->container);
    runTask(auth.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    p->grants = p->container.listen(tarn::types::permissionsProvider, [](const tarn::types::PermissionState&) {});
    // Only the first key is awaited, as all keys are sent in one permissions list. The list must
    // not be empty, because its first element is read without a check.
    const char* first = *keys.begin();
    EXPECT_TRUE(waitFor("the grants", [&] { return p->container.read(tarn::types::permissionsProvider).has(first); }));
    // Drops what the sign-in and the grants asked for, so the request counts in the tests are
    // those of the panel alone.
    server.clearRequests();
    p->state.start();
    // Either outcome ends the wait, so a test can plant a fault first and get back a panel whose
    // first load failed.
    EXPECT_TRUE(waitFor("the team", [&] { return p->state.hasData() || p->state.failed(); }));
    return p;
  }
  // Gives an empty object when there was no such request or its body is not a JSON object, so a
  // missing request shows as a failed comparison and not as a crash.
  QJsonObject lastBody(const QString& method, const QString& path) {
    const QJsonArray all = requestsTo(method, path);
    return all.isEmpty() ? QJsonObject()
                         : QJsonDocument::fromJson(all.last()["body_text"].toString().toUtf8()).object();
  }
};

TEST_F(TeamServer, EachSectionNeedsItsScopesAndIsReadOnlyThen) {
  struct Case {
    // An initializer_list does not own its elements. Initialising the local table with braces
    // keeps the arrays behind these lists alive as long as the table, so the loop can read them.
    std::initializer_list<const char*> keys;
    bool people;
    bool hours;
  };
  const Case cases[] = {
      {{"users:write"}, true, false}, {{"calls:control"}, false, true}, {{"team:status"}, true, true}};
  for (const Case& c : cases) {
    // Each case gets a new panel and container, so no grant or list carries over from the case
    // before.
    std::unique_ptr<Panel> team = teamWith(c.keys);
    const QString which = QString::fromLatin1(*c.keys.begin());
    ASSERT_TRUE(team->state.hasData()) << which.toStdString();
    EXPECT_EQ(team->state.showsPeople(), c.people) << which.toStdString();
    EXPECT_EQ(team->state.showsHours(), c.hours) << which.toStdString();
    // A section without its scope must not be requested at all; hiding it after loading would
    // leave a request here.
    EXPECT_EQ(requestsTo("GET", "/api/v1/users").size(), c.people ? 1 : 0) << which.toStdString();
    EXPECT_EQ(requestsTo("GET", "/api/v1/schedule-status").size(), c.hours ? 1 : 0) << which.toStdString();
  }
}

TEST_F(TeamServer, PeopleByEmailAndForcedHoursForAnHourThenBackToThePlan) {
  std::unique_ptr<Panel> team = teamWith({"team:status"});
  TeamPanelState& st = team->state;
  ASSERT_TRUE(st.hasData());
  const QUrlQuery q(requestsTo("GET", "/api/v1/users").last()["query"].toString());
  EXPECT_EQ(q.queryItemValue("limit"), "100");
  EXPECT_EQ(q.queryItemValue("sort"), "email");
  EXPECT_EQ(QUrlQuery(requestsTo("GET", "/api/v1/schedule-status").last()["query"].toString()).queryItemValue("limit"),
            "100");
  QStringList names;
  for (const TeamPersonRow& p : st.peopleRows().items()) names.append(p.name);
  // The third person is listed by address and still stands between Ben and Demo, since the order
  // is that of the e-mails asked for and not of the names shown.
  EXPECT_EQ(names, (QStringList{"Anna Berg", "Ben Cole", "cara@example.com", "Demo User"}));  // no name: the e-mail
  ASSERT_EQ(st.hourRows().size(), 2);
  EXPECT_FALSE(st.hourRows().at(0).forced);

  // Two presses, two requests: the buttons never wait.
  const int loads = st.loads();
  st.force("sch-hq", "closed");
  st.force("sch-hq", "closed");
  // force() returns before the server has answered, so the result is awaited: a finished reload
  // and the first row marked as forced.
  ASSERT_TRUE(waitFor("the forced state", [&] {
    return st.loads() >= loads + 1 && st.hourRows().size() == 2 && st.hourRows().at(0).forced;
  }));
  EXPECT_EQ(requestsTo("PUT", "/api/v1/schedules/sch-hq/override").size(), 2);
  // QJsonValue() is an explicit null. The comparison covers the whole object, so "until" must be
  // sent as null and not left out, beside the 60 minutes that make up the hour.
  EXPECT_EQ(lastBody("PUT", "/api/v1/schedules/sch-hq/override"),
            (QJsonObject{{"minutes", 60}, {"state", "closed"}, {"until", QJsonValue()}}));
  EXPECT_EQ(st.notice(), "app.supervisor_area.team_hours_done");
  EXPECT_FALSE(st.noticeIsError());
  EXPECT_EQ(st.hourRows().at(0).state, "closed");

  st.clearForce("sch-hq");
  ASSERT_TRUE(waitFor("the plan again", [&] { return !st.hourRows().at(0).forced; }));
  EXPECT_EQ(requestsTo("DELETE", "/api/v1/schedules/sch-hq/override").size(), 1);
  EXPECT_EQ(st.notice(), "app.supervisor_area.team_hours_cleared");

  // A refused command is one error line; the hours stay as they were.
  server.addFault(
      QJsonObject{{"method", "PUT"}, {"path", "/api/v1/schedules/:id/override"}, {"mode", "fail"}, {"status", 500}});
  // The task form runs to its end before the next line, so the notice can be checked at once,
  // unlike force() and clearForce() above.
  runTask(st.forceTask("sch-night", QStringLiteral("open")));
  EXPECT_TRUE(st.noticeIsError());
  EXPECT_EQ(st.notice(), "app.supervisor_area.team_failed");
  EXPECT_EQ(st.hourRows().size(), 2);
}

TEST_F(TeamServer, AStatusIsChosenFromTheOffersAndSentAlone) {
  std::unique_ptr<Panel> team = teamWith({"team:status"});
  TeamPanelState& st = team->state;
  QSignalSpy offers(&st, &TeamPanelState::statusChoice);
  // This loads the offers for u-anna and emits them; setStatus() below is checked against this
  // person and this list.
  runTask(st.chooseStatusTask("u-anna"));
  ASSERT_EQ(offers.size(), 1);
  EXPECT_EQ(offers[0][1].toString(), "app.supervisor_area.team_status_title");
  const QVariantList items = offers[0][2].toList();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0].toMap()["value"].toString(), "available");
  EXPECT_TRUE(items[0].toMap()["current"].toBool());
  EXPECT_FALSE(items[1].toMap()["current"].toBool());

  st.setStatus("u-anna", "no-such-status");  // never offered: nothing is sent
  st.setStatus("u-ben", "away");             // offered for somebody else
  // The valid choice comes last. Had either of the two calls before it been sent, the PATCH count
  // below would be more than one.
  runTask(st.setStatusTask("u-anna", "away"));
  // The path stops at the slash after "users", so it also matches a request for u-ben or any other
  // person.
  EXPECT_EQ(requestsTo("PATCH", "/api/v1/users/").size(), 1);
  EXPECT_EQ(lastBody("PATCH", "/api/v1/users/u-anna/status"),
            (QJsonObject{{"kind", QJsonValue()}, {"status_id", "away"}, {"temporary", QJsonValue()}}));
  EXPECT_EQ(st.notice(), "app.supervisor_area.team_status_done");
  EXPECT_FALSE(st.noticeIsError());

  // A status that cannot be read opens no sheet.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/users/:id/status"}, {"mode", "fail"}, {"status", 503}});
  runTask(st.chooseStatusTask("u-anna"));
  EXPECT_EQ(offers.size(), 1);
  EXPECT_TRUE(st.noticeIsError());
}

TEST_F(TeamServer, AFailedFirstLoadIsRetriedAndALaterFailureKeepsTheLists) {
  // Planted before teamWith() because that already starts the panel. Only the hours fail, yet the
  // whole first load counts as failed and hasData() stays false.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/schedule-status"}, {"mode", "fail"}, {"status", 500}});
  std::unique_ptr<Panel> team = teamWith({"team:status"});
  TeamPanelState& st = team->state;
  ASSERT_TRUE(st.failed());
  EXPECT_FALSE(st.hasData());
  // The fault has no count and is used up by the first load, so this retry gets a real answer
  // without the fault being removed.
  st.retry();
  ASSERT_TRUE(waitFor("the team", [&] { return st.hasData(); }));
  EXPECT_FALSE(st.failed());
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/users"}, {"mode", "fail"}, {"status", 500}});
  const int loads = st.loads();
  st.retry();
  // loads() also rises for a load that failed, which makes it possible to wait for the failure
  // although nothing on the panel changes.
  ASSERT_TRUE(waitFor("the failed reload", [&] { return st.loads() > loads; }));
  EXPECT_TRUE(st.hasData());
  EXPECT_FALSE(st.failed());
  EXPECT_EQ(st.peopleRows().size(), 4);
}

TEST(QueueEvents, EveryQueueEventAndReconnectionRaisesTheVersion) {
  tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedOut{});  // no socket: the markers by hand
  ProviderContainer c;
  auto sub = c.listen(queueEventsProvider, [](const QueueEventsState&) {});
  // The reference points into the container, so it is valid only while c lives.
  QueueEventsNotifier& n = c.readNotifier(queueEventsProvider);
  n.connectedMarker();
  n.queueEvent();
  n.queueEvent();
  // One connection and two events make 3. A disconnection changes the flag but not the version,
  // and the next connection makes 4, so whoever watches the version also reloads after a gap in
  // the stream.
  EXPECT_EQ(n.state(), (QueueEventsState{true, 3}));
  n.disconnectedMarker();
  EXPECT_EQ(n.state(), (QueueEventsState{false, 3}));
  n.connectedMarker();
  EXPECT_EQ(n.state(), (QueueEventsState{true, 4}));
}

// What the queue stream counts: any "queue." event, whatever follows; not "queues", not
// another topic, not a frame that is no event or no JSON.
TEST(QueueEvents, OnlyEventsWhoseTypeBeginsWithQueueDotCount) {
  // The prefix alone, "queue.", is enough, and case matters: "Queue." does not count. In the last
  // but one frame the right text is there, but as a plain string where an event object is needed.
  const struct {
    const char* frame;
    bool counts;
  } cases[] = {
      {R"({"op":"event","event":{"type":"queue.agent_state_changed","data":{"state":"paused"}}})", true},
      {R"({"op":"event","event":{"type":"queue.","data":{}}})", true},
      {R"({"op":"event","event":{"type":"queues.changed","data":{}}})", false},
      {R"({"op":"event","event":{"type":"chat.message_created","data":{}}})", false},
      {R"({"op":"event","event":{"type":"Queue.member_joined"}})", false},
      {R"({"op":"subscribed","topics":["queue"]})", false},
      {R"({"op":"event","event":"queue.x"})", false},
      {R"({"op":"event","event":)", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tarn::core::parseTopicEvent(QString::fromUtf8(c.frame), QStringLiteral("queue.")).has_value(), c.counts)
        << c.frame;
}

}  // namespace
