// The permission state: how grants become scopes, and its holder following the sign-in, the
// "config" stream and the order in which loads answer.
#include "app/core/state/permission_state.h"
#include "app/core/realtime/event_hub.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/promise.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::types;
using platform::Millis;
using test::waitUntil;

namespace {

core::MeProfile profileWith(const char* grants) {
  const QByteArray json = QByteArray(R"({"scope":"user","subject":"s","user_id":"u","permissions":)") + grants + "}";
  return core::MeProfile::fromJson(QJsonDocument::fromJson(json).object());
}

TEST(PermissionState, GrantsBecomeScopes) {
  struct Case {
    const char* grants;
    const char* key;
    bool has;
    bool companyWide;
    bool system;
  } cases[] = {
      {R"([{"key":"users:read","reach":"company"},{"key":"users:read","reach":"departments","department_ids":["d1"]}])",
       "users:read", true, false, false},
      {R"([{"key":"users:read","reach":"departments","department_ids":["d1"]},{"key":"users:read","reach":"company"}])",
       "users:read", true, true, false},
      {R"([{"key":"team:status","reach":"departments"}])", "team:status", true, false, false},
      {R"([{"key":"system.settings:read","reach":"system"}])", "system.settings:read", false, false, true},
      {R"([{"key":"audit:read","reach":"galaxy"}])", "audit:read", false, false, false},
      {R"([{"key":"calls:control","reach":"system"},{"key":"calls:control","reach":"company"}])", "calls:control", true,
       true, true},
  };
  for (const Case& c : cases) {
    const PermissionState s = buildPermissionState(profileWith(c.grants));
    const QString key = QString::fromUtf8(c.key);
    EXPECT_EQ(s.has(key), c.has) << c.grants;
    EXPECT_EQ(s.hasCompanyWide(key), c.companyWide) << c.grants;
    EXPECT_EQ(s.systemScopes.contains(key), c.system) << c.grants;
  }
  EXPECT_TRUE(buildPermissionState(profileWith(R"([{"key":"x","reach":"galaxy"}])")).isEmpty());
  const PermissionState narrowed =
      buildPermissionState(profileWith(R"([{"key":"team:status","reach":"departments"}])"));
  EXPECT_EQ(narrowed.scopes.at(QStringLiteral("team:status")), QSet<QString>());
}

TEST(PermissionState, EqualityIgnoresOrder) {
  const PermissionState a = buildPermissionState(profileWith(
      R"([{"key":"a:read","reach":"departments","department_ids":["d1","d2"]},{"key":"b:read","reach":"company"},{"key":"s.x:read","reach":"system"}])"));
  const PermissionState b = buildPermissionState(profileWith(
      R"([{"key":"s.x:read","reach":"system"},{"key":"b:read","reach":"company"},{"key":"a:read","reach":"departments","department_ids":["d2","d1"]}])"));
  EXPECT_EQ(a, b);
  const PermissionState c = buildPermissionState(profileWith(
      R"([{"key":"a:read","reach":"departments","department_ids":["d1"]},{"key":"b:read","reach":"company"},{"key":"s.x:read","reach":"system"}])"));
  EXPECT_NE(a, c);
  const PermissionState d = buildPermissionState(profileWith(
      R"([{"key":"a:read","reach":"company"},{"key":"b:read","reach":"company"},{"key":"s.x:read","reach":"system"}])"));
  EXPECT_NE(a, d);
  EXPECT_TRUE(a.toString().contains(QStringLiteral("a:read[d1,d2]")));
}

// Loads that answer when the test says so.
struct ScriptedApi : PermissionsApi {
  ScriptedApi() : PermissionsApi(nullptr) {}
  QList<platform::Promise<PermissionState>> pending;
  QCoro::Task<PermissionState> load(platform::CancelToken) override {
    platform::Promise<PermissionState> p;
    pending.append(p);
    co_return co_await p;
  }
};

PermissionState only(const QString& key) {
  PermissionState s;
  s.scopes[key] = std::nullopt;
  return s;
}

class PermissionsHolderTest : public ::testing::Test {
 protected:
  PermissionState current() { return session.container->read(permissionsProvider); }
  test::SignedInSession session;
  platform::Subscription watching =
      session.container->listen(permissionsProvider, [this](const PermissionState& s) { seen.append(s); });
  QList<PermissionState> seen;
};

TEST_F(PermissionsHolderTest, FollowsTheSignInTheStreamAndPermissionEvents) {
  const auto reads = [&] { return session.server.state().value(QStringLiteral("auth.me_count")).toInt(); };
  EXPECT_TRUE(current().isEmpty());
  tarn::test::drainEvents();
  EXPECT_TRUE(session.sockets().isEmpty());  // signed out: no stream
  const int readsBefore = reads();

  session.signIn();
  ASSERT_TRUE(waitUntil([&] { return current().has(QStringLiteral("users:read")); }));
  EXPECT_TRUE(current().hasCompanyWide(QStringLiteral("users:read")));
  EXPECT_FALSE(current().hasCompanyWide(QStringLiteral("team:status")));
  ASSERT_TRUE(waitUntil([&] { return session.sockets().size() == 1; }));
  EXPECT_EQ(session.sockets()[0].toObject().value(QStringLiteral("topics")).toArray(), QJsonArray{"config"});

  // Count from a quiet point: the sign-in's two reads of the profile (the holder's first load and
  // the one the stream's connection asks for) have both reached the server, so only a later read
  // can bring the grants changed below (on a busy machine the second read may come late).
  ASSERT_TRUE(waitUntil([&] { return session.sockets()[0].toObject().value("topics").toArray().size() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return reads() >= readsBefore + 2; }));
  tarn::test::drainEvents();
  const int meBefore = reads();
  // The server changes the grants and says so.
  session.setProfile(
      QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "audit:read"}, {"reach", "company"}}}}});
  session.publish(QStringLiteral("config.changed"), QJsonObject{{"entity", "user_status_state"}});
  session.publish(QStringLiteral("config.changed"), QJsonObject{{"entity", "user_permissions"}});
  ASSERT_TRUE(waitUntil([&] { return current().has(QStringLiteral("audit:read")); }));
  EXPECT_FALSE(current().has(QStringLiteral("users:read")));
  // Only the permissions event loaded again.
  tarn::test::drainEvents();
  EXPECT_EQ(reads(), meBefore + 1);

  // A reconnection loads again: the grants changed while the stream was down.
  session.setProfile(
      QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "trunks:read"}, {"reach", "company"}}}}});
  session.fault(QStringLiteral("drop"));
  ASSERT_TRUE(waitUntil([&] { return session.clock.nextDue() == Millis(1000); }));
  session.clock.advance(Millis(1000));
  ASSERT_TRUE(waitUntil([&] { return current().has(QStringLiteral("trunks:read")); }));

  // Signed out: empty at once, the stream closed.
  session.signOut();
  EXPECT_TRUE(current().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return session.sockets().isEmpty(); }));
}

class ScriptedPermissionsTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
  // A hub that never connects: the loads come only from build and refresh().
  std::shared_ptr<core::EventHub> quietHub = std::make_shared<core::EventHub>(
      core::EventHubSettings{[] { return QString(); }, {}, {}, Millis(1000), Millis(30000), {}, nullptr});
  test::SignedInSession session{
      {permissionsApiProvider.overrideWithValue(api), core::eventHubProvider.overrideWithValue(quietHub)}};
  platform::Subscription watching = session.container->listen(permissionsProvider, [](const PermissionState&) {});
  PermissionState current() { return session.container->read(permissionsProvider); }
};

TEST_F(ScriptedPermissionsTest, OnlyTheNewestLoadIsApplied) {
  session.signIn();
  ASSERT_TRUE(waitUntil([&] { return api->pending.size() == 1; }));  // the build's load
  api->pending[0].resolve(only(QStringLiteral("first")));
  EXPECT_TRUE(current().has(QStringLiteral("first")));

  auto& notifier = session.container->readNotifier(permissionsProvider);
  platform::detach(notifier.refresh());  // A
  platform::detach(notifier.refresh());  // B
  ASSERT_EQ(api->pending.size(), 3);
  api->pending[2].resolve(only(QStringLiteral("b")));
  api->pending[1].resolve(only(QStringLiteral("a")));
  EXPECT_TRUE(current().has(QStringLiteral("b")));
  EXPECT_FALSE(current().has(QStringLiteral("a")));

  // A failed load keeps the state.
  platform::detach(notifier.refresh());
  api->pending[3].reject(std::make_exception_ptr(std::runtime_error("offline")));
  EXPECT_TRUE(current().has(QStringLiteral("b")));
}

TEST_F(ScriptedPermissionsTest, ALoadAnsweringAfterSignOutIsDropped) {
  session.signIn();
  ASSERT_TRUE(waitUntil([&] { return api->pending.size() == 1; }));
  session.signOut();
  EXPECT_TRUE(current().isEmpty());
  api->pending[0].resolve(only(QStringLiteral("stale")));
  EXPECT_TRUE(current().isEmpty());
  // Signed in again: a new load, and the old account's late answer is still dropped.
  session.signIn();
  ASSERT_TRUE(waitUntil([&] { return api->pending.size() == 2; }));
  api->pending[1].resolve(only(QStringLiteral("fresh")));
  EXPECT_TRUE(current().has(QStringLiteral("fresh")));
}

TEST_F(ScriptedPermissionsTest, AnEqualReplyWakesNobody) {
  QList<PermissionState> seen;
  platform::Subscription s =
      session.container->listen(permissionsProvider, [&](const PermissionState& v) { seen.append(v); });
  session.signIn();
  ASSERT_TRUE(waitUntil([&] { return api->pending.size() == 1; }));
  api->pending[0].resolve(only(QStringLiteral("x")));
  const qsizetype after = seen.size();
  platform::detach(session.container->readNotifier(permissionsProvider).refresh());
  api->pending[1].resolve(only(QStringLiteral("x")));
  EXPECT_EQ(seen.size(), after);
}

}  // namespace
