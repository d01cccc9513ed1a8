// The agent's services and panel state against the stand-in server, signed in through the
// account's client chain: log-in for all queues or one (ids as one encoded segment), the wrap-up
// codes and a refused disposition, preview dialling, the missed-calls pause from the events
// socket, one load at a time while the server hangs, and commands that fail by 500 or a drop.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/call_handover.h"
#include "app/call/public/stored_sip_device.h"
#include "app/contactcentre/agent/agent_panel.h"
#include "app/contactcentre/agent/agent_services.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/core/realtime/event_frames.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/devserver_process.h"
#include "tests/support/offline_layer.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::contactcentre;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitFor;

namespace {

// Runs the agent services and the panel state against a real server process over HTTP and the
// events socket, and checks both what the client reports and what the server recorded. SetUp signs
// in through the account services and saves the tokens, so later calls made through the container
// carry that session. A test then reads a service from the container or gives the container to an
// AgentPanelState. It shapes the answers with setState, addFault or control, and looks at results,
// the request log or the server's state. Since the log and the state belong to one server per
// test, the order of steps inside a test matters.
class AgentServer : public ::testing::Test {
 protected:
  // The panels' reads still under way (a server held on purpose) end while the panels are whole.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  // The base URL and the active account are set before the log-in, which needs to know where to go
  // and whose session it is. The tokens are saved to the same account store that the services read
  // from.
  void SetUp() override {
    services.setServerBaseUrl(server.baseUrl());
    services.setActiveAccountId(QStringLiteral("a1"));
    services.setAccountList(AccountList{
        {SavedAccount{QStringLiteral("a1"), server.baseUrl(), {}, {}}}, QStringLiteral("a1"), QStringLiteral("a1")});
    auto reply = runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    runTask(tarn::auth::SessionStore::save(services.accountStore(), reply.tokens));
    // Drops the log-in from the request log, so that counts and server.requests().last() see just
    // what the test itself causes.
    server.clearRequests();
  }
  // Counts exact matches of method and path in the whole log since it was last cleared. The path
  // is compared as it was sent, still percent-encoded, so an id "a/b" has to be looked for as
  // "a%2Fb".
  int requestsTo(const QString& method, const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("method").toString() == method && v.toObject().value("path").toString() == path) ++n;
    return n;
  }
  // Gives the demo user the permission for the campaign preview, whose routes answer 403 without
  // it. This changes the server's profile of the user, so a test that wants the refusal must ask
  // for it first.
  void allowSelfCall() {
    server.setState(QJsonObject{
        {"me.profile.u-demo",
         QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "self:call"}, {"reach", "company"}}}}}}});
  }
  AgentService& agent() { return *container.read(agentServiceProvider); }

  // Members are built in this order and destroyed in reverse, so the server outlives the services
  // and the container that talk to it. Keep it first.
  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys_ = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys_};
  AccountServices services{store};
  tarn::auth::AuthController auth{services};
  // Holds plain pointers to services and auth, so it must stay declared after both and go before
  // them. The refresh interval is cut to 40 ms so that tests which wait for several ticks stay
  // short: six ticks take about 240 ms.
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services),
                               tarn::auth::authControllerProvider.overrideWithValue(&auth),
                               agentRefreshInterval.overrideWithValue(
                                   std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(40)))}};
};

// Each command returns the whole status, so one answer shows what happened to both queues. Index 1
// is q-support, logged out at the start, available after its own log-in, and logged out again with
// the rest by setAll(false).
TEST_F(AgentServer, LogInForAllQueuesOrOneTellsTheEventsSocket) {
  const Fetched<AgentStatus> first = runTask(agent().status());
  EXPECT_FALSE(first.offline);
  ASSERT_EQ(first.value.queues.size(), 2);
  EXPECT_EQ(first.value.queues[1].state(), AgentQueueState::loggedOut);

  const AgentStatus in = runTask(agent().setQueue(QStringLiteral("q-support"), true));
  EXPECT_EQ(in.queues[1].state(), AgentQueueState::available);
  const AgentStatus out = runTask(agent().setAll(false));
  for (const AgentQueue& q : out.queues) EXPECT_EQ(q.state(), AgentQueueState::loggedOut) << q.queueId.toStdString();

  // An id goes into the path as one segment: "a/b" is a queue the server does not have.
  try {
    runTask(agent().setQueue(QStringLiteral("a/b"), true));
    // Reached when the call does not throw; without it the test would pass although the unknown
    // queue was accepted.
    ADD_FAILURE() << "an unknown queue was logged in";
  } catch (const tarn::platform::HttpException& e) {
    // The response is optional in the exception, so it is checked by ASSERT before it is
    // dereferenced.
    ASSERT_TRUE(e.response.has_value());
    EXPECT_EQ(e.response->statusCode, 404);
  }
  // Shows that the slash was encoded and also that a 404 is not sent again: the count is exactly
  // one.
  EXPECT_EQ(requestsTo("PUT", "/api/v1/me/agent/queues/a%2Fb/login"), 1);
}

TEST_F(AgentServer, WrapUpCodesAndARefusedDispositionAreNamed) {
  DispositionService& svc = *container.read(dispositionServiceProvider);
  const QList<Disposition> codes = runTask(svc.codes());
  ASSERT_EQ(codes.size(), 3);
  EXPECT_FALSE(codes[2].active);  // offered all the same
  // The slash in the call id tests the path encoding, and the blank note becomes no note at all,
  // which the server stores as null and not as an empty string.
  const CallDisposition set = runTask(svc.setDisposition("cdr/1", "sale", trimmedOrNone("  ")));
  EXPECT_EQ(set.callId, QStringLiteral("cdr/1"));
  EXPECT_FALSE(set.note.has_value());
  // Compares the whole stored object, so an extra or missing field fails too. The expected value
  // stands in parentheses because the macro would otherwise split it at the commas inside the
  // braces.
  EXPECT_EQ(server.state().value("agent.dispositions.set").toObject().value("cdr/1").toObject(),
            (QJsonObject{{"code", "sale"}, {"note", QJsonValue()}, {"queue_id", QJsonValue()}}));

  // Turns the thrown problem into a value that can be compared. If the call succeeds, ADD_FAILURE
  // has already failed the test, and the returned value is there just because the lambda must
  // return something. ASSERT macros would not compile here, as they return void.
  const auto problemOf = [&](const char* code) {
    try {
      runTask(svc.setDisposition("cdr-1", QString::fromUtf8(code), std::nullopt));
    } catch (const DispositionException& e) {
      return e.problem;
    }
    ADD_FAILURE() << code;
    return DispositionProblem::failed;
  };
  server.setState(QJsonObject{{"agent.dispositions.pending", 1}});
  EXPECT_EQ(problemOf("sale"), DispositionProblem::pending);
  EXPECT_EQ(problemOf("no_such_code"), DispositionProblem::failed);  // 422
  server.setState(QJsonObject{{"agent.dispositions.fail", 1}});
  EXPECT_EQ(problemOf("sale"), DispositionProblem::failed);  // 500
  // Five drops and not one, so that a client which sends the write again meets another drop
  // instead of a success.
  server.addFault(QJsonObject{
      {"method", "PUT"}, {"path", "/api/v1/me/agent/calls/cdr-1/disposition"}, {"mode", "drop"}, {"count", 5}});
  EXPECT_EQ(problemOf("sale"), DispositionProblem::failed);  // no answer
}

// Follows the leads in the server's order, so the steps build on each other: the first lead must
// be finished before next() can hand out the second.
TEST_F(AgentServer, APreviewLeadIsDialledSkippedAndItsOutcomeSaved) {
  PreviewDialService& svc = *container.read(previewDialServiceProvider);
  // Must come before allowSelfCall(), or there is no refusal to see.
  EXPECT_THROW(runTask(svc.current()), tarn::platform::HttpException);  // 403 without "self:call"
  allowSelfCall();
  // With the permission there is an answer but no lead yet: one is held only after next().
  EXPECT_FALSE(runTask(svc.current()).value.has_value());
  const std::optional<PreviewLead> lead = runTask(svc.next());
  ASSERT_TRUE(lead.has_value());
  EXPECT_EQ(lead->contactId, QStringLiteral("lead/1"));
  runTask(svc.dial(lead->contactId));
  EXPECT_EQ(requestsTo("POST", "/api/v1/me/campaign-preview/lead%2F1/dial"), 1);
  // Dialling changes the state of the held lead, which current() then reads back from the server.
  EXPECT_EQ(runTask(svc.current()).value->state, QStringLiteral("preview_call"));
  // Saves an outcome without a code; the blank note is again turned into none, so both are stored
  // as null beside "no_answer".
  runTask(svc.disposition(lead->contactId, std::nullopt, trimmedOrNone(" "), QStringLiteral("no_answer")));
  const QJsonArray written = server.state().value("agent.preview.set").toArray();
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(written[0].toObject(),
            (QJsonObject{
                {"code", QJsonValue()}, {"contact_id", "lead/1"}, {"note", QJsonValue()}, {"outcome", "no_answer"}}));
  // The next lead has no name; skipped, it comes back after the others; removed, it is gone.
  const std::optional<PreviewLead> second = runTask(svc.next());
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->name.has_value());
  // The flag tells a skip from a removal. With false the lead stays in the list, and as the first
  // lead is finished, the next one handed out is this same lead. With true it is taken out, and
  // next() then has nothing left to give.
  runTask(svc.skip(second->contactId, false));
  EXPECT_EQ(runTask(svc.next())->contactId, second->contactId);
  runTask(svc.skip(second->contactId, true));
  EXPECT_FALSE(runTask(svc.next()).has_value());
}

TEST_F(AgentServer, EveryMissedCallsPauseFromTheEventsSocketIsANewNotice) {
  // Signed in with a user session, as the app is: only then are the queue events read.
  tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  // Declared before the subscription so that it outlives it: the callback writes into this vector
  // by reference.
  std::vector<AgentAutoPauseNotice> notices;
  auto sub = container.listen(autoPauseNotifierProvider, [&](const std::optional<AgentAutoPauseNotice>& n) {
    if (n) notices.push_back(*n);
  });
  // An event sent before the socket is connected would have no listener, and the test would then
  // wait for a notice that never comes.
  ASSERT_TRUE(waitFor("the events socket", [&] {
    auto hub = container.read(eventHubProvider);
    return hub && hub->stats().connected;
  }));
  const auto pause = [&](const QJsonObject& body) { server.control("POST", "agent/pause", body); };
  pause({{"user_id", "u-demo"}, {"queue_id", "q-sales"}, {"reason", "missed_calls"}});
  ASSERT_TRUE(waitFor("the first notice", [&] { return notices.size() == 1; }));
  EXPECT_EQ(notices[0].queueName, QStringLiteral("Sales"));
  // The same queue again is a new notice with the same name (the home screen shows each).
  pause({{"user_id", "u-demo"}, {"queue_id", "q-sales"}, {"reason", "missed_calls"}});
  ASSERT_TRUE(waitFor("the repeated notice", [&] { return notices.size() == 2; }));
  EXPECT_EQ(notices[1].queueName, QStringLiteral("Sales"));
  // Two pauses of the same queue have to compare unequal, or a listener that is told of changes
  // would miss the second one.
  EXPECT_NE(notices[1], notices[0]);
  // Another user's event and a state that is no missed-calls pause: nothing; a queue the state
  // does not list, or no queue at all: a notice without a name.
  const auto event = [&](const QJsonObject& e) {
    // "to" picks the user whose socket gets the event, while the event's own user_id names the
    // agent it is about. Keeping them apart lets the test send another agent's event to u-demo.
    server.control("POST", "agent/event", QJsonObject{{"to", "u-demo"}, {"event", e}});
  };
  // These three events should give no notice, and nothing can be waited for to prove that. Instead
  // they are followed by two that do give one, and the total is checked at the end.
  event({{"user_id", "u-other"}, {"queue_id", "q-sales"}, {"state", "paused"}, {"reason", "missed_calls"}});
  event({{"user_id", "u-demo"}, {"queue_id", "q-sales"}, {"state", "paused"}, {"reason", "break"}});
  event({{"user_id", "u-demo"}, {"queue_id", "q-sales"}, {"state", "logged_in"}});
  pause({{"user_id", "u-demo"}, {"queue_id", "q-gone"}, {"reason", "missed_calls"}});
  // Waits for at least three, so that a surplus notice shows up in the exact count below and not
  // as a timeout here.
  ASSERT_TRUE(waitFor("the notice without a name", [&] { return notices.size() >= 3; }));
  event({{"user_id", "u-demo"}, {"state", "paused"}, {"reason", "missed_calls"}});
  ASSERT_TRUE(waitFor("the pause of every queue", [&] { return notices.size() >= 4; }));
  // Two for Sales, one for q-gone and one for the event without a queue make four. A notice from
  // one of the three ignored events would make it five or more.
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_TRUE(notices[2].queueName.isEmpty());
  EXPECT_TRUE(notices[3].queueName.isEmpty());
}

// This device's SIP id (what the pull-call banner and the move sheet leave out) is read from the
// account's store again after every change of the sign-in state and once the line is set up (a
// first set-up stores the device after the sign-in); none without a record.
TEST_F(AgentServer, ThisDevicesIdIsReadAgainAfterEverySignInChangeAndALineSetUp) {
  // Reached through instance() and not a member of the fixture, so its state is not renewed with
  // each test. This test sets the state it needs at the start and puts the demo user back at the
  // end.
  auto& hand = tarn::test::HandAuth::instance();
  hand.set(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  using Value = tarn::platform::AsyncValue<std::optional<QString>>;
  // The callback does nothing, because settled() polls the value instead.
  auto sub = container.listen(tarn::call::storedSipDeviceId, [](const Value&) {});
  const auto settled = [&](const std::optional<QString>& want) {
    // A value that is still loading does not count, since it may be the one from before the
    // change. Without that check a wait could end on the old id.
    return waitFor("this device's id", [&] {
      const Value v = container.read(tarn::call::storedSipDeviceId);
      return v.hasValue() && !v.isLoading() && v.value() == want;
    });
  };
  ASSERT_TRUE(settled(std::nullopt));
  const AccountStore accountStore = container.read(accountStoreProvider);
  tarn::call::StoredSipDevice device;
  device.owner = server.baseUrl();
  device.deviceId = QStringLiteral("dev-here");
  device.extensionNumber = QStringLiteral("201");
  device.domain = QStringLiteral("sip.example.com");
  device.sipUsername = QStringLiteral("u201");
  device.password = tarn::types::SecretText(QStringLiteral("not-a-real-one"));
  // The record is stored before lineReady(), so that the read which follows that signal finds it.
  runTask(tarn::call::saveSipDevice(accountStore, device));
  container.read(tarn::call::phoneControllerPartsProvider).lineReady();
  ASSERT_TRUE(settled(QStringLiteral("dev-here")));
  // Signing out hides the id although the record is still in the store. The next sign-in brings
  // "dev-here" back without another save.
  hand.set(tarn::auth::AuthSignedOut{});
  ASSERT_TRUE(settled(std::nullopt));
  hand.set(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  ASSERT_TRUE(settled(QStringLiteral("dev-here")));
  runTask(tarn::call::deleteSipDevice(accountStore));
  // Another address makes this a different sign-in state from the one before. The read that
  // follows finds no record, as it has just been deleted.
  hand.set(tarn::auth::AuthSignedIn{QStringLiteral("other@example.com"), false, false});
  EXPECT_TRUE(settled(std::nullopt));
  hand.set(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
}

TEST_F(AgentServer, WhileTheServerHangsOneLoadRunsAtATime) {
  // Just the first read hangs. A second load would be answered and give the panel a status, so the
  // missing status at the end is further proof that none was started.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/me/agent"}, {"mode", "hang"}, {"count", 1}});
  AgentPanelState panel;
  panel.setContainer(&container);
  panel.start();
  // The ticks go on while the load hangs, so six of them give the panel several chances to start
  // another one; loads() has to stay at 1 through all of them.
  ASSERT_TRUE(waitFor("several ticks", [&] { return panel.ticks() >= 6; }));
  EXPECT_EQ(panel.loads(), 1);
  EXPECT_EQ(requestsTo("GET", "/api/v1/me/agent"), 1);
  EXPECT_FALSE(panel.hasStatus());
}

TEST_F(AgentServer, CommandsRefusedByA500OrADropKeepThePanelAndSayWhy) {
  AgentPanelState panel;
  panel.setContainer(&container);
  panel.start();
  // The commands need a known state first: toggleQueue picks its direction from it. Support is
  // logged out, so its toggle is a log-in, while the toggle for sales is a log-out, and the
  // expected notices differ accordingly.
  ASSERT_TRUE(waitFor("the state", [&] { return panel.hasStatus(); }));
  const int before = panel.loads();
  struct Case {
    const char* mode;
    const char* method;
    const char* path;
    std::function<void()> command;
    const char* want;
  } cases[] = {
      {"fail", "PUT", "/api/v1/me/agent/login", [&] { panel.logInAll(); }, "app.agent.log_in_failed"},
      {"drop", "PUT", "/api/v1/me/agent/login", [&] { panel.logOutAll(); }, "app.agent.log_out_failed"},
      {"fail", "PUT", "/api/v1/me/agent/queues/q-support/login", [&] { panel.toggleQueue("q-support"); },
       "app.agent.log_in_failed"},
      {"drop_after", "PUT", "/api/v1/me/agent/queues/q-sales/login", [&] { panel.toggleQueue("q-sales"); },
       "app.agent.log_out_failed"},
  };
  // The cases share one panel, and a notice may still be there from the case before. The expected
  // keys alternate between log-in and log-out, so the wait below cannot be met by an old notice.
  // Keep that alternation when adding a case. Drops left over from the second case do no harm,
  // because the later ones use other paths.
  for (const Case& c : cases) {
    server.addFault(QJsonObject{{"method", c.method},
                                {"path", c.path},
                                {"mode", c.mode},
                                {"status", 500},
                                // a dropped write may be sent again by the client
                                {"count", QByteArray(c.mode) == "fail" ? 1 : 5}});
    // Taken before the command, so that a load counted below began or ended after it.
    const int loads = panel.loads();
    c.command();
    ASSERT_TRUE(waitFor(QString::fromUtf8(c.want), [&] { return panel.noticeKey() == QString::fromUtf8(c.want); }));
    EXPECT_TRUE(panel.noticeIsError());
    EXPECT_TRUE(panel.hasStatus());
    EXPECT_FALSE(panel.busy());
    // The state is read again, so the cards show what the server has.
    ASSERT_TRUE(waitFor("a reload", [&] { return panel.loads() > loads; }));
  }
  // drop_after did log out of sales on the server, which the panel's reload then shows.
  EXPECT_FALSE(runTask(agent().status()).value.queues[0].loggedIn);
  EXPECT_GT(panel.loads(), before);
}

TEST_F(AgentServer, FollowUpsArePagedToFiftyPagesAndWrittenWithTheirVersionTag) {
  FollowUpService& svc = *container.read(followUpServiceProvider);
  // 51 full pages: the read stops at 50.
  server.setState(QJsonObject{{"follow_ups.generate", 51 * 200}});
  // The server holds 51 × 200 = 10,200 items and the read returns 50 × 200 = 10,000. The last page
  // is left out without an error. So many requests in a row get a longer limit of 60 seconds.
  EXPECT_EQ(runTask(svc.listAll(), std::chrono::seconds(60)).size(), 50 * 200);
  EXPECT_EQ(requestsTo("GET", "/api/v1/me/follow-ups"), 50);
  // Clears away the generated items. The sign-in and the clearing of the log are then repeated as
  // in SetUp, so that the part below starts from the same point as a new test.
  server.reset();
  runTask(tarn::auth::SessionStore::save(
      services.accountStore(),
      runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo"))).tokens));
  server.clearRequests();

  QList<FollowUp> list = runTask(svc.listAll());
  ASSERT_EQ(list.size(), 2);
  // Returns the changed item, with its version one higher, and leaves the list as it was read.
  // list[0] thus keeps version 1, which the stale write below depends on.
  const FollowUp snoozed = runTask(svc.snoozeUntil(list[0], QDateTime::currentDateTimeUtc().addSecs(3600)));
  EXPECT_EQ(snoozed.version, list[0].version + 1);
  // Nothing else is sent between the snooze and this line, so the last request is the snooze.
  const QJsonObject sent = server.requests().last().toObject();
  // Header names are case-insensitive in HTTP but JSON keys are not, so both spellings are looked
  // up. The quotes belong to the tag: version 1 is sent as "v1" with them.
  EXPECT_TRUE(sent.value("headers").toObject().value("if-match").toString() == "\"v1\"" ||
              sent.value("headers").toObject().value("If-Match").toString() == "\"v1\"")
      << QJsonDocument(sent).toJson().toStdString();
  // The tag of the list read before the snooze is stale now.
  try {
    // Sends the tag for version 1 again while the server is at version 2, which must be refused
    // with 412 and not overwrite the snooze.
    runTask(svc.markDone(list[0]));
    ADD_FAILURE() << "a stale tag was taken";
  } catch (const tarn::platform::HttpException& e) {
    ASSERT_TRUE(e.response.has_value());
    EXPECT_EQ(e.response->statusCode, 412);
  }
}

TEST_F(AgentServer, ANotificationActionTouchesOnlyTheCallsOverdueFollowUps) {
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  // inSecs is counted from now, so a negative value is already due. "overdue" is written as false
  // even then, which leaves due_at as what sets the items apart.
  const auto item = [&](const char* id, const char* call, qint64 inSecs) {
    return QJsonObject{
        {"id", id},          {"call_id", call},
        {"text", id},        {"due_at", QDateTime::currentDateTimeUtc().addSecs(inSecs).toString(Qt::ISODate)},
        {"overdue", false},  {"created_at", now},
        {"updated_at", now}, {"version", 3}};
  };
  server.setState(
      QJsonObject{{"follow_ups.items", QJsonArray{item("f-old", "CDR-7", -60), item("f-later", "cdr-7", 7200),
                                                  item("f-other", "cdr-8", -60)}}});
  FollowUpService& svc = *container.read(followUpServiceProvider);
  // Due later only: nothing changes and it succeeds.
  EXPECT_TRUE(runTask(svc.applyNotificationAction("cdr-9", true, QDateTime::currentDateTimeUtc())));
  // True snoozes and false marks as done. The call has two items, f-old due a minute ago and
  // f-later due in two hours, and just the first may be touched.
  EXPECT_TRUE(runTask(svc.applyNotificationAction("cdr-7", true, QDateTime::currentDateTimeUtc())));
  QList<FollowUp> list = runTask(svc.listAll());
  ASSERT_EQ(list.size(), 3);
  // A snooze raises the version from 3 to 4, so an item still at 3 was not written to. The list
  // keeps its three items, because a snoozed one stays in it.
  for (const FollowUp& f : list) {
    if (f.id == u"f-old") {
      EXPECT_EQ(f.version, 4);  // snoozed, the call's id in another case
    }
    if (f.id == u"f-later" || f.id == u"f-other") {
      EXPECT_EQ(f.version, 3) << f.id.toStdString();
    }
  }
  // Done from a notification; a stale version fails it but the others go on.
  server.setState(QJsonObject{{"follow_ups.bump", QJsonObject{{"f-other", 1}}}});
  // The first try is refused for its version and reports false. The same call then succeeds, so a
  // refusal does not block a later try, and f-other leaves the list: 3 − 1 = 2.
  EXPECT_FALSE(runTask(svc.applyNotificationAction("cdr-8", false, QDateTime::currentDateTimeUtc())));
  EXPECT_TRUE(runTask(svc.applyNotificationAction("cdr-8", false, QDateTime::currentDateTimeUtc())));
  EXPECT_EQ(runTask(svc.listAll()).size(), 2);
}

TEST_F(AgentServer, TheStandInsAgentRoutesRefuseWhatTheServerWould) {
  const QByteArray token = server.signIn();
  // One request and the status it must get. The last two rows also fix an order: both lack
  // If-Match, but the unknown id gives 404 and the existing one 428, so the item is looked up
  // before the header is asked for.
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    bool withToken;
    int want;
  } cases[] = {
      {"GET", "/api/v1/me/agent", "", false, 401},
      {"GET", "/api/v1/me/follow-ups?limit=10", "", false, 401},
      {"PUT", "/api/v1/me/agent/login", R"({"logged_in":"yes"})", true, 400},
      {"PUT", "/api/v1/me/agent/login", "[1]", true, 400},
      {"PUT", "/api/v1/me/agent/queues/q-none/login", R"({"logged_in":true})", true, 404},
      {"GET", "/api/v1/me/campaign-preview", "", true, 403},
      {"GET", "/api/v1/me/follow-ups?limit=500", "", true, 400},
      {"GET", "/api/v1/me/follow-ups?limit=10&cursor=zz", "", true, 400},
      {"POST", "/api/v1/me/follow-ups/fu-1/done", "", true, 428},
      {"POST", "/api/v1/me/follow-ups/fu-none/done", "", true, 404},
  };
  for (const Case& c : cases) {
    const auto r = server.plain(c.method, QString::fromUtf8(c.path), c.body, c.withToken ? token : QByteArray());
    EXPECT_EQ(r.status, c.want) << c.method << " " << c.path;
  }
  // The preview's own refusals, once the user may place calls.
  allowSelfCall();
  // The order is needed here: dialling is refused with 409 until next() has handed out the lead,
  // and the two requests after that are made while it is held. There an incomplete body gives 400,
  // and a well-formed one with an unknown outcome gives 422.
  EXPECT_EQ(server.plain("POST", "/api/v1/me/campaign-preview/lead%2F1/dial", "", token).status, 409);  // not held
  EXPECT_EQ(server.plain("POST", "/api/v1/me/campaign-preview/next", "", token).status, 200);
  EXPECT_EQ(server.plain("POST", "/api/v1/me/campaign-preview/lead%2F1/skip", "{}", token).status, 400);
  EXPECT_EQ(server
                .plain("POST", "/api/v1/me/campaign-preview/lead%2F1/disposition",
                       R"({"code":null,"note":null,"outcome":"maybe"})", token)
                .status,
            422);
  // With a tag that does not match the answer is 412, where the same request without a tag got 428
  // above.
  EXPECT_EQ(server.plain("POST", "/api/v1/me/follow-ups/fu-1/done", "", token, {{"If-Match", "\"v9\""}}).status, 412);
}

// With the account's offline layer: a state read while the server is away comes from the cache.
using AgentOffline = tarn::test::WithOfflineLayer<AgentServer>;

TEST_F(AgentOffline, AStateFromTheOfflineCacheIsMarkedAsNotLive) {
  AgentPanelState panel;
  panel.setContainer(&container);
  panel.start();
  // The live state has to arrive before the server goes away, as it is what the cache can give
  // back later. hasStatus() is asked too, so that a panel which has loaded nothing yet does not
  // pass as live.
  ASSERT_TRUE(waitFor("the live state", [&] { return panel.hasStatus() && !panel.offline(); }));
  server.setAvailable(false);
  ASSERT_TRUE(waitFor("the kept state, marked", [&] { return panel.offline(); }));
  // Both queues are still there while offline, so the panel shows the kept state and does not
  // empty its cards.
  EXPECT_EQ(panel.queueCount(), 2);
  // The panel returns to the live state through its own refresh, without another start().
  ASSERT_TRUE(serverBack("live again", [&] { return !panel.offline(); }));
}

}  // namespace
