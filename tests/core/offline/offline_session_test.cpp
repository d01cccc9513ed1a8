// The offline layer in the account's real client chain against the stand-in server: the server
// goes away mid-session, stored replies are served and writes queued; when it is back the
// queued writes reach it in order, also after a restart while it was away.
#include "app/chat/service/offline/chat_offline.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/session_store.h"
#include "app/core/http/api_client.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/cache_settings.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_cache.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/core/offline/outbox_status.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::platform::Response;
using tarn::test::runTask;
using tarn::test::waitUntil;
using tarn::types::NetState;
using namespace std::chrono_literals;

namespace {

// Chat's queued writes and kept lists, registered as the app does when chat starts.
[[maybe_unused]] const bool kChatOffline = (tarn::chat::registerChatOffline(), true);

class Calls : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<Response> me() {
    auto o = compose(QStringLiteral("GET"), ApiPath(QStringLiteral("me")));
    co_return co_await send(std::move(o));
  }
  QCoro::Task<Response> say(QString room, QString clientId, QString text) {
    auto o =
        compose(QStringLiteral("POST"), ApiPath(QStringLiteral("chat/rooms")).id(room).seg(QStringLiteral("messages")),
                {}, tarn::platform::RequestBody(QJsonObject{{"body", text}, {"client_id", clientId}}));
    co_return co_await send(std::move(o));
  }
};

class OfflineSession : public ::testing::Test {
 protected:
  void SetUp() override {
    services.setServerBaseUrl(server.baseUrl());
    services.setActiveAccountId(QStringLiteral("a1"));
    auto reply = runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    runTask(tarn::auth::SessionStore::save(services.accountStore(), reply.tokens));
    startApp();
    server.clearRequests();
  }
  void TearDown() override { tarn::test::settleWorkers(); }
  void startApp() {
    offline.reset();
    offline = std::make_shared<OfflineServices>(services, net, dir.path(), clock);
    services.setOfflineLayer(offline);
    services.bumpAccountEpoch();  // new clients with this layer, a new outbox
    runTask(offline->outbox()->loaded());
  }
  Calls& calls() {
    api.emplace(services.apiClient());
    return api->group<Calls>();
  }
  // Failed requests make the controller probe: one failure is checked again 2 s later, the
  // second means reconnecting.
  void goneAway() {
    server.setAvailable(false);
    ASSERT_TRUE(waitUntil([&] {
      clock.advance(2s);
      return net.state() != NetState::online;
    }));
  }
  void comeBack() {
    server.setAvailable(true);
    ASSERT_TRUE(waitUntil([&] {
      clock.advance(30s);
      return net.state() == NetState::online;
    }));
  }
  // A reply is stored in a step of its own, after it was handed on.
  ::testing::AssertionResult meIsKept() {
    return tarn::test::waitFor(QStringLiteral("the reply kept for offline reading"), [&] {
      for (const QString& key : offline->cacheIndex()->keys())
        if (key.endsWith(QStringLiteral("/api/v1/me?")) && runTask(offline->blobStore()->get(key))) return true;
      return false;
    });
  }
  QStringList sentBodies() {
    QStringList out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == "POST" && r["path"].toString().startsWith("/api/v1/chat/rooms/"))
        out.append(QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object()["body"].toString());
    }
    return out;
  }

  // What the room holds, oldest first.
  QStringList stored(const QString& encodedRoom) {
    QStringList out;
    const QJsonObject page =
        QJsonDocument::fromJson(
            server.plain("GET", "/api/v1/chat/rooms/" + encodedRoom + "/messages", {}, server.signIn()).body)
            .object();
    for (const QJsonValue& m : page["items"].toArray()) out.append(m["body"].toString());
    return out;
  }

  // Rooms "r1" and "r 1" of the demo user.
  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/core/offline/fixtures")}};
  QTemporaryDir dir;
  tarn::platform::FakeClock clock{QDateTime::currentDateTime()};
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  NetStateController net{[this] { return probeServer(server.baseUrl()); }, clock};
  std::shared_ptr<OfflineServices> offline;
  std::optional<ApiClient> api;
};

}  // namespace

TEST_F(OfflineSession, AwayMidSessionServesTheCacheQueuesWritesAndReplaysInOrder) {
  const Response online = runTask(calls().me());
  EXPECT_TRUE(online.headers.value(kSavedAtHeader).isEmpty());
  ASSERT_TRUE(meIsKept());

  server.setAvailable(false);
  const Response cached = runTask(calls().me());  // the failure falls back to the stored reply
  EXPECT_EQ(cached.data.toObject()["user_id"], online.data.toObject()["user_id"]);
  EXPECT_FALSE(cached.headers.value(kSavedAtHeader).isEmpty());
  goneAway();

  const int before = server.requests().size();
  for (const char* text : {"one", "two", "three"}) {
    const Response r = runTask(calls().say(QStringLiteral("r 1"), QStringLiteral("c-") + text, text));
    EXPECT_TRUE(r.data.toObject()["id"].toString().startsWith("pending:c-"));
  }
  EXPECT_EQ(offline->outbox()->entries().size(), 3);
  // Looked at while the server is still away: a probe started while it was away may reach it
  // as soon as it is back, before the controller's next turn.
  EXPECT_EQ(server.requests().size(), before);  // nothing reached the server meanwhile
  const int returns = net.returns();
  comeBack();
  EXPECT_EQ(net.returns(), returns + 1);
  ASSERT_TRUE(waitUntil([&] { return offline->outbox()->entries().isEmpty(); }));
  EXPECT_EQ(sentBodies(), (QStringList{"one", "two", "three"}));
  for (const QJsonValue& v : server.requests()) {
    const QJsonObject r = v.toObject();
    if (r["method"].toString() != "POST") continue;
    EXPECT_EQ(r["path"].toString(), "/api/v1/chat/rooms/r%201/messages");
    EXPECT_TRUE(r["headers"].toObject()["authorization"].toString().startsWith("Bearer "));
    EXPECT_TRUE(QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object().contains("written_at"));
  }
  EXPECT_EQ(stored(QStringLiteral("r%201")), (QStringList{"one", "two", "three"}));
}

TEST_F(OfflineSession, QueuedWritesSurviveARestartWhileAway) {
  (void)runTask(calls().me());
  ASSERT_TRUE(meIsKept());
  server.setAvailable(false);
  (void)runTask(calls().me());
  goneAway();
  for (const char* text : {"first", "second"})
    (void)runTask(calls().say(QStringLiteral("r1"), QStringLiteral("c-") + text, text));
  runTask(offline->outbox()->saved());

  startApp();  // a new run of the app, still away
  EXPECT_EQ(offline->outbox()->entries().size(), 2);
  (void)runTask(calls().say(QStringLiteral("r1"), QStringLiteral("c-third"), QStringLiteral("third")));
  comeBack();
  ASSERT_TRUE(waitUntil([&] { return offline->outbox()->entries().isEmpty(); }));
  EXPECT_EQ(sentBodies(), (QStringList{"first", "second", "third"}));
  EXPECT_EQ(stored(QStringLiteral("r1")), (QStringList{"first", "second", "third"}));
}

TEST_F(OfflineSession, TheStatusCountsWhatWaitsAndFailedAndRetries) {
  (void)runTask(calls().me());
  ASSERT_TRUE(meIsKept());
  server.setAvailable(false);
  (void)runTask(calls().me());
  goneAway();
  OutboxStatus status(*offline);
  int changes = 0;
  QObject::connect(&status, &OutboxStatus::changed, [&] { ++changes; });
  (void)runTask(calls().say(QStringLiteral("r1"), QStringLiteral("c-a"), QStringLiteral("a")));
  (void)runTask(calls().say(QStringLiteral("r1"), QStringLiteral("c-b"), QStringLiteral("b")));
  EXPECT_EQ(status.waiting(), 2);
  EXPECT_EQ(status.failed(), 0);
  EXPECT_EQ(status.statusOf("pending:c-a"), OutboxLineState{false});
  EXPECT_FALSE(status.statusOf("pending:nobody"));

  // The server refuses the first one for good.
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/chat/rooms/r1/messages"}, {"mode", "fail"}, {"status", 422}, {"count", 1}});
  comeBack();
  ASSERT_TRUE(waitUntil([&] { return status.waiting() == 0; }));
  EXPECT_EQ(status.failed(), 1);
  EXPECT_TRUE(status.isFailed("pending:c-a"));
  EXPECT_GE(changes, 3);

  status.retryFailed();
  ASSERT_TRUE(waitUntil([&] { return status.failed() == 0 && status.waiting() == 0; }));
  EXPECT_EQ(sentBodies(), (QStringList{"a", "b", "a"}));
  // The refused one was stored only when it was sent again.
  EXPECT_EQ(stored(QStringLiteral("r1")), (QStringList{"b", "a"}));
}

// The server stored a write but its answer was lost on the way: the write goes again under its
// client id and the server knows it, so the room holds it once.
TEST_F(OfflineSession, AWriteWhoseAnswerWasLostIsKeptOnceWhenItGoesAgain) {
  (void)runTask(calls().me());
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/chat/rooms/r1/messages"}, {"mode", "drop_after"}, {"count", 1}});
  (void)runTask(calls().say(QStringLiteral("r1"), QStringLiteral("c-lost"), QStringLiteral("lost")));
  comeBack();
  ASSERT_TRUE(waitUntil([&] { return offline->outbox()->entries().isEmpty(); }));
  EXPECT_EQ(sentBodies(), (QStringList{"lost", "lost"}));
  EXPECT_EQ(server.state().value("chat.repeats").toInt(), 1);
  EXPECT_EQ(stored(QStringLiteral("r1")), QStringList{"lost"});
}

TEST_F(OfflineSession, TheStoragePageClearsTheKeptRepliesButNotTheQueuedWrites) {
  runTask(calls().me());
  ASSERT_TRUE(waitUntil([&] { return offline->cacheIndex()->keys().size() == 1; }));
  const QString key = *offline->cacheIndex()->keys().begin();
  ASSERT_TRUE(waitUntil([&] { return offline->blobStore()->storedBytes(key) > 0; }));
  runTask(offline->blobStore()->put(QStringLiteral("chat-drafts"),
                                    BlobEntry::ofJson(QJsonObject{{"r 1", "half a"}}, clock.now())));
  server.setAvailable(false);
  (void)runTask(calls().me());  // served from the kept reply; the failure starts the checks
  goneAway();
  runTask(calls().say(QStringLiteral("r 1"), QStringLiteral("c-one"), QStringLiteral("one")));
  ASSERT_EQ(offline->outbox()->entries().size(), 1);

  // A restart: the page counts the replies kept by the earlier run.
  startApp();
  CacheSettingsState page;
  ASSERT_TRUE(waitUntil([&] {
    page.refresh();
    return page.bytes() >= *offline->blobStore()->storedBytes(key) && page.bytes() > 0;
  }));
  const qint64 held = page.bytes();
  page.clear();
  ASSERT_TRUE(waitUntil([&] { return page.cleared(); }));
  EXPECT_FALSE(page.clearing());
  EXPECT_EQ(page.freed(), held);
  EXPECT_EQ(offline->blobStore()->storedBytes(key), 0);
  EXPECT_TRUE(runTask(offline->blobStore()->get(QStringLiteral("chat-drafts"))));

  // What waits is still sent when the server is back, and the cleared reply is not served.
  EXPECT_EQ(offline->outbox()->entries().size(), 1);
  EXPECT_THROW(runTask(calls().me()), std::exception);
  comeBack();
  ASSERT_TRUE(waitUntil([&] { return offline->outbox()->entries().isEmpty(); }));
  EXPECT_EQ(sentBodies(), QStringList{"one"});
}
