// The supervisor's services and panel states against the stand-in server, signed in through the
// account's client chain: monitor as POST for a new supervision and PUT for one's own (ids as
// one encoded segment), own supervisions dropped once the server no longer lists them, agent
// log-in and pause, drop and transfer, refusals (403, 409), one load at a time while the server
// hangs, and commands that fail by 500 or a drop keeping the panel.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/contactcentre/supervisor/callbacks_panel.h"
#include "app/contactcentre/supervisor/live_calls_panel.h"
#include "app/contactcentre/supervisor/queues_panel.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/wallboard.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/http_types.h"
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
using tarn::types::MonitorMode;

namespace {

QJsonArray scopes(std::initializer_list<const char*> keys) {
  QJsonArray out;
  for (const char* k : keys) out.append(QJsonObject{{"key", k}, {"reach", "company"}});
  return out;
}

// Signs in against a real server process and hands the tests a container whose providers use that
// account. Panels are created in the tests themselves and given this container, so their reads and
// commands go through the same client as the services called directly.
class SupervisorServer : public ::testing::Test {
 protected:
  // The panels' reads still under way (a server held on purpose) end while the panels are whole.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  // The order matters. The address and the active account are set before the login that uses them,
  // and its tokens are then saved in that account's store. The request log is cleared last,
  // because tests compare it as a whole and the login would otherwise be its first entry.
  void SetUp() override {
    grant({"queues:monitor", "calls:control"});
    services.setServerBaseUrl(server.baseUrl());
    services.setActiveAccountId(QStringLiteral("a1"));
    services.setAccountList(AccountList{
        {SavedAccount{QStringLiteral("a1"), server.baseUrl(), {}, {}}}, QStringLiteral("a1"), QStringLiteral("a1")});
    auto reply = runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    runTask(tarn::auth::SessionStore::save(services.accountStore(), reply.tokens));
    server.clearRequests();
  }
  // A later call replaces the earlier list and does not add to it; tests use that to take rights
  // away and then expect a 403.
  void grant(std::initializer_list<const char*> keys) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes(keys)}}}});
  }
  // Gives method and path in the order the server received them. Paths stay percent-encoded, which
  // lets a test see that "qc/10" went out as qc%2F10. The prefix is plain text, so "/calls/lc"
  // leaves out a GET of "/calls" itself.
  QStringList requestLine(const QString& prefix) {
    QStringList out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject o = v.toObject();
      if (o.value("path").toString().startsWith(prefix))
        out.append(o.value("method").toString() + " " + o.value("path").toString());
    }
    return out;
  }
  // Looks at the newest request of the whole log, whatever its path, so it belongs directly after
  // the awaited command and needs at least one logged request. With a panel refreshing in the
  // background the newest request could be a refresh.
  QJsonObject lastBody() {
    const QJsonArray all = server.requests();
    return QJsonDocument::fromJson(all.last().toObject().value("body_text").toString().toUtf8()).object();
  }
  SupervisorService& supervisor() { return *container.read(supervisorServiceProvider); }
  CallControlService& calls() { return *container.read(callControlServiceProvider); }
  // Turns the outcome of a call into a number to compare: 200 stands for "nothing was thrown", not
  // for the code the server sent, and -1 for a failure without a response. An exception of another
  // type passes through and fails the test.
  int status(const std::function<void()>& call) {
    try {
      call();
    } catch (const tarn::platform::HttpException& e) {
      return e.response ? e.response->statusCode : -1;
    }
    return 200;
  }

  // The members build on one another from here down: the store on the keys, the services on the
  // store, the controller on the services, the container on pointers to both. Destruction runs the
  // other way, so the container goes before what it points to; keep this order when adding a
  // member.
  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys_ = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys_};
  AccountServices services{store};
  tarn::auth::AuthController auth{services};
  // The refresh interval is cut to 40 ms so that tests can wait for a panel's next picture, or for
  // several ticks, within a fraction of a second.
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services),
                               tarn::auth::authControllerProvider.overrideWithValue(&auth),
                               panelRefreshInterval.overrideWithValue(
                                   std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(40)))}};
};

TEST_F(SupervisorServer, AMonitorIsPostedOnceThenPutAndItsIdIsOneSegment) {
  const Fetched<SupervisorPanelData> picture = runTask(supervisor().panel());
  EXPECT_FALSE(picture.offline);
  ASSERT_EQ(picture.value.queues.size(), 3);
  // The slash in the id is deliberate. Unencoded it would split the path into two segments and
  // miss the route; the request lines checked below expect it as %2F.
  const Supervision first = runTask(supervisor().startMonitor("qc/10", MonitorMode::whisper));
  EXPECT_FALSE(first.connected);
  // A default QJsonValue is null, so this asks for a device_id that is present and null, not for a
  // body without the key.
  EXPECT_EQ(lastBody(), (QJsonObject{{"device_id", QJsonValue()}, {"mode", "whisper"}}));
  const Supervision second = runTask(supervisor().changeMonitorMode("qc/10", MonitorMode::barge));
  EXPECT_TRUE(second.connected);
  EXPECT_EQ(second.mode.value(), MonitorMode::barge);
  EXPECT_EQ(requestLine("/api/v1/supervisor/calls"), (QStringList{"POST /api/v1/supervisor/calls/qc%2F10/monitor",
                                                                  "PUT /api/v1/supervisor/calls/qc%2F10/monitor"}));
  // Another supervisor's call, a PUT on a call one does not hold, a call that is not there.
  EXPECT_EQ(status([&] { runTask(supervisor().startMonitor("qc-11", MonitorMode::listen)); }), 409);
  EXPECT_EQ(status([&] { runTask(supervisor().changeMonitorMode("qc-11", MonitorMode::listen)); }), 409);
  EXPECT_EQ(status([&] { runTask(supervisor().startMonitor("nope", MonitorMode::listen)); }), 404);
}

TEST_F(SupervisorServer, TheSummaryIsReadFromThePictureAndTheWidgetsGoWithoutItOnAnyFailure) {
  const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
  const SupervisorSummary summary = runTask(api->group<SupervisorApi>().supervisorSummary());
  ASSERT_TRUE(summary.queues);
  EXPECT_EQ(summary.queues->waiting.value(), 2);
  EXPECT_EQ(summary.queues->agentsLoggedIn.value(), 3);
  EXPECT_EQ(summary.queues->agentsTotal.value(), 4);
  // The wait keeps growing while the server runs, so only its lower bound is fixed; the counts
  // around it are exact.
  EXPECT_GE(summary.queues->longestWaitSecs.value(), 42);
  EXPECT_EQ(summary.liveCalls->value(), 3);
  EXPECT_FALSE(summary.generatedAt.isEmpty());
  EXPECT_TRUE(runTask(supervisorFiguresForWidgets(api)).has_value());
  // Two equal entries: one from the direct call above and one from the widgets' function, which
  // therefore asks the server once when it succeeds.
  EXPECT_EQ(requestLine("/api/v1/me/supervisor"), (QStringList(2, "GET /api/v1/me/supervisor-summary")));

  // Each failure leaves the figures out: a 500, a dropped answer (retries included), no right, an
  // unreadable reply (each fault is spent or undone by the next grant; the unreadable one stays).
  const std::function<void()> faults[] = {
      [&] {
        // A single failure is enough here, so the widgets' function does not hide a 500 by asking
        // again.
        server.setState(QJsonObject{{"supervisor.fail", 1}});
      },
      [&] {
        server.addFault(
            QJsonObject{{"method", "GET"}, {"path", "/api/v1/me/supervisor-summary"}, {"mode", "drop"}, {"count", 5}});
      },
      [&] { grant({"calls:control"}); },
      [&] {
        // The reply lacks generated_at, so the reader refuses it. This state is not undone by a
        // later grant and has to stay the last case, or it would also be the cause of failure in
        // those after it.
        server.setState(QJsonObject{{"supervisor.summary", QJsonObject{{"live_calls", 1}}}});
      },
  };
  // The rights are set before the fault, not after it, because one of the faults is itself a
  // grant, which this one would overwrite.
  for (const auto& fault : faults) {
    grant({"queues:read"});
    fault();
    EXPECT_FALSE(runTask(supervisorFiguresForWidgets(api)).has_value());
  }
  // Without a client the function gives no value instead of throwing, so a caller need not check
  // for a signed-out account first.
  EXPECT_FALSE(runTask(supervisorFiguresForWidgets(nullptr)).has_value());  // signed out
}

TEST_F(SupervisorServer, AgentsAreLoggedInAndPausedAndCallsDroppedAndTransferred) {
  const AgentLoginReply out = runTask(supervisor().setAgentLogin("ext-201", false));
  EXPECT_FALSE(out.loggedIn);
  EXPECT_EQ(out.queueIds, QStringList{"q-sales"});
  // true means paused: it goes out as the status kind "away", and false as "available", as the
  // bodies below show.
  const AgentStatusReply paused = runTask(supervisor().setAgentStatus("ext-204", true));
  EXPECT_EQ(lastBody(), (QJsonObject{{"kind", "away"}}));
  EXPECT_EQ(paused.kind.value(), tarn::types::StatusKindDto::away);
  runTask(supervisor().setAgentStatus("ext-204", false));
  EXPECT_EQ(lastBody(), (QJsonObject{{"kind", "available"}}));

  // The service sends the destination as typed, spaces included, and voicemail_extension as an
  // explicit null. The participant is later listed with the number "2001", so it is the server
  // that trims.
  runTask(calls().transfer("lc-1", "  2001 ", "p-2"));
  EXPECT_EQ(
      lastBody(),
      (QJsonObject{{"destination", "  2001 "}, {"participant_id", "p-2"}, {"voicemail_extension", QJsonValue()}}));
  runTask(calls().drop("lc-3"));
  QList<LiveCall> now = runTask(calls().listCalls());
  // The server starts with three live calls, and dropping lc-3 leaves two. The transferred call is
  // still one of them, now with its new number.
  ASSERT_EQ(now.size(), 2);
  EXPECT_EQ(now[0].participants[1].number, QStringLiteral("2001"));
  // The refusal leaves the call in place. Its id has a slash too, so the request lines below also
  // cover the encoding on the call-control path.
  EXPECT_EQ(status([&] { runTask(calls().drop("lc/2")); }), 409);  // an emergency call stays
  EXPECT_EQ(requestLine("/api/v1/call-control/calls/lc"),
            (QStringList{"POST /api/v1/call-control/calls/lc-1/transfer", "POST /api/v1/call-control/calls/lc-3/drop",
                         "POST /api/v1/call-control/calls/lc%2F2/drop"}));
  // Without the scopes the server refuses.
  grant({"reports:read"});
  EXPECT_EQ(status([&] { runTask(supervisor().panel()); }), 403);
  EXPECT_EQ(status([&] { runTask(calls().listCalls()); }), 403);
}

TEST_F(SupervisorServer, TheQueuesPanelKeepsItsOwnSupervisionsUntilTheServerDropsThem) {
  QueuesPanelState panel;
  panel.setContainer(&container);
  panel.start();
  ASSERT_TRUE(waitFor("the picture", [&] { return panel.hasData(); }));
  // The panel publishes its waiting count to the container's shared badges, where the navigation
  // can read it without a request of its own.
  EXPECT_EQ(container.read(workBadgesProvider).value(SupervisorCount::waiting), 2);
  panel.monitor("qc/10", "listen");
  // The first answer comes back not yet connected, and the panel then says that the device is
  // ringing. Waiting for this message also makes sure that the supervision is recorded before the
  // second command.
  ASSERT_TRUE(waitFor("ringing", [&] { return panel.message() == "app.supervisor.ringing"; }));
  ASSERT_TRUE(panel.ownSupervisions().contains("qc/10"));
  // The same method as before, but the panel now holds a supervision for this call and so sends a
  // PUT. A second POST would show in the request lines below.
  panel.monitor("qc/10", "whisper");
  ASSERT_TRUE(waitFor("connected", [&] {
    // Both conditions are needed: the new mode shows that the answer was applied, and the empty
    // busy id that the command is over.
    return panel.busyCall().isEmpty() && panel.ownSupervisions().value("qc/10").mode.value() == MonitorMode::whisper;
  }));
  EXPECT_EQ(requestLine("/api/v1/supervisor/calls"), (QStringList{"POST /api/v1/supervisor/calls/qc%2F10/monitor",
                                                                  "PUT /api/v1/supervisor/calls/qc%2F10/monitor"}));
  // The server ends the supervision: the next picture prunes it.
  server.control("POST", "supervisor/end", QJsonObject{{"call_id", "qc/10"}});
  // No command is sent here. The panel learns of the end from its next periodic picture, in which
  // the call no longer carries the supervision, and drops its own entry.
  ASSERT_TRUE(waitFor("pruned", [&] { return panel.ownSupervisions().isEmpty(); }));
}

TEST_F(SupervisorServer, WhileTheServerHangsEachPanelRunsOneLoadAtATime) {
  // Each path hangs for one request only. A second load would be answered normally and counted, so
  // a panel that did not wait for its first load would be caught by the counts below.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/supervisor/panel"}, {"mode", "hang"}, {"count", 1}});
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/call-control/calls"}, {"mode", "hang"}, {"count", 1}});
  QueuesPanelState queues;
  queues.setContainer(&container);
  queues.start();
  LiveCallsPanelState live;
  live.setContainer(&container);
  live.start();
  // Ticks go on while a load is pending, and loads do not. Six ticks at 40 ms are about 240 ms,
  // long enough for a second load to have started if the pending one did not hold it back.
  ASSERT_TRUE(waitFor("several ticks", [&] { return queues.ticks() >= 6; }));
  EXPECT_EQ(queues.loads(), 1);
  EXPECT_EQ(live.loads(), 1);
  EXPECT_EQ(requestLine("/api/v1/supervisor/panel").size(), 1);
  EXPECT_EQ(requestLine("/api/v1/call-control/calls").size(), 1);
}

TEST_F(SupervisorServer, QueueEventsReloadTheQueuesAndCallbacksWithoutATimer) {
  grant({"queues:monitor", "callbacks:approve"});
  // An empty interval switches the timer off, so a rise in loads() can come only from the events
  // sent below. The container is declared before the panels that use it, so they are destroyed
  // first.
  ProviderContainer quiet{{accountServicesProvider.overrideWithValue(&services),
                           tarn::auth::authControllerProvider.overrideWithValue(&auth),
                           panelRefreshInterval.overrideWithValue(std::nullopt)}};
  QueuesPanelState queues;
  queues.setContainer(&quiet);
  queues.start();
  CallbacksPanelState callbacks;
  callbacks.setContainer(&quiet);
  callbacks.start();
  ASSERT_TRUE(waitFor("both panels", [&] { return queues.hasData() && callbacks.hasData(); }));
  // The notifier has to come from this container and not from the fixture's, since each container
  // keeps its own state and these panels listen to this one.
  QueueEventsNotifier& events = quiet.readNotifier(queueEventsProvider);
  // An event (and a reconnection, which may have missed some) reloads both.
  for (const std::function<void()>& change : {std::function<void()>([&] { events.queueEvent(); }),
                                              std::function<void()>([&] { events.connectedMarker(); })}) {
    // The counts are taken before the event is sent; taken after it, a quick reload could already
    // be included and the wait would never end.
    const int q = queues.loads();
    const int c = callbacks.loads();
    change();
    ASSERT_TRUE(waitFor("the reloads", [&] { return queues.loads() > q && callbacks.loads() > c; }));
  }
}

TEST_F(SupervisorServer, CommandsRefusedByA500OrADropKeepThePanelsAndSayWhy) {
  QueuesPanelState queues;
  queues.setContainer(&container);
  queues.start();
  LiveCallsPanelState live;
  live.setContainer(&container);
  live.start();
  ASSERT_TRUE(waitFor("both panels", [&] { return queues.hasData() && live.hasData(); }));
  // Each case names the fault, the route it applies to, the command that runs into it and the
  // condition that shows the panel has reported it. The conditions also ask for an empty busy id,
  // since a command that failed must not leave its row locked.
  struct Case {
    const char* mode;
    const char* method;
    const char* path;
    std::function<void()> command;
    std::function<bool()> saysWhy;
  } cases[] = {
      {"fail", "POST", "/api/v1/supervisor/calls/:id/monitor", [&] { queues.monitor("qc/10", "barge"); },
       [&] { return queues.messageIsError() && !queues.message().isEmpty() && queues.busyCall().isEmpty(); }},
      {"drop", "PUT", "/api/v1/supervisor/agents/:id/login", [&] { queues.toggleLogin("ext-201"); },
       [&] {
         return queues.messageIsError() && queues.message() == "app.supervisor_area.agent_failed" &&
                queues.busyAgent().isEmpty();
       }},
      {"fail", "POST", "/api/v1/call-control/calls/:id/drop", [&] { live.hangUp("lc-1"); },
       [&] { return live.messageIsError() && !live.message().isEmpty() && live.busyCall().isEmpty(); }},
      {"drop", "POST", "/api/v1/call-control/calls/:id/transfer", [&] { live.transfer("lc-1", "p-1", " 2002 "); },
       [&] { return live.messageIsError() && !live.message().isEmpty() && live.busyCall().isEmpty(); }},
  };
  for (const Case& c : cases) {
    server.addFault(QJsonObject{{"method", c.method},
                                {"path", c.path},
                                {"mode", c.mode},
                                {"status", 500},
                                // a dropped write may be sent again by the client
                                {"count", QByteArray(c.mode) == "fail" ? 1 : 5}});
    // The command returns before the server has answered, so the outcome has to be waited for and
    // cannot be checked on the next line.
    c.command();
    ASSERT_TRUE(waitFor(c.path, c.saysWhy)) << c.mode << " " << c.path;
    // A failed command must not cost the panel the picture it already has; both panels are
    // checked, whichever of them sent the command.
    EXPECT_TRUE(queues.hasData());
    EXPECT_TRUE(live.hasData());
  }
}

TEST_F(SupervisorServer, OpenCallbacksAreReadAsOnePlusNRequestsInOrderAndActedOn) {
  grant({"callbacks:approve"});
  // One request lists the queues, then one per queue follows: with three queues that makes four
  // lines. They are compared in order, so reading the queues in parallel could fail here. The
  // filter is status:in:pending,failed once %3A and %2C are decoded.
  const QList<CallbackGroup> groups = runTask(container.read(callbackSourceProvider)->loadOpenCallbacks());
  QStringList lines;
  for (const QJsonValue& v : server.requests())
    lines.append(v.toObject().value("method").toString() + " " + v.toObject().value("path").toString() + "?" +
                 v.toObject().value("query").toString());
  EXPECT_EQ(lines, (QStringList{"GET /api/v1/queues?limit=100",
                                "GET /api/v1/queues/q-support/callbacks?filter=status%3Ain%3Apending%2Cfailed&limit=50",
                                "GET /api/v1/queues/q-billing/callbacks?filter=status%3Ain%3Apending%2Cfailed&limit=50",
                                "GET /api/v1/queues/q-old/callbacks?filter=status%3Ain%3Apending%2Cfailed&limit=50"}));
  // The queue without open callbacks is left out; the done one is not listed.
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].queueName, QStringLiteral("Support"));
  ASSERT_EQ(groups[0].callbacks.size(), 2);
  EXPECT_TRUE(groups[0].callbacks[1].failed());

  CallbacksPanelState panel;
  panel.setContainer(&container);
  panel.start();
  ASSERT_TRUE(waitFor("the callbacks", [&] { return panel.hasData(); }));
  // The badge counts callbacks, not groups: two in Support and one in q-old.
  EXPECT_EQ(container.read(workBadgesProvider).value(SupervisorCount::callbacks), 3);
  // act() is given only the ids and chooses the request itself: the failed cb/2 is sent to retry,
  // while cb-1 further down goes to cancel.
  panel.act("q-support", "cb/2");
  ASSERT_TRUE(waitFor("approved", [&] { return panel.message() == "app.supervisor_area.cb_approved"; }));
  panel.act("q-old", "cb-3");
  ASSERT_TRUE(waitFor("rejected", [&] { return panel.message() == "app.supervisor_area.cb_rejected"; }));
  // Approving cb/2 keeps it on the list, while rejecting cb-3 takes it off, so 3 becomes 2. cb-3
  // was the only one in q-old, and a queue without open callbacks has no group, which leaves
  // Support alone.
  ASSERT_TRUE(waitFor("one fewer", [&] {
    return container.read(workBadgesProvider).value(SupervisorCount::callbacks) == 2 && panel.groupCount() == 1;
  }));
  // value(0) gives an empty string if no such request was made, so the check fails with a readable
  // message where an index would stop the whole run.
  EXPECT_EQ(requestLine("/api/v1/queues/q-support/callbacks/cb%2F2").value(0),
            QStringLiteral("POST /api/v1/queues/q-support/callbacks/cb%2F2/retry"));
  // A cancel the server refuses (409): the panel says so and keeps its list.
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/queues/:id/callbacks/:cb/cancel"}, {"mode", "fail"}, {"status", 409}});
  panel.act("q-support", "cb-1");
  ASSERT_TRUE(waitFor("refused", [&] { return panel.messageIsError() && panel.busyCallback().isEmpty(); }));
  EXPECT_TRUE(panel.hasData());
  // Without either scope the server refuses the list.
  grant({"queues:monitor"});
  // queues:monitor opens the queues panel but does not allow reading callbacks.
  EXPECT_EQ(status([&] { runTask(container.read(callbackSourceProvider)->loadOpenCallbacks()); }), 403);
}

// With the account's offline layer: a picture read while the server is away is said to be one.
using SupervisorOffline = tarn::test::WithOfflineLayer<SupervisorServer>;

TEST_F(SupervisorOffline, APictureFromTheOfflineCacheSaysSoAndSinceWhen) {
  QueuesPanelState panel;
  panel.setContainer(&container);
  panel.start();
  // The live picture has to arrive first, because it is what the cache can give back once the
  // server is away.
  ASSERT_TRUE(waitFor("the live picture", [&] { return panel.hasData() && !panel.offline(); }));
  server.setAvailable(false);
  // Nothing is asked for by hand: the next periodic load fails to reach the server and gets the
  // kept picture. The panel marks it as offline and goes on showing its three queues.
  ASSERT_TRUE(waitFor("the kept picture, marked", [&] { return panel.offline(); }));
  EXPECT_FALSE(panel.offlineSince().isEmpty());
  EXPECT_EQ(panel.queueCount(), 3);
  ASSERT_TRUE(serverBack("live again", [&] { return !panel.offline(); }));
}

}  // namespace
