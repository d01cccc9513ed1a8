// Live location shares against the stand-in server: a share starts with the computer's position
// (the NMEA plugin over a log of a walk), sends the walk's later positions, is mirrored in the
// account's store and ends on the server when stopped; the refusals send nothing more; a share
// that ended elsewhere or expired is forgotten here. Switching to another signed-in account, or
// signing out, ends the account's shares on the server first, with its own token.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/service/chat_collab_api.h"
#include "app/chat/service/live_location.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/position/location_service.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/chat/service/chat_session_support.h"
#include "tests/support/memory_blobs.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::chat::test::ChatSession;
using tarn::chat::test::loggedRequests;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kRoom = QStringLiteral("room-ops");

platform::PositionSourceChoice walk() {
  return {QStringLiteral("nmea"),
          {{QStringLiteral("nmea.source"), QStringLiteral(TARN_TEST_DATA_DIR "/position/walk.nmea")}}};
}

class LiveLocationOnServer : public ::testing::Test {
 protected:
  void SetUp() override { session = std::make_unique<ChatSession>(server, QStringLiteral("a1")); }
  std::unique_ptr<LiveLocationController> controller(platform::PositionSourceChoice source = walk(),
                                                     std::function<QDateTime()> now = {},
                                                     platform::TimerService* timers = nullptr) {
    LiveLocationController::Deps deps;
    deps.api = session->api;
    std::shared_ptr<core::BlobStore> store = blobs;
    deps.store = [store] { return store; };
    deps.source = std::move(source);
    deps.updateEvery = std::chrono::milliseconds(100);
    deps.now = std::move(now);
    deps.timers = timers;
    return std::make_unique<LiveLocationController>(std::move(deps));
  }
  int positionsTaken() { return server.state().value("chat.live_location.positions").toInt(); }
  int posts(const QString& path) {
    int n = 0;
    for (const QJsonObject& r : loggedRequests(server, QStringLiteral("POST")))
      if (r.value("path").toString().startsWith(path)) ++n;
    return n;
  }
  QJsonObject stored() {
    const auto it = blobs->entries.constFind(QString::fromLatin1(kLiveSharesBlobKey));
    return it == blobs->entries.constEnd() ? QJsonObject() : QJsonDocument::fromJson(it->bytes).object();
  }

  tarn::test::DevServerProcess server;
  std::unique_ptr<ChatSession> session;
  std::shared_ptr<tarn::test::MemoryBlobs> blobs = std::make_shared<tarn::test::MemoryBlobs>();
};

TEST_F(LiveLocationOnServer, AShareSendsTheWalkAndEndsOnTheServerWhenStopped) {
  auto live = controller();
  const ChatMessage message = runTask(live->start(kRoom, 900), std::chrono::seconds(30));
  ASSERT_TRUE(message.liveLocation.has_value());
  const LiveLocationShare share = *message.liveLocation;
  EXPECT_TRUE(share.isActive());
  EXPECT_NEAR(share.lat.value_or(0), 47.3769, 0.0002);
  EXPECT_NEAR(share.lon.value_or(0), 8.5417, 0.0002);
  EXPECT_EQ(share.userId, QStringLiteral("u-demo"));
  EXPECT_TRUE(live->runs(share.sessionId));
  EXPECT_TRUE(live->watching());

  // The running share in the account's store.
  ASSERT_TRUE(waitUntil([&] { return !stored().isEmpty(); }));
  const QJsonArray shares = stored().value("shares").toArray();
  ASSERT_EQ(shares.size(), 1);
  EXPECT_EQ(shares.at(0)["session_id"].toString(), share.sessionId);
  EXPECT_EQ(shares.at(0)["room_id"].toString(), kRoom);
  EXPECT_EQ(shares.at(0)["message_id"].toString(), message.id);
  EXPECT_EQ(shares.at(0)["expires_at_ms"].toInteger(), share.expiresAt.micros() / 1000);

  // The walk goes north: later positions reach the server.
  ASSERT_TRUE(waitUntil([&] { return positionsTaken() >= 2; }, std::chrono::seconds(30)));

  const std::optional<LiveLocationShare> ended = runTask(live->stop(share.sessionId));
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->state, QStringLiteral("stopped"));
  EXPECT_TRUE(ended->endedAt.has_value());
  EXPECT_GT(ended->lat.value_or(0), share.lat.value_or(0));
  EXPECT_FALSE(live->runs(share.sessionId));
  EXPECT_FALSE(live->watching());
  // The last share gone: the key is deleted, not written empty.
  ASSERT_TRUE(waitUntil([&] { return !blobs->entries.contains(QString::fromLatin1(kLiveSharesBlobKey)); }));
  const int after = positionsTaken();
  const int started = posts(QStringLiteral("/api/v1/chat/rooms/room-ops/live-location"));
  EXPECT_EQ(started, 1);
  // A stop the server refuses (the share is not there) still ends it here and gives none.
  EXPECT_FALSE(runTask(live->stop(QStringLiteral("live-unknown"))).has_value());
  EXPECT_EQ(positionsTaken(), after);
}

TEST_F(LiveLocationOnServer, RefusedStartsLeaveNothingRunning) {
  const struct {
    const char* what;
    platform::PositionSourceChoice source;
    QJsonObject state;
    bool locationFails;
  } cases[] = {
      {"no position source", {QStringLiteral("no-such-plugin"), {}}, {}, true},
      {"live location off on the server", walk(), {{"chat.live_location", false}}, false},
  };
  for (const auto& t : cases) {
    server.setState(t.state);
    auto live = controller(t.source);
    const int before = posts(QStringLiteral("/api/v1/chat/rooms/room-ops/live-location"));
    try {
      runTask(live->start(kRoom, 900), std::chrono::seconds(30));
      ADD_FAILURE() << t.what << ": started";
    } catch (const platform::LocationFailure& e) {
      EXPECT_TRUE(t.locationFails) << t.what;
      EXPECT_EQ(e.problem, platform::LocationProblem::unavailable) << t.what;
    } catch (const ChatError& e) {
      EXPECT_FALSE(t.locationFails) << t.what;
      EXPECT_EQ(e.kind, ChatErrorKind::forbidden) << t.what;
    }
    // Without a position nothing reaches the server.
    EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/rooms/room-ops/live-location")), before + (t.locationFails ? 0 : 1))
        << t.what;
    EXPECT_TRUE(live->shares().isEmpty()) << t.what;
    EXPECT_FALSE(live->watching()) << t.what;
    EXPECT_TRUE(stored().isEmpty()) << t.what;
    server.setState({{"chat.live_location", true}});
  }
}

TEST_F(LiveLocationOnServer, AShareThatEndedElsewhereOrExpiredIsForgotten) {
  auto live = controller();
  const ChatMessage first = runTask(live->start(kRoom, 900), std::chrono::seconds(30));
  const QString id = first.liveLocation->sessionId;
  // Ended by another device of the user: the next position is refused and the share let go.
  runTask(session->api->group<ChatCollabApi>().stopLiveLocation(id));
  ASSERT_TRUE(waitUntil([&] { return !live->runs(id); }, std::chrono::seconds(30)));
  EXPECT_FALSE(live->watching());

  // A clock past the expiry: the share is let go at once.
  auto late = controller(walk(), [] { return QDateTime::currentDateTimeUtc().addSecs(3600); });
  const ChatMessage second = runTask(late->start(kRoom, 900), std::chrono::seconds(30));
  ASSERT_TRUE(waitUntil([&] { return late->shares().isEmpty(); }));
  EXPECT_FALSE(late->watching());
  EXPECT_FALSE(second.liveLocation->sessionId.isEmpty());
}

// The share's end and the pacing of its positions run on the timer service: a fake clock
// decides when the share is over here.
TEST_F(LiveLocationOnServer, AShareIsLetGoHereWhenItsTimeIsUp) {
  platform::FakeClock clock(QDateTime::currentDateTime());
  auto live = controller(
      walk(), [&] { return clock.now().toUTC(); }, &clock);
  const ChatMessage message = runTask(live->start(kRoom, 900), std::chrono::seconds(30));
  const QString id = message.liveLocation->sessionId;
  ASSERT_TRUE(live->runs(id));
  clock.advance(std::chrono::seconds(890));
  EXPECT_TRUE(live->runs(id));
  clock.advance(std::chrono::seconds(30));
  EXPECT_FALSE(live->runs(id));
  EXPECT_FALSE(live->watching());
}

class LiveLocationWithTwoAccounts : public ::testing::Test {
 protected:
  // The background sign-outs still under way end with the fixture.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  void SetUp() override {
    runTask(controller.signInWithPassword(server.baseUrl(), QStringLiteral("kim@example.com"), QStringLiteral("kim")));
    ASSERT_TRUE(runTask(controller.startAddAccount()));
    runTask(
        controller.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_EQ(services.activeAccountId(), QStringLiteral("a2"));
    keep = container.listen(liveLocationProvider, [](const std::shared_ptr<LiveLocationController>&) {});
    stopLiveSharesWithTheAccount(controller, [this] { return container.read(liveLocationProvider); });
  }
  // The share's start and its DELETE, each with the token it was sent with.
  QString bearerOf(const QString& method, const QString& path) {
    for (const QJsonObject& r : loggedRequests(server, method))
      if (r.value("path").toString() == path) return r.value("headers").toObject().value("authorization").toString();
    return {};
  }
  QString startShare() {
    const ChatMessage m = runTask(container.read(liveLocationProvider)->start(kRoom, 900), std::chrono::seconds(30));
    return m.liveLocation ? m.liveLocation->sessionId : QString();
  }

  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/core/realtime/fixtures")}};
  core::SecureStore store{std::make_shared<core::MemoryKeyStore>()};
  core::AccountServices services{store};
  auth::AuthController controller{services};
  platform::ProviderContainer container{{
      core::accountServicesProvider.overrideWithValue(&services),
      auth::authControllerProvider.overrideWithValue(&controller),
      core::positionSourceProvider.overrideWithValue(walk()),
      liveLocationUpdateEveryProvider.overrideWithValue(std::chrono::milliseconds(100)),
  }};
  platform::Subscription keep;
};

TEST_F(LiveLocationWithTwoAccounts, ASwitchOrASignOutEndsTheSharesOnTheServerFirst) {
  const QString first = startShare();
  ASSERT_FALSE(first.isEmpty());
  const QString demo = bearerOf(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms/room-ops/live-location"));
  ASSERT_FALSE(demo.isEmpty());
  runTask(controller.switchAccount(QStringLiteral("a1")));
  EXPECT_EQ(bearerOf(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat/live-location/") + first), demo)
      << "the share was not ended with its account's token";
  EXPECT_TRUE(container.read(liveLocationProvider)->shares().isEmpty()) << "kim's controller runs none";

  // Back to demo, a share, then a sign-out: it is ended before the tokens go.
  runTask(controller.switchAccount(QStringLiteral("a2")));
  const QString second = startShare();
  ASSERT_FALSE(second.isEmpty());
  runTask(controller.removeAccount(QStringLiteral("a2")));
  EXPECT_EQ(bearerOf(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat/live-location/") + second).isEmpty(),
            false);
}

}  // namespace
