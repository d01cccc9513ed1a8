// The supervisor's alerts panel: the kinds' text keys and the time text (raw when it is not a
// date-time), and against the stand-in server the badge equal to the last 24 hours, a count with
// no items, a failed refresh (500, drop) keeping the list, and a list from the offline cache
// marked as one.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/contactcentre/supervisor/alerts_panel.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/app_alerts.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/offline_layer.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::contactcentre;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitFor;

namespace {

// Tests the alerts panel at two levels. The first test calls the two text functions directly, with
// no server. The others sign in to a local server process and drive the panel with a 40 ms refresh
// period. There a test sets the server's state and faults, calls start() itself, waits for a
// condition and then compares the list, the panel's count and the badge read from the shared
// container.
TEST(SupervisorAlerts, KindsAndTimes) {
  const std::pair<const char*, const char*> kinds[] = {{"trunk_down", "alert_trunk_down"},
                                                       {"campaign_finished", "alert_campaign_finished"},
                                                       {"campaign_stopped", "alert_campaign_stopped"},
                                                       {"ai_answer_rate_low", "alert_ai_answer_rate_low"},
                                                       {"trigger_fired", "alert_trigger_fired"},
                                                       {"quality_compliance", "alert_quality_compliance"},
                                                       {"Trunk_down", "alert_other"},
                                                       {"", "alert_other"}};
  // The match is exact and case-sensitive: "Trunk_down" and the empty string both fall to
  // alert_other instead of failing.
  for (const auto& [kind, key] : kinds) EXPECT_EQ(alertKindKey(kind), QLatin1String(key)) << kind;
  EXPECT_EQ(alertTimeText("yesterday at noon", "en"), QStringLiteral("yesterday at noon"));
  // The expected day is worked out in the machine's own time zone, as the panel's text is local.
  // At nine hours behind UTC, 08:15Z on 5 March is 23:15 on 4 March, so a fixed "Mar 5" would fail
  // there. The month is March in every zone.
  const QDateTime at = QDateTime::fromString("2026-03-05T08:15:00Z", Qt::ISODate).toLocalTime();
  const QString text = alertTimeText("2026-03-05T08:15:00Z", "en");
  EXPECT_TRUE(text.startsWith(QStringLiteral("Mar %1, ").arg(at.date().day()))) << text.toStdString();
  EXPECT_FALSE(text.contains("2026"));
}

// Members are destroyed in reverse order, so their order matters: the panel goes before the
// container it was given, and the container before the services and the auth controller whose
// addresses its overrides hold.
class AlertsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grant is set before the sign-in, so that permissions read from then on already include
    // it.
    server.setState(QJsonObject{
        {"me.profile.u-demo",
         QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "trunks:read"}, {"reach", "company"}}}}}}});
    services.setServerBaseUrl(server.baseUrl());
    runTask(auth.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    // The panel is connected but not started, which leaves a test free to set alerts and faults
    // before the first read.
    panel.setContainer(&container);
  }
  // Reads the ids through the item model's role, as a view would. The cast is unchecked and relies
  // on rowsObject() being a QAbstractItemModel.
  QStringList rowIds() {
    QStringList keys;
    auto* model = static_cast<QAbstractItemModel*>(panel.rowsObject());
    for (int i = 0; i < model->rowCount(); ++i) keys.append(model->index(i, 0).data(Qt::UserRole + 1).toString());
    return keys;
  }
  // Taken from the container and not from the panel, so it proves that the count reaches the
  // shared badges.
  int badge() { return container.read(workBadgesProvider).value(SupervisorCount::alerts); }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys_ = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys_};
  AccountServices services{store};
  tarn::auth::AuthController auth{services};
  // The short period lets several refreshes happen within one wait; the tests count on this and do
  // not ask for a refresh themselves.
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services),
                               tarn::auth::authControllerProvider.overrideWithValue(&auth),
                               panelRefreshInterval.overrideWithValue(
                                   std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(40)))}};
  AlertsPanelState panel;
};

TEST_F(AlertsServer, TheBadgeIsTheLast24HoursAndAFailedRefreshKeepsTheList) {
  // The first alert has an unlisted kind, a time that is no date, an empty name and a slash in its
  // id. It must still be listed, in the server's order.
  const QJsonArray alerts{
      QJsonObject{{"id", "a/1"}, {"kind", "meteor"}, {"created_at", "soon"}, {"subject_id", "x"}, {"subject_name", ""}},
      QJsonObject{{"id", "a-2"},
                  {"kind", "trunk_down"},
                  {"created_at", "2026-12-28T08:15:00Z"},
                  {"subject_id", "t"},
                  {"subject_name", "Main trunk"}}};
  // Five differs from the two items on purpose: a badge counted from the rows would show 2.
  server.setState(QJsonObject{{"admin.app_alerts", alerts}, {"admin.app_alerts_last_24h", 5}});
  panel.start();
  ASSERT_TRUE(waitFor("the alerts", [&] { return panel.hasData(); }));
  EXPECT_EQ(panel.last24h(), 5);
  EXPECT_EQ(badge(), 5);
  EXPECT_EQ(rowIds(), (QStringList{"a/1", "a-2"}));
  auto* model = static_cast<QAbstractItemModel*>(panel.rowsObject());
  EXPECT_EQ(model->index(0, 0).data(Qt::UserRole + 3).toString(), QStringLiteral("soon"));  // shown raw

  // Refreshes that fail keep what is shown, the badge included; the next answer replaces it.
  for (const char* mode : {"fail", "drop"}) {
    // The fault goes in before the state is emptied. In the other order a refresh could succeed
    // between the two calls and clear the list that must be kept.
    server.addFault(QJsonObject{{"method", "GET"},
                                {"path", "/api/v1/app-alerts"},
                                {"mode", mode},
                                {"status", 500},
                                {"count", 6}});  // a dropped read may be sent twice
    server.setState(QJsonObject{{"admin.app_alerts", QJsonArray{}}, {"admin.app_alerts_last_24h", 0}});
    // Two further loads, not one, leave room for a load that was already under way when the count
    // was taken.
    const int before = panel.loads();
    ASSERT_TRUE(waitFor(mode, [&] { return panel.loads() >= before + 2; }));
    EXPECT_EQ(rowIds().size(), 2) << mode;
    EXPECT_EQ(badge(), 5) << mode;
    // A refresh that fails while there is a list to show is not reported as a failure of the
    // panel.
    EXPECT_FALSE(panel.failed()) << mode;
    // Once the six faults are used up, the empty answer gets through. This shows that failed loads
    // do not stop the periodic refresh, and that an empty list does replace a kept one.
    ASSERT_TRUE(waitFor("answered again", [&] { return panel.rowCount() == 0 && badge() == 0; }));
    // Puts the two alerts back for the next mode, whose checks start from two rows and a badge of
    // 5.
    server.setState(QJsonObject{{"admin.app_alerts", alerts}, {"admin.app_alerts_last_24h", 5}});
    ASSERT_TRUE(waitFor("two again", [&] { return panel.rowCount() == 2; }));
  }
}

TEST_F(AlertsServer, ACountWithoutItemsAndAFirstFailureWithRetry) {
  server.setState(QJsonObject{{"admin.app_alerts", QJsonArray{}}, {"admin.app_alerts_last_24h", 3}});
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/app-alerts"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  panel.start();
  // Either state may be seen first: the fault covers one request, so the next periodic refresh can
  // succeed before the wait looks. That is why retry() is called only if the failure is still
  // showing.
  ASSERT_TRUE(waitFor("the list", [&] { return panel.hasData() || panel.failed(); }));
  if (panel.failed()) panel.retry();
  ASSERT_TRUE(waitFor("the count", [&] { return panel.hasData(); }));
  // The count stands by itself: with no items the panel has data, zero rows and a badge of 3.
  EXPECT_EQ(panel.last24h(), 3);
  EXPECT_EQ(panel.rowCount(), 0);
  EXPECT_EQ(badge(), 3);
}

// With the account's offline layer: a list the cache answers says so and since when.
using AlertsOffline = tarn::test::WithOfflineLayer<AlertsServer>;

TEST_F(AlertsOffline, AListFromTheOfflineCacheSaysSoAndSinceWhen) {
  panel.start();
  // The server must have answered once before it goes away, or there would be no list for the
  // cache to give back. No alerts are set here, so the two rows expected below are the server's
  // own starting ones.
  ASSERT_TRUE(waitFor("the current list", [&] { return panel.hasData() && !panel.offline(); }));
  server.setAvailable(false);
  ASSERT_TRUE(waitFor("the kept list, marked", [&] { return panel.offline(); }));
  EXPECT_FALSE(panel.offlineSince().isEmpty());
  EXPECT_EQ(panel.rowCount(), 2);
  // The mark has to clear by itself when a refresh reaches the server again.
  ASSERT_TRUE(serverBack("current again", [&] { return !panel.offline(); }));
}

}  // namespace
