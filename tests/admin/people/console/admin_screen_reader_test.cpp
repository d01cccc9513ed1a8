// What a screen reader reads of the administration console, over AT-SPI as Orca reads it, at 420
// and 1440 px: the console's navigation, the users list and a user's page, the alerts, the system
// status with a detail page, and the operations tabs (audit log, call history with a call's
// detail, online users, updates) name every control and every row.
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/support/screen_reader_window_test.h"

using tarn::test::Tree;

namespace {

class AdminScreenReader : public tarn::test::ScreenReaderWindowTest {
 protected:
  AdminScreenReader() { shotPrefix = QStringLiteral("admin-screen-reader"); }
  void signInWith(std::initializer_list<const char*> company, QJsonObject state = {}) {
    QJsonArray grants;
    for (const char* k : company) grants.append(QJsonObject{{"key", k}, {"reach", "company"}});
    for (const char* k : {"system.settings:read", "system.operations:write"})
      grants.append(QJsonObject{{"key", k}, {"reach", "system"}});
    state.insert("me.profile.u-demo", QJsonObject{{"permissions", grants}});
    server.setState(state);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
      return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
    }));
  }
  // The console's tab, reached by its route; the screen walked once its first row shows.
  Tree openAndCheck(const char* tab, const QString& firstRow, const QString& screen) {
    EXPECT_TRUE(shell->router().push(QStringLiteral("/admin?tab=") + QLatin1String(tab)));
    EXPECT_TRUE(shown(QStringLiteral("admin-view-") + QLatin1String(tab))) << tab;
    EXPECT_TRUE(shown(firstRow)) << firstRow.toStdString();
    return check(screen);
  }
  static std::string all(const Tree& t) {
    QStringList out;
    for (const auto& n : t.nodes)
      out << n.toObject().value("role").toString() + ": " + n.toObject().value("name").toString();
    return out.join(" | ").toStdString();
  }
};

TEST_F(AdminScreenReader, PeopleAlertsAndTheSystemStatusNameTheirControlsAndRows) {
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
  ASSERT_NO_FATAL_FAILURE(signInWith(
      {"users:read", "users:write", "devices:read", "extensions:read", "trunks:read", "settings:read", "audit:read"}));
  Tree users = openAndCheck("users", QStringLiteral("admin-user-u-anna"), QStringLiteral("users"));
  const QRegularExpression anna(QStringLiteral("Anna"));
  EXPECT_TRUE(users.has(QStringLiteral("list item"), anna) || users.has(QStringLiteral("push button"), anna))
      << all(users);
  click(QStringLiteral("admin-user-u-anna"));
  ASSERT_TRUE(shown(QStringLiteral("admin-user-invite")));
  check(QStringLiteral("user"));

  openAndCheck("alerts", QStringLiteral("admin-alert-sa-1"), QStringLiteral("alerts"));

  openAndCheck("status", QStringLiteral("admin-status-trunks-summary"), QStringLiteral("status"));
  click(QStringLiteral("admin-status-trunks"));
  ASSERT_TRUE(shown(QStringLiteral("admin-trunk-t-1")));
  Tree trunks = check(QStringLiteral("trunks"));
  EXPECT_TRUE(trunks.has(QStringLiteral("heading"), QRegularExpression(QStringLiteral(".")))) << all(trunks);
}

TEST_F(AdminScreenReader, TheOperationsTabsNameTheirControlsAndRows) {
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
  ASSERT_NO_FATAL_FAILURE(signInWith(
      {"audit:read", "call_history:read", "calls:control", "queues:monitor", "users:read", "extensions:read"},
      QJsonObject{{"admin.audit_generated", 120}}));
  openAndCheck("audit", QStringLiteral("admin-audit-a-00001"), QStringLiteral("audit"));
  openAndCheck("history", QStringLiteral("admin-history-call-cdr-1"), QStringLiteral("history"));
  click(QStringLiteral("admin-history-call-cdr-1"));
  ASSERT_TRUE(shown(QStringLiteral("admin-sip-sip-1")));
  check(QStringLiteral("call"));
  openAndCheck("online", QStringLiteral("admin-online-summary"), QStringLiteral("online"));
  openAndCheck("updates", QStringLiteral("admin-updates-installed"), QStringLiteral("updates"));
}

}  // namespace
