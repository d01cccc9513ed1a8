// The devices tab in the whole app, in a real window against the stand-in server: the extension
// search by keyboard, an extension's devices with registration and push health, and a revoke
// asked first, then made through the menu by pointer; narrow and wide, light and dark.
// Screenshots: tarn-admin-devices-<step>-<light|dark>-<width>.png.
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace {

using tarn::test::waitUntil;

QJsonObject grant(const char* key) { return {{"key", key}, {"reach", "company"}}; }

class AdminDevicesWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("admin-devices"); }
  void openDevices() {
    QJsonArray permissions;
    for (const char* k : {"users:read", "devices:read", "devices:write", "extensions:read"})
      permissions.append(grant(k));
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
      return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
    }));
    ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=devices")));
    ASSERT_TRUE(shown(QStringLiteral("admin-view-devices")));
    ASSERT_TRUE(shown(QStringLiteral("admin-ext-e-201")));
    ASSERT_TRUE(settle());
  }
  void clearSearch() {
    click(QStringLiteral("admin-ext-search-input"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
  }
};

}  // namespace

TEST_F(AdminDevicesWindow, SearchAnExtensionAndRevokeADevice) {
  ASSERT_NO_FATAL_FAILURE(openDevices());
  // A person's extension with a name, one without, and one of another kind.
  EXPECT_EQ(item(QStringLiteral("admin-ext-e-204"))->property("title").toString(), "204");
  EXPECT_EQ(item(QStringLiteral("admin-ext-e-201"))->property("subtitle").toString(), "Person · 201");
  screenshots(QStringLiteral("search"));

  clickAndType(QStringLiteral("admin-ext-search-input"), QStringLiteral("  ANNA "));
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-ext-e-201")); }));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-ext-e-202")));
  clearSearch();
  typeKeys(QStringLiteral("nobody here"));
  ASSERT_TRUE(shown(QStringLiteral("admin-ext-empty")));
  clearSearch();
  typeKeys(QStringLiteral("0"));
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-ext-e-299")); }));

  // Anna's extension by keyboard: its desk phone is registered over TLS.
  ASSERT_TRUE(tabTo(QStringLiteral("admin-ext-e-202"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("admin-devices-summary")));
  EXPECT_EQ(textOf(QStringLiteral("admin-devices-title")), "230 · Anna Berg");
  EXPECT_EQ(textOf(QStringLiteral("admin-devices-summary")), "1 of 1 online");
  ASSERT_TRUE(shown(QStringLiteral("admin-device-dot-on")));
  EXPECT_TRUE(item(QStringLiteral("admin-device-dv-desk"))->property("subtitle").toString().endsWith(" TLS"));
  EXPECT_EQ(item(QStringLiteral("admin-device-dv-desk"))->property("title").toString(), "Desk phone · Desk phone");
  screenshots(QStringLiteral("devices"));
  window->resize(1440, 900);
  ASSERT_TRUE(settle());

  // The revoke: asked first and cancelled (nothing sent), then made.
  click(QStringLiteral("admin-device-more-dv-desk"));
  ASSERT_TRUE(shown(QStringLiteral("admin-device-revoke-dv-desk")));
  click(QStringLiteral("admin-device-revoke-dv-desk"));
  ASSERT_TRUE(shown(QStringLiteral("admin-revoke-cancel")));
  EXPECT_EQ(textOf(QStringLiteral("admin-revoke-message")), "The device is signed out and can no longer register.");
  screenshot(QStringLiteral("confirm-light-1440"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-revoke-cancel")); }));
  for (const QJsonValue& r : server.requests()) EXPECT_FALSE(r["path"].toString().endsWith(u"/revoke"));

  click(QStringLiteral("admin-device-more-dv-desk"));
  ASSERT_TRUE(shown(QStringLiteral("admin-device-revoke-dv-desk")));
  click(QStringLiteral("admin-device-revoke-dv-desk"));
  ASSERT_TRUE(shown(QStringLiteral("admin-revoke-ok")));
  click(QStringLiteral("admin-revoke-ok"));
  // The stand-in's policy asks this administrator to confirm it is them.
  ASSERT_TRUE(shown(QStringLiteral("stepup-dialog")));
  ASSERT_TRUE(focused(QStringLiteral("stepup-password")));
  typeKeys(QStringLiteral("demo"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")) == "Desk phone was revoked."; }));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("admin-devices-summary")) == "0 of 0 online"; }));
  ASSERT_TRUE(shown(QStringLiteral("admin-device-dot-off")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-device-more-dv-desk")));  // revoked: no menu
  screenshots(QStringLiteral("revoked"));
}

// A company of 10,000 people with an extension each: the users and devices tabs hold the ten-page
// cap and say so, and a search narrows the long lists.
TEST_F(AdminDevicesWindow, ACompanyOfTenThousandIsCutAndSaidSo) {
  ASSERT_NO_FATAL_FAILURE(openDevices());
  server.control("POST", QStringLiteral("people/company"), QJsonObject{{"users", 10000}});
  dragDown(QStringLiteral("admin-ext-list"), 20, 12);
  ASSERT_TRUE(shown(QStringLiteral("admin-ext-incomplete")));
  ASSERT_TRUE(shown(QStringLiteral("admin-ext-e-10000")));
  clickAndType(QStringLiteral("admin-ext-search-input"), QStringLiteral("11999"));
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-ext-e-10000")); }));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-ext-e-11999")));
  clearSearch();
  typeKeys(QStringLiteral("12000"));  // past the cap: not loaded, so not found
  ASSERT_TRUE(shown(QStringLiteral("admin-ext-empty")));
  screenshots(QStringLiteral("company"));

  ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=users")));
  ASSERT_TRUE(shown(QStringLiteral("admin-users-incomplete")));
  clickAndType(QStringLiteral("admin-users-search-input"), QStringLiteral("person01999"));
  ASSERT_TRUE(shown(QStringLiteral("admin-user-u-01999")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-user-u-00001")));
}
