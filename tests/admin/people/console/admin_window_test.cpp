// The administration console in the whole app, in a real window against the stand-in server, by
// pointer and keyboard, narrow (drawer) and wide (navigation column), light and dark. Screenshots
// (TARN_SCREENSHOT_DIR, else the output folder): tarn-admin-<step>-<light|dark>-<width>.png.
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace {

using tarn::test::waitUntil;

QJsonObject grant(const char* key, const char* reach = "company") { return {{"key", key}, {"reach", reach}}; }

QJsonArray fullAdministrator() {
  QJsonArray out;
  for (const char* k :
       {"users:read", "users:write", "devices:read", "devices:write", "extensions:read", "calls:control", "team:status",
        "queues:read", "call_flows:read", "dial_plans:read", "trunks:read", "call_history:read", "audit:read",
        "voicemail:read", "integrations:read", "copilot:use"})
    out.append(grant(k));
  out.append(grant("system.settings:read", "system"));
  return out;
}

class AdminWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("admin"); }
  void grants(const QJsonArray& permissions, const QJsonObject& profile = {}) {
    QJsonObject p = profile;
    p.insert(QStringLiteral("permissions"), permissions);
    server.setState(QJsonObject{{"me.profile.u-demo", p}});
  }
  // A grant change while signed in: the server tells the app over the "config" stream.
  void changeGrants(const QJsonArray& permissions) {
    server.control("POST", QStringLiteral("admin/grants"),
                   QJsonObject{{"user", "u-demo"}, {"permissions", permissions}});
  }
  tarn::platform::ProviderContainer& container() { return *tarn::platform::ViewModel::defaultContainer(); }
  // The settings list the console only once the grants are in.
  void openConsoleFromSettings() {
    ASSERT_TRUE(tarn::test::waitFor("the grants",
                                    [&] { return !container().read(tarn::types::permissionsProvider).isEmpty(); }));
    click(QStringLiteral("shell-settings"));
    click(QStringLiteral("shell-settings-open-admin"));
    ASSERT_TRUE(at(QStringLiteral("/admin")));
    ASSERT_TRUE(settle());
  }
  QString prop(const QString& name, const char* property) {
    QQuickItem* i = item(name);
    return i ? i->property(property).toString() : QString();
  }
};

}  // namespace

// Every tab in its group, the owner's role, the alerts badge and the alerts page; the drawer on a
// narrow window; a tab withdrawn and given back over the config stream; two alert kinds switched
// with one save failing.
TEST_F(AdminWindow, AFullAdministratorSeesEveryTab) {
  grants(fullAdministrator(), QJsonObject{{"display_name", "Dana Demo"}, {"system_roles", QJsonArray{"system_owner"}}});
  server.setState(QJsonObject{{"admin.alert_kinds_refused", QJsonArray{"disk_low"}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(openConsoleFromSettings());

  ASSERT_TRUE(shown(QStringLiteral("admin-nav-column")));
  for (const char* key :
       {"admin-nav-group-people", "admin-nav-group-calls", "admin-nav-group-system", "admin-nav-group-media",
        "admin-tab-users",        "admin-tab-phone-setup", "admin-tab-desk-phones",  "admin-tab-devices",
        "admin-tab-online",       "admin-tab-calls",       "admin-tab-hours",        "admin-tab-forwarding",
        "admin-tab-queues",       "admin-tab-ivr",         "admin-tab-blocklist",    "admin-tab-status",
        "admin-tab-alerts",       "admin-tab-history",     "admin-tab-audit",        "admin-tab-copilot",
        "admin-tab-updates",      "admin-tab-media",       "admin-tab-sms"})
    EXPECT_TRUE(shown(QString::fromLatin1(key))) << key;
  EXPECT_TRUE(shown(QStringLiteral("admin-view-users")));
  EXPECT_TRUE(waitUntil([&] { return prop(QStringLiteral("console-role"), "text") == "System owner"; }));
  // Three rule alerts fire in the stand-in's defaults.
  EXPECT_TRUE(waitUntil([&] { return prop(QStringLiteral("admin-tab-alerts"), "countText") == "3 alerts firing"; }));
  EXPECT_TRUE(shown(QStringLiteral("section-header-avatar")));

  // Pointer: the alerts tab, its merged feed newest first and the firing pills.
  click(QStringLiteral("admin-tab-alerts"));
  ASSERT_TRUE(shown(QStringLiteral("admin-view-alerts")));
  ASSERT_TRUE(shown(QStringLiteral("admin-alert-sa-1")));
  ASSERT_TRUE(shown(QStringLiteral("admin-alert-aa-1")));
  ASSERT_TRUE(shown(QStringLiteral("admin-push-trunk_down")));
  screenshots(QStringLiteral("full-alerts"));

  // Two kinds switched off; the server refuses the disk one: only that one goes back.
  window->resize(1440, 900);
  click(QStringLiteral("admin-push-trunk_down"));
  click(QStringLiteral("admin-push-disk_low"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")) == "Something went wrong. Try again."; }));
  ASSERT_TRUE(waitUntil([&] {
    return !item(QStringLiteral("admin-push-trunk_down"))->property("value").toBool() &&
           item(QStringLiteral("admin-push-disk_low"))->property("value").toBool() &&
           item(QStringLiteral("admin-push-disk_low"))->isEnabled();
  }));

  // Keyboard: Tab to the audit item and Enter.
  ASSERT_TRUE(tabTo(QStringLiteral("admin-tab-audit"), 60)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("admin-view-audit")));

  // The audit grant is withdrawn: the first allowed tab shows; given back, audit shows again.
  QJsonArray withoutAudit;
  for (const QJsonValue& g : fullAdministrator())
    if (g["key"].toString() != u"audit:read") withoutAudit.append(g);
  changeGrants(withoutAudit);
  ASSERT_TRUE(shown(QStringLiteral("admin-view-users")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-tab-audit")));
  changeGrants(fullAdministrator());
  ASSERT_TRUE(shown(QStringLiteral("admin-view-audit")));

  // Narrow: the top bar and the drawer; choosing an item closes the drawer first.
  window->resize(420, 860);
  ASSERT_TRUE(shown(QStringLiteral("admin-menu")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-nav-column")));
  for (const bool dark : {true, false}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    if (!showsNow(QStringLiteral("admin-nav-drawer"))) click(QStringLiteral("admin-menu"));
    ASSERT_TRUE(steady(QStringLiteral("admin-tab-hours")));
    screenshot(QStringLiteral("full-drawer-%1-420").arg(dark ? "dark" : "light"));
  }
  click(QStringLiteral("admin-tab-hours"));
  ASSERT_TRUE(shown(QStringLiteral("admin-view-hours")));
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-nav-drawer")); }));
  EXPECT_EQ(textOf(QStringLiteral("admin-title")), "Office hours");

  // The menu search keeps matching items only, and says when none does.
  click(QStringLiteral("admin-menu"));
  ASSERT_TRUE(steady(QStringLiteral("admin-menu-search")));
  click(QStringLiteral("admin-menu-search"));
  typeKeys(QStringLiteral("zzz"));
  ASSERT_TRUE(shown(QStringLiteral("admin-menu-no-match")));
  screenshot(QStringLiteral("full-search-light-420"));
}

// Users read for one department only: one tab, a plain page titled with it, no navigation.
TEST_F(AdminWindow, ADepartmentUserAdministratorSeesTheSingleTabForm) {
  grants(QJsonArray{
      QJsonObject{{"key", "users:read"}, {"reach", "departments"}, {"department_ids", QJsonArray{"d-sales"}}},
      QJsonObject{{"key", "extensions:read"}, {"reach", "departments"}, {"department_ids", QJsonArray{"d-sales"}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(openConsoleFromSettings());
  // users:read and extensions:read give users and online: the frame; narrow them to users only.
  ASSERT_TRUE(shown(QStringLiteral("admin-nav-column")));
  EXPECT_TRUE(waitUntil([&] { return prop(QStringLiteral("console-role"), "text") == "Department administrator"; }));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-tab-alerts")));
  changeGrants(QJsonArray{
      QJsonObject{{"key", "audit:read"}, {"reach", "departments"}, {"department_ids", QJsonArray{"d-sales"}}}});
  ASSERT_TRUE(shown(QStringLiteral("admin-view-audit")));
  EXPECT_EQ(textOf(QStringLiteral("admin-title")), "Audit log");
  EXPECT_FALSE(showsNow(QStringLiteral("admin-nav-column")));
  screenshots(QStringLiteral("single-tab"));
  // Opened over home from the settings menu: back returns there.
  click(QStringLiteral("admin-back"));
  ASSERT_TRUE(at(QStringLiteral("/home")));
}

// No grant at all: the not-available notice; the settings list no console; a link still gets
// the notice, and the server refuses the console's calls.
TEST_F(AdminWindow, AUserWithoutRightsSeesTheNotAvailableForm) {
  grants(QJsonArray{});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  click(QStringLiteral("shell-settings"));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(showsNow(QStringLiteral("shell-settings-open-admin")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("shell-settings-open-starred")); }));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=alerts")));
  ASSERT_TRUE(shown(QStringLiteral("admin-not-available")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-alerts-page")));
  screenshots(QStringLiteral("no-rights"));
  const QByteArray token = server.signIn();
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/app-alerts"), {}, token).status, 403);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/system/alerts"), {}, token).status, 403);
  // Keyboard: the back button.
  ASSERT_TRUE(tabTo(QStringLiteral("admin-back"), 10)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(at(QStringLiteral("/home")));

  // A console link opened before the grants allow its tab shows that tab once they do.
  shell->navigation()->handleAppLink(QUrl(QStringLiteral("velk://admin?tab=alerts")));
  ASSERT_TRUE(shown(QStringLiteral("admin-not-available")));
  changeGrants(fullAdministrator());
  ASSERT_TRUE(shown(QStringLiteral("admin-view-alerts")));
  ASSERT_TRUE(shown(QStringLiteral("admin-alerts-page")));
}

// At the window's first size (720 high) and narrow: the way out is in sight without scrolling
// the navigation, and Esc leaves too; with the drawer open, Esc only closes the drawer.
TEST_F(AdminWindow, LeavingTheConsoleIsOneControlInSightAndEsc) {
  grants(fullAdministrator());
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  struct Case {
    int width;
    const char* way;  // the control that leaves
  };
  for (const Case c : {Case{1100, "admin-exit"}, Case{420, "admin-back"}}) {
    SCOPED_TRACE(c.width);
    window->resize(c.width, 720);
    ASSERT_NO_FATAL_FAILURE(openConsoleFromSettings());
    ASSERT_TRUE(shown(QStringLiteral("admin-view-users")));
    EXPECT_TRUE(tarn::test::wholeInSight(window, item(QLatin1String(c.way))));
    key(Qt::Key_Escape);
    ASSERT_TRUE(at(QStringLiteral("/home"))) << location().toStdString();
    ASSERT_NO_FATAL_FAILURE(openConsoleFromSettings());
    click(QLatin1String(c.way));
    ASSERT_TRUE(at(QStringLiteral("/home"))) << location().toStdString();
  }
  ASSERT_NO_FATAL_FAILURE(openConsoleFromSettings());
  click(QStringLiteral("admin-menu"));
  ASSERT_TRUE(steady(QStringLiteral("admin-nav-drawer")));
  ASSERT_TRUE(steady(QStringLiteral("admin-exit")));
  EXPECT_TRUE(tarn::test::wholeInSight(window, item(QStringLiteral("admin-exit"))));
  screenshot(QStringLiteral("drawer-720"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("admin-nav-drawer")));
  EXPECT_EQ(location(), QStringLiteral("/admin"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at(QStringLiteral("/home"))) << location().toStdString();
}
