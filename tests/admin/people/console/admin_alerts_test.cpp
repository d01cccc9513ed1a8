// The alerts of the console against the stand-in server: the merged feed asks for rule alerts
// only with "system.settings:read"; the badge counts firing rule alerts, at most 50, 0 on a
// failure and without the alerts tab (then nothing is asked); a switch made offline fails with
// the offline text and is not replayed later; a 403 changes nothing.
#include "app/admin/people/alerts/admin_alerts.h"
#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/people/console/admin_gate.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace tarn;
using namespace tarn::admin;
using namespace tarn::core;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

QJsonObject grant(const char* key, const char* reach = "company") { return {{"key", key}, {"reach", reach}}; }

QJsonObject firing(int i) {
  return {{"id", QStringLiteral("sa-%1").arg(i)},
          {"rule", "disk_low"},
          {"severity", "warning"},
          {"state", "firing"},
          {"first_fired_at", "2026-12-28T09:00:00Z"},
          {"last_seen_at", "2026-12-28T09:00:00Z"},
          {"subject", "pbx"},
          {"summary", "s"},
          {"detail", ""},
          {"message_key", "k"},
          {"message_args", QJsonObject()}};
}

class AdminAlertsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grants({grant("trunks:read"), grant("system.settings:read", "system")});
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(auth::hasUserSession(controller->state()));
  }
  void grants(const QJsonArray& permissions) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  AdminRepository repo() { return AdminRepository(container.read(apiClientProvider)); }
  int requestsTo(const QString& path) {
    int n = 0;
    for (const QJsonValue& r : server.requests()) n += r["path"].toString() == path;
    return n;
  }
  // Whether the badge, once the grants set on the server have been read again, comes to
  // `expected` (and `extra` holds, when given).
  bool badgeBecomes(int expected, const std::function<bool()>& extra = {}) {
    platform::Subscription keep = container.listen(firingAlertsCountProvider, [](const platform::AsyncValue<int>&) {});
    container.invalidate(types::permissionsProvider);
    return waitUntil([&] {
      if (container.read(types::permissionsProvider).isEmpty()) return false;
      const platform::AsyncValue<int> v = container.read(firingAlertsCountProvider);
      return v.isData() && v.value() == expected && (!extra || extra());
    });
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get())}};
  const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-28T12:00:00Z"), Qt::ISODate);
};

}  // namespace

TEST_F(AdminAlertsTest, RuleAlertsAreAskedForOnlyWithTheSystemScope) {
  server.clearRequests();
  const QList<AlertFeedEntry> appOnly = runTask(repo().fetchSystemAlerts(false, std::nullopt, now));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/system/alerts")), 0);
  EXPECT_EQ(appOnly.size(), 2);
  const QList<AlertFeedEntry> merged = runTask(repo().fetchSystemAlerts(true, QStringLiteral("de-CH"), now));
  QStringList ids;
  for (const AlertFeedEntry& e : merged) ids.append(e.id);
  // The stand-in lists only firing ones: sa-4 has resolved.
  EXPECT_EQ(ids, QStringList({"sa-1", "aa-1", "sa-2", "aa-2", "sa-3"}));
  bool localeSent = false;
  for (const QJsonValue& r : server.requests())
    if (r["path"].toString() == u"/api/v1/system/alerts")
      localeSent = r["query"].toString().contains(QLatin1String("locale=de-CH"));
  EXPECT_TRUE(localeSent);
}

TEST_F(AdminAlertsTest, TheBadgeCountsFiringRuleAlertsOnly) {
  EXPECT_TRUE(badgeBecomes(3));
  QJsonArray many;
  for (int i = 0; i < 60; ++i) many.append(firing(i));
  server.setState(QJsonObject{{"admin.system_alerts", many}});
  EXPECT_TRUE(badgeBecomes(50));
  // A failed feed: no badge (the refused request was made).
  server.clearRequests();
  server.addFault(QJsonObject{{"path", "/api/v1/app-alerts"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  EXPECT_TRUE(badgeBecomes(0, [&] { return requestsTo(QStringLiteral("/api/v1/app-alerts")) == 1; }));
  // Without the system scope only app alerts could be read: nothing counts, nothing is asked.
  grants({grant("trunks:read")});
  server.clearRequests();
  EXPECT_TRUE(badgeBecomes(0));
  // A request to the stand-in after the badge's step: an ask of the feed would have come first.
  const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
  runTask(api->httpClient()->request(QStringLiteral("GET"), api->baseUrl() + QStringLiteral("/api/v1/version")));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/app-alerts")), 0);
  // Trunks for one department only: no alerts tab at all.
  grants({QJsonObject{{"key", "trunks:read"}, {"reach", "departments"}, {"department_ids", QJsonArray{"d"}}}});
  EXPECT_TRUE(badgeBecomes(0));
}

TEST_F(AdminAlertsTest, ASwitchOfflineOrRefusedChangesNothing) {
  server.setAvailable(false);
  try {
    runTask(repo().setAlertKind(QStringLiteral("disk_low"), false));
    ADD_FAILURE() << "an offline switch succeeded";
  } catch (const ApiError& e) {
    EXPECT_EQ(adminErrorKey(e), "app.admin.err_offline");
  }
  server.setAvailable(true);
  // A replay would go out as soon as the server is back, before this read's answer.
  EXPECT_TRUE(runTask(repo().fetchAlertKinds()).contains(AlertKindToggle{true, "disk_low"}));
  EXPECT_EQ(server.state().value("admin.alert_kinds_put_count").toInt(), 0);  // never replayed

  grants({grant("users:read")});
  try {
    runTask(repo().setAlertKind(QStringLiteral("disk_low"), false));
    ADD_FAILURE() << "a refused switch succeeded";
  } catch (const ApiError& e) {
    EXPECT_EQ(e.status, 403);
    EXPECT_EQ(adminErrorKey(e), "app.admin.err_forbidden");
  }
  grants({grant("trunks:read")});
  EXPECT_TRUE(runTask(repo().fetchAlertKinds()).contains(AlertKindToggle{true, "disk_low"}));
}

// A config frame that does not parse is dropped; the stream stays and the next grant change
// still reaches the permissions.
TEST_F(AdminAlertsTest, AMalformedConfigFrameIsDroppedAndTheNextChangeStillCounts) {
  platform::Subscription keep = container.listen(types::permissionsProvider, [](const types::PermissionState&) {});
  ASSERT_TRUE(waitUntil([&] { return container.read(types::permissionsProvider).has(QStringLiteral("trunks:read")); }));
  // The server has the stream's subscription to "config" (it handles requests in order).
  ASSERT_TRUE(waitUntil([&] {
    for (const QJsonValue& f : server.frames(QStringLiteral("/api/v1/events")))
      if (f["text"].toString().contains(QLatin1String("subscribe")) &&
          f["text"].toString().contains(QLatin1String("config")))
        return true;
    return false;
  }));
  server.control("POST", QStringLiteral("events/fault"), QJsonObject{{"mode", "invalid_json"}});
  server.control("POST", QStringLiteral("admin/grants"),
                 QJsonObject{{"user", "u-demo"}, {"permissions", QJsonArray{grant("audit:read")}}});
  EXPECT_TRUE(waitUntil([&] { return container.read(types::permissionsProvider).has(QStringLiteral("audit:read")); }));
  EXPECT_FALSE(container.read(types::permissionsProvider).has(QStringLiteral("trunks:read")));
}

// The page's state: an error shows only while nothing was loaded; a failed reload keeps the
// feed; two kinds switched together with one save refused put back that kind only, with a toast.
TEST_F(AdminAlertsTest, ThePageKeepsWhatItHadAndRollsBackOneKind) {
  AdminAlertsState page;
  page.setContainer(&container);
  QStringList toasts;
  QObject::connect(&page, &AdminAlertsState::toast, [&](const QString& key) { toasts.append(key); });
  // The page loads again when its scopes change; they are settled first, so that the one load
  // the fault refuses is the page's only one.
  platform::Subscription scopes =
      container.listen(effectiveSystemScopesProvider, [](const platform::AsyncValue<QSet<QString>>&) {});
  ASSERT_TRUE(waitUntil([&] {
    const platform::AsyncValue<QSet<QString>> v = container.read(effectiveSystemScopesProvider);
    return v.isData() && v.value().contains(QStringLiteral("system.settings:read"));
  }));
  server.addFault(QJsonObject{{"path", "/api/v1/app-alerts"}, {"mode", "fail"}, {"status", 503}, {"count", 1}});
  page.start();
  ASSERT_TRUE(waitUntil([&] { return page.feedPhase() == "error" && page.kindsPhase() == "list"; }));
  EXPECT_EQ(page.feedErrorKey(), "app.admin.err_generic");
  runTask(page.reloadTask());
  EXPECT_EQ(page.feedPhase(), "list");
  const int rows = page.feedRows().rowCount();
  EXPECT_GT(rows, 0);
  server.setAvailable(false);
  runTask(page.reloadTask());
  EXPECT_EQ(page.feedPhase(), "list");
  EXPECT_EQ(page.feedRows().rowCount(), rows);
  server.setAvailable(true);

  server.setState(QJsonObject{{"admin.alert_kinds_refused", QJsonArray{"disk_low"}}});
  QCoro::Task<void> trunk = page.toggleTask(QStringLiteral("trunk_down"), false);
  QCoro::Task<void> disk = page.toggleTask(QStringLiteral("disk_low"), false);
  runTask(std::move(trunk));
  runTask(std::move(disk));
  ASSERT_TRUE(page.toggles().has_value());
  EXPECT_TRUE(page.toggles()->contains(AlertKindToggle{false, "trunk_down"}));
  EXPECT_TRUE(page.toggles()->contains(AlertKindToggle{true, "disk_low"}));
  EXPECT_EQ(toasts, QStringList{"app.admin.err_generic"});
  EXPECT_TRUE(runTask(repo().fetchAlertKinds()).contains(AlertKindToggle{false, "trunk_down"}));
}
