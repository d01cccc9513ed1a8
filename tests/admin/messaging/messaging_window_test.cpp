// The console's messaging tab in the whole app, in a real window against the stand-in server:
// the four cards with their tones, the usage cost in the money format, caps near their limit,
// eSIM order rows with their pills and progress; a refresh by keyboard that loads every card
// again, and both eSIM sources failing after it (one error in that card, the others kept).
// Light and dark, narrow and wide. Screenshots: tarn-admin-sms-<step>-….
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>

namespace {

using tarn::test::waitUntil;

class AdminSmsWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("admin-sms"); }
  int requestsTo(const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests()) n += v["path"].toString() == path;
    return n;
  }
  QString accessibleName(const QString& name) {
    QQuickItem* i = item(name);
    QAccessibleInterface* a = i ? QAccessible::queryAccessibleInterface(i) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
  }
};

}  // namespace

TEST_F(AdminSmsWindow, FourCardsRefreshAndAFailingSection) {
  const QJsonArray grants{QJsonObject{{"key", "integrations:read"}, {"reach", "company"}},
                          QJsonObject{{"key", "messaging:read"}, {"reach", "company"}},
                          QJsonObject{{"key", "system.settings:read"}, {"reach", "system"}}};
  server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", grants}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
    return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
  }));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=sms")));
  ASSERT_TRUE(shown(QStringLiteral("admin-view-sms")));

  // Numbers: one line is off, so the card warns.
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-number-n-main")));
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-numbers-tone-warning")));
  EXPECT_EQ(accessibleName(QStringLiteral("admin-sms-number-n-main")), "+14155550100, Main line · To a queue, On");
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-numbers-view-only")));
  // Usage: the report's currency in upper case after the amount.
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-usage-cost")));
  EXPECT_TRUE(textOf(QStringLiteral("admin-sms-usage-cost")).endsWith(" USD"));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-sms-usage-tone-info")));
  // Caps: the company's outbound cap at 92 % warns and draws its bar in the error colour; the
  // inbound one at 95 % only colours its bar.
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-cap-cap-company-bar-danger")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-sms-cap-cap-inbound-bar-danger")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-sms-cap-cap-user-bar")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-sms-caps-tone-warning")));
  // eSIM orders: a failed order makes the card danger; the building one shows its progress.
  ASSERT_TRUE(shown(QStringLiteral("admin-esim-orders-tone-danger")));
  EXPECT_EQ(textOf(QStringLiteral("admin-esim-status-ims-1")), "Building");
  EXPECT_EQ(textOf(QStringLiteral("admin-esim-status-gl-3")), "Other");
  EXPECT_TRUE(showsNow(QStringLiteral("admin-esim-ims-1-bar")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-esim-gl-2-bar")));
  EXPECT_TRUE(accessibleName(QStringLiteral("admin-esim-ims-2")).endsWith("Refunded"));
  screenshots(QStringLiteral("tab"));
  window->resize(1440, 900);

  // F5 loads every card again; both eSIM sources failing shows that card's error alone.
  server.clearRequests();
  for (const char* path : {"/api/v1/system/ims/esim/orders", "/api/v1/system/gesim/orders"})
    server.addFault({{"method", "GET"}, {"path", path}, {"mode", "fail"}, {"status", 503}, {"count", 1}});
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-list")));
  item(QStringLiteral("admin-sms-list"))->forceActiveFocus();
  key(Qt::Key_F5);
  ASSERT_TRUE(shown(QStringLiteral("admin-esim-orders-error")));
  EXPECT_FALSE(textOf(QStringLiteral("admin-esim-orders-error")).isEmpty());
  EXPECT_FALSE(showsNow(QStringLiteral("admin-esim-ims-1")));
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-number-n-main")));
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-usage-cost")));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/sms/numbers")), 1);
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/sms/caps")), 1);
  screenshots(QStringLiteral("esim-error"));
}

// A grant given while the tab is open adds the usage card between the others: the cards that
// were there stay the same items, rows and all, while it comes and loads.
TEST_F(AdminSmsWindow, ASectionThatComesLeavesTheOtherCardsAsTheyWere) {
  const auto grant = [](const char* key) { return QJsonObject{{"key", key}, {"reach", "company"}}; };
  server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", QJsonArray{grant("integrations:read")}}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
    return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
  }));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=sms")));
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-number-n-main")));
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-caps-tone-warning")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-sms-usage")));
  const QPointer<QQuickItem> numbers = item(QStringLiteral("admin-sms-numbers"));
  const QPointer<QQuickItem> numberRow = item(QStringLiteral("admin-sms-number-n-main"));
  const QPointer<QQuickItem> caps = item(QStringLiteral("admin-sms-caps"));
  ASSERT_TRUE(numbers && numberRow && caps);

  server.setState({{"me.profile.u-demo",
                    QJsonObject{{"permissions", QJsonArray{grant("integrations:read"), grant("messaging:read")}}}}});
  tarn::test::runTask(
      tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::types::permissionsProvider).refresh());
  ASSERT_TRUE(shown(QStringLiteral("admin-sms-usage-cost")));
  EXPECT_EQ(item(QStringLiteral("admin-sms-numbers")), numbers.data());
  EXPECT_EQ(item(QStringLiteral("admin-sms-number-n-main")), numberRow.data());
  EXPECT_EQ(item(QStringLiteral("admin-sms-caps")), caps.data());
  // In the tab's order: numbers, usage, caps.
  EXPECT_LT(item(QStringLiteral("admin-sms-numbers"))->y(), item(QStringLiteral("admin-sms-usage"))->y());
  EXPECT_LT(item(QStringLiteral("admin-sms-usage"))->y(), item(QStringLiteral("admin-sms-caps"))->y());
  screenshots(QStringLiteral("usage-granted"));
}
