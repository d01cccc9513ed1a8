// The campaigns board and panel against the stand-in server: pages followed by their cursor, one
// live read per running or paused dialer campaign (ids as one encoded segment), a failed live read
// giving 0 of 0, which kinds are read and commanded by scope, commands refused (403, 409, 500,
// drop) keeping the list and saying why, and one board read at a time while the server is slow
// or hangs.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/contactcentre/supervisor/campaigns_panel.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/state/permission_state.h"
#include "app/platform/http/http_types.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace tarn::contactcentre;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitFor;
using tarn::types::CampaignAction;
using tarn::types::CampaignKind;

namespace {

// Runs the campaigns board and panel over HTTP against a local server process, and judges them by
// the server's request log as well as by the rows. signedIn() sets the grants, signs in, waits for
// the permissions and empties the log, so that requestLines() then shows the campaign requests a
// test itself caused. Some tests call the board directly, others start the panel and let its 40 ms
// ticks do the reading. Faults that are to shape a read or a command must be added before it
// begins.
QJsonArray scopes(std::initializer_list<const char*> keys) {
  QJsonArray out;
  for (const char* k : keys) out.append(QJsonObject{{"key", k}, {"reach", "company"}});
  return out;
}

class CampaignsServer : public ::testing::Test {
 protected:
  // A container signed in with those grants, its permissions loaded, the request log emptied.
  struct Session {
    // The container keeps the addresses of the fixture's services and auth controller, so a
    // session must end before the fixture does. Tests hold it in a local variable, which ensures
    // this.
    Session(AccountServices& services, tarn::auth::AuthController& auth)
        : container{{accountServicesProvider.overrideWithValue(&services),
                     tarn::auth::authControllerProvider.overrideWithValue(&auth),
                     panelRefreshInterval.overrideWithValue(
                         std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(40)))}} {}
    // The panel's reads still under way end while the panel is whole.
    ~Session() { tarn::platform::endRequestsInFlight(); }
    // Declared first and so destroyed last: the subscription and the panel, which both depend on
    // the container, are gone by then.
    ProviderContainer container;
    CampaignsPanelState panel;
    tarn::platform::Subscription grants;
  };
  // Can be called several times in a test, each time with other grants. The server, services and
  // auth controller are shared; the container and the panel are new.
  std::unique_ptr<Session> signedIn(std::initializer_list<const char*> keys) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes(keys)}}}});
    auto s = std::make_unique<Session>(services, auth);
    s->panel.setContainer(&s->container);
    services.setServerBaseUrl(server.baseUrl());
    runTask(auth.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    // The callback is empty on purpose: listening is what matters, and the subscription is stored
    // so that it lasts as long as the session.
    s->grants = s->container.listen(tarn::types::permissionsProvider, [](const tarn::types::PermissionState&) {});
    // The list of keys must not be empty, since its first element is read without a check. That
    // one key stands for the rest, which are set in the same profile. A failed wait is reported
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    const char* first = *keys.begin();
    EXPECT_TRUE(waitFor("the grants", [&] { return s->container.read(tarn::types::permissionsProvider).has(first); }));
    // Comes last, so that requests made for the sign-in and the permissions do not count.
    server.clearRequests();
    return s;
  }
  QStringList requestLines() {
    QStringList out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject o = v.toObject();
      const QString path = o.value("path").toString();
      // Matches message-campaigns as well. Other traffic is left out, so the exact lists in the
      // tests do not depend on it.
      if (!path.contains("campaigns")) continue;
      const QString query = o.value("query").toString();
      // Gives lines such as "GET /api/v1/campaigns?limit=200". The path is used as logged, so an
      // encoded slash stays visible as %2F.
      out.append(o.value("method").toString() + " " + path + (query.isEmpty() ? "" : "?" + query));
    }
    return out;
  }
  static QStringList cardKeys(CampaignsPanelState& panel) {
    QStringList keys;
    auto* model = static_cast<QAbstractItemModel*>(panel.rowsObject());
    for (int i = 0; i < model->rowCount(); ++i) keys.append(model->index(i, 0).data(Qt::UserRole + 1).toString());
    return keys;
  }
  // Turns the outcome of a call into a number: the response's status, -1 when the exception
  // carries no response, and 200 when nothing was thrown. Other kinds of exception pass through
  // and fail the test.
  int status(const std::function<void()>& call) {
    try {
      call();
    } catch (const tarn::platform::HttpException& e) {
      return e.response ? e.response->statusCode : -1;
    }
    return 200;
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys_ = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys_};
  AccountServices services{store};
  tarn::auth::AuthController auth{services};
};

TEST_F(CampaignsServer, TheBoardFollowsCursorsThenReadsLiveFiguresOneAfterTheOther) {
  auto s = signedIn({"queues:read", "messaging:read"});
  // Two per page splits the four dialer campaigns over two pages although the client asks for 200,
  // so the second page is found only by following the cursor.
  server.setState(QJsonObject{{"campaigns.page_size", 2}});
  // The paused campaign's live figures fail: it is listed with 0 of 0.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/campaigns/cmp-2/live"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  const QList<CampaignRow> rows = runTask(s->container.read(campaignBoardProvider)->loadRows(true, true));
  // The order is part of the check: both pages, then the live figures, then the message campaigns.
  // The draft and the archived campaign get no live read, and the id cmp/1 travels as cmp%2F1, so
  // its slash does not split the path.
  EXPECT_EQ(requestLines(), (QStringList{"GET /api/v1/campaigns?limit=200", "GET /api/v1/campaigns?cursor=o2&limit=200",
                                         "GET /api/v1/campaigns/cmp%2F1/live", "GET /api/v1/campaigns/cmp-2/live",
                                         "GET /api/v1/message-campaigns?limit=200"}));
  struct Expect {
    CampaignKind kind;
    const char* id;
    const char* status;
    qint64 done, total, failed;
  } expected[] = {{CampaignKind::voice, "cmp/1", "running", 50, 200, 0},
                  {CampaignKind::voice, "cmp-2", "paused", 0, 0, 0},
                  {CampaignKind::voice, "cmp-3", "draft", 0, 0, 0},
                  {CampaignKind::voice, "cmp-4", "archived", 0, 0, 0},  // an unknown mode
                  {CampaignKind::message, "mc/1", "running", 6, 10, 2},
                  {CampaignKind::message, "mc-2", "scheduled", 0, 0, 0}};
  // Must stop the test on a mismatch, because the loop below indexes rows by the expected count.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expect& e = expected[i];
    // The name is copied from the row itself and so is not checked. The total goes before the done
    // count here, while Expect lists done first.
    EXPECT_EQ(rows[i], (CampaignRow{e.kind, e.id, rows[i].name, e.status, e.total, e.done, e.failed})) << e.id;
  }
}

TEST_F(CampaignsServer, EachKindIsReadAndCommandedOnlyWithItsScopes) {
  struct Case {
    std::initializer_list<const char*> keys;
    QStringList cards;
    bool voice, message;
  } cases[] = {
      {{"queues:read"}, {"voice/cmp/1", "voice/cmp-2", "voice/cmp-3", "voice/cmp-4"}, false, false},
      {{"messaging:read", "messaging:write"}, {"message/mc/1", "message/mc-2"}, false, true},
      {{"queues:read", "messaging:write"}, {"voice/cmp/1", "voice/cmp-2", "voice/cmp-3", "voice/cmp-4"}, false, true},
  };
  for (const Case& c : cases) {
    // The session of the previous pass has ended by now, together with its panel and the requests
    // it had under way.
    auto s = signedIn(c.keys);
    s->panel.start();
    ASSERT_TRUE(waitFor("the campaigns", [&] { return s->panel.hasData(); }));
    // The third case can command message campaigns without seeing them: messaging:write sets the
    // right to control, but the cards need messaging:read.
    EXPECT_EQ(cardKeys(s->panel), c.cards);
    EXPECT_EQ(s->panel.canControlVoice(), c.voice);
    EXPECT_EQ(s->panel.canControlMessage(), c.message);
    // A command the scopes do not allow is never sent.
    s->panel.runAction("voice", "cmp/1", "pause");
    // An accepted command marks its campaign busy before runAction returns, so an empty value
    // straight after the call means that none was started. None of the three cases holds
    // queues:write.
    EXPECT_TRUE(s->panel.busyCampaign().isEmpty());
  }
  // The server refuses as well.
  auto s = signedIn({"queues:read"});
  // Using the board directly goes past the panel's own look at the scopes, so the 403 is the
  // server's answer.
  CampaignBoard& board = *s->container.read(campaignBoardProvider);
  EXPECT_EQ(status([&] { runTask(board.apply(CampaignKind::voice, "cmp/1", CampaignAction::pause)); }), 403);
  EXPECT_EQ(status([&] { runTask(board.loadRows(true, false)); }), 403);
}

TEST_F(CampaignsServer, ACommandSaysWhatItDidAndTheListIsReadAgain) {
  auto s = signedIn({"queues:read", "queues:write", "messaging:read", "messaging:write"});
  CampaignsPanelState& panel = s->panel;
  panel.start();
  ASSERT_TRUE(waitFor("the campaigns", [&] { return panel.hasData(); }));
  panel.runAction("voice", "cmp/1", "pause");
  // Checked without waiting: the busy mark is set within the call itself, and it is what turns the
  // next command away.
  EXPECT_EQ(panel.busyCampaign(), QStringLiteral("cmp/1"));
  panel.runAction("message", "mc/1", "pause");  // one command at a time
  ASSERT_TRUE(waitFor("paused", [&] { return panel.busyCampaign().isEmpty(); }));
  EXPECT_EQ(panel.message(), QStringLiteral("app.supervisor_area.camp_done_pause"));
  EXPECT_FALSE(panel.messageIsError());
  // The result message can appear before the list has been read again, so the new status needs its
  // own wait. value(0) gives a default row, not an access out of range, if the list is empty.
  ASSERT_TRUE(waitFor("read again", [&] { return panel.heldRows().value(0).status == u"paused"; }));
  QStringList commands;
  for (const QString& line : requestLines())
    if (line.startsWith("POST")) commands.append(line);
  // One POST in the whole log shows that the second command was dropped and not queued for later.
  EXPECT_EQ(commands, QStringList{"POST /api/v1/campaigns/cmp%2F1/pause"});
  // A command the row does not offer is not sent.
  panel.runAction("message", "mc-2", "stop");
  // mc-2 is scheduled, a status that offers start but not stop.
  EXPECT_TRUE(panel.busyCampaign().isEmpty());

  // Each command here is one that its row offers; otherwise nothing would be sent and the wait
  // below would run out. A status of 0 marks the dropped connection, which has no HTTP status.
  struct Refusal {
    const char* mode;
    int status;
    const char* kind;
    const char* id;
    const char* action;
  } refusals[] = {{"fail", 409, "message", "mc/1", "pause"},
                  {"fail", 500, "voice", "cmp-3", "start"},
                  {"drop", 0, "message", "mc-2", "start"}};
  for (const Refusal& r : refusals) {
    // The :id and :command parts are placeholders, so one pattern covers whichever campaign and
    // command the row names.
    const QString path = QStringLiteral("/api/v1/%1/:id/:command")
                             .arg(QByteArray(r.kind) == "voice" ? "campaigns" : "message-campaigns");
    // a dropped write may be sent again by the client
    QJsonObject fault{{"method", "POST"}, {"path", path}, {"mode", r.mode}, {"count", r.status ? 1 : 5}};
    if (r.status) fault.insert("status", r.status);
    server.addFault(fault);
    panel.runAction(r.kind, r.id, r.action);
    // An error left by the previous refusal cannot end this wait early, because the campaign is
    // busy from the moment runAction returns until the new command has finished.
    ASSERT_TRUE(waitFor(r.id, [&] { return panel.busyCampaign().isEmpty() && panel.messageIsError(); })) << r.id;
    EXPECT_EQ(panel.message(), QStringLiteral("app.supervisor_area.camp_failed"));
    // Four dialer and two message campaigns: a refused command removes nothing from the list.
    EXPECT_EQ(panel.rowCount(), 6);
  }
}

TEST_F(CampaignsServer, OneBoardReadAtATimeWhileTheServerIsSlowOrHangs) {
  auto s = signedIn({"queues:read", "messaging:read"});
  // Slow: every campaign request takes 60 ms, longer than the 40 ms period.
  for (const char* path : {"/api/v1/campaigns", "/api/v1/campaigns/*", "/api/v1/message-campaigns"})
    server.addFault(QJsonObject{{"path", path}, {"mode", "delay"}, {"delay_ms", 60}, {"count", 1000}});
  s->panel.start();
  // A read makes four requests of 60 ms, at least 240 ms in all, so about six ticks fall within
  // one read. Asking for 8 ticks as well as 3 loads makes sure that ticks did arrive while a read
  // was running.
  ASSERT_TRUE(waitFor("three reads", [&] { return s->panel.loads() >= 3 && s->panel.ticks() >= 8; }));
  // The page size is not lowered here, so the dialer campaigns come in one page and a cycle has
  // four requests.
  const QStringList cycle{"GET /api/v1/campaigns?limit=200", "GET /api/v1/campaigns/cmp%2F1/live",
                          "GET /api/v1/campaigns/cmp-2/live", "GET /api/v1/message-campaigns?limit=200"};
  const QStringList lines = requestLines();
  // Whole reads one after the other, never two interleaved (the last may still be running).
  for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cycle[i % cycle.size()]) << i;
}

TEST_F(CampaignsServer, AHangingReadIsNotStartedAgainByTheTicks) {
  auto s = signedIn({"queues:read"});
  // The request is held without an answer, so the panel's first read stays open for the rest of
  // the test.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/campaigns"}, {"mode", "hang"}, {"count", 1}});
  s->panel.start();
  // Ticks go on while the read hangs, which proves that the timer is running and that the single
  // load below is a choice of the panel.
  ASSERT_TRUE(waitFor("several ticks", [&] { return s->panel.ticks() >= 6; }));
  // A load is counted when it begins, not when it ends: this one has brought no data yet. The
  // session's destructor ends the open request.
  EXPECT_EQ(s->panel.loads(), 1);
  EXPECT_EQ(requestLines().size(), 1);
  EXPECT_FALSE(s->panel.hasData());
}

}  // namespace
