// The users tab in the whole app, in a real window against the stand-in server: search and the
// filter, a user's detail (invite, a disable asked first and cancelled, then made), the add-user
// form with its checks; by pointer and keyboard, narrow and wide, light and dark. Screenshots
// (TARN_SCREENSHOT_DIR, else the output folder): tarn-admin-users-<step>-<light|dark>-<width>.png.
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace {

using tarn::test::waitUntil;

QJsonObject grant(const char* key) { return {{"key", key}, {"reach", "company"}}; }

class AdminUsersWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("admin-users"); }
  void openUsers() {
    QJsonArray permissions;
    for (const char* k : {"users:read", "users:write", "devices:read", "devices:write", "extensions:read",
                          "extensions:write", "roles:read", "roles:assign"})
      permissions.append(grant(k));
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
      return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
    }));
    ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=users")));
    ASSERT_TRUE(shown(QStringLiteral("admin-view-users")));
    ASSERT_TRUE(shown(QStringLiteral("admin-user-u-anna")));
    ASSERT_TRUE(settle());
  }
  QJsonObject storedUser(const QString& id) {
    for (const QJsonValue& v : server.state().value("people.users").toArray())
      if (v["id"].toString() == id) return v.toObject();
    return {};
  }
  void clearSearch() {
    click(QStringLiteral("admin-users-search-input"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
  }
};

}  // namespace

TEST_F(AdminUsersWindow, SearchFilterAndAUsersActions) {
  ASSERT_NO_FATAL_FAILURE(openUsers());
  screenshots(QStringLiteral("list"));
  window->resize(1440, 900);
  ASSERT_TRUE(settle());

  // Search: an extension's digits, typed with spaces; then a name in capitals.
  clickAndType(QStringLiteral("admin-users-search-input"), QStringLiteral(" 230 "));
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-user-u-demo")); }));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-user-u-anna")));
  clearSearch();
  typeKeys(QStringLiteral("CARA"));
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-user-u-anna")); }));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-user-u-cara")));
  clearSearch();

  // The filter: disabled users only, then active only.
  click(QStringLiteral("admin-users-filter-disabled"));
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-user-u-anna")); }));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-user-u-ben")));
  click(QStringLiteral("admin-users-filter-active"));
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-user-u-ben")); }));

  // Anna: no password, so the invitation; a disable asked first, cancelled, then made.
  click(QStringLiteral("admin-user-u-anna"));
  ASSERT_TRUE(shown(QStringLiteral("admin-user-detail")));
  EXPECT_EQ(textOf(QStringLiteral("admin-user-extension")), "Extension 230");
  ASSERT_TRUE(shown(QStringLiteral("admin-user-invite")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-user-password")));
  click(QStringLiteral("admin-user-invite"));
  ASSERT_TRUE(toastSays(QStringLiteral("An invitation went to anna@example.com.")));
  screenshots(QStringLiteral("detail"));
  window->resize(1440, 900);
  ASSERT_TRUE(settle());

  // Her phones: the extension's devices, and back to her.
  click(QStringLiteral("admin-user-devices"));
  ASSERT_TRUE(shown(QStringLiteral("admin-devices-summary")));
  EXPECT_EQ(textOf(QStringLiteral("admin-devices-title")), "230 · Anna Berg");
  ASSERT_TRUE(shown(QStringLiteral("admin-device-dv-desk")));
  click(QStringLiteral("admin-devices-back"));
  ASSERT_TRUE(shown(QStringLiteral("admin-user-active")));

  click(QStringLiteral("admin-user-active"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-cancel")));
  EXPECT_EQ(textOf(QStringLiteral("admin-confirm-message")),
            "They can no longer sign in. Their names and e-mail address stay.");
  screenshot(QStringLiteral("confirm-light-1440"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-confirm-cancel")); }));
  EXPECT_TRUE(item(QStringLiteral("admin-user-active"))->property("value").toBool());
  EXPECT_EQ(storedUser(QStringLiteral("u-anna"))["version"].toInt(), 0);  // nothing was sent
  click(QStringLiteral("admin-user-active"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-ok")));
  click(QStringLiteral("admin-confirm-ok"));
  // The stand-in's policy asks this administrator to confirm it is them.
  ASSERT_TRUE(shown(QStringLiteral("stepup-dialog")));
  ASSERT_TRUE(focused(QStringLiteral("stepup-password")));
  typeKeys(QStringLiteral("demo"));
  key(Qt::Key_Return);
  ASSERT_TRUE(toastSays(QStringLiteral("The user is disabled.")));
  EXPECT_FALSE(item(QStringLiteral("admin-user-active"))->property("value").toBool());
  EXPECT_FALSE(showsNow(QStringLiteral("admin-user-invite")));
  const QJsonObject anna = storedUser(QStringLiteral("u-anna"));
  EXPECT_EQ(anna["status"].toString(), "disabled");
  EXPECT_EQ(anna["first_name"].toString(), "Anna");
  EXPECT_EQ(anna["email"].toString(), "anna@example.com");
  // The list reloaded: active only, so Anna is gone from it.
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("admin-user-u-anna")); }));
}

TEST_F(AdminUsersWindow, AddingAUserByKeyboardWithItsChecks) {
  ASSERT_NO_FATAL_FAILURE(openUsers());
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  click(QStringLiteral("admin-user-add"));
  ASSERT_TRUE(shown(QStringLiteral("admin-add-user")));
  ASSERT_TRUE(shown(QStringLiteral("admin-add-role")));
  // Typed from the first field, Return moving on.
  ASSERT_TRUE(waitUntil([&] { return focusName().startsWith(QLatin1String("admin-add-first")); }))
      << focusName().toStdString();
  typeKeys(QStringLiteral("Nia"));
  key(Qt::Key_Return);
  typeKeys(QStringLiteral("Ode"));
  key(Qt::Key_Return);
  typeKeys(QStringLiteral("nia@example"));
  key(Qt::Key_Return);
  typeKeys(QStringLiteral("12 3"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    return item(QStringLiteral("admin-add-email"))->property("error").toString() ==
               "Enter an e-mail address such as name@example.com." &&
           item(QStringLiteral("admin-add-extension"))->property("error").toString() == "Use 1 to 16 digits.";
  }));
  screenshots(QStringLiteral("add-checks"));
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  // Mended: the address gets its domain, the extension the suggested number.
  click(QStringLiteral("admin-add-email-input"));
  key(Qt::Key_End);
  typeKeys(QStringLiteral(".com"));
  click(QStringLiteral("admin-add-extension-input"));
  key(Qt::Key_A, Qt::ControlModifier);
  key(Qt::Key_Backspace);
  ASSERT_TRUE(steady(QStringLiteral("admin-add-extension-suggested")));
  EXPECT_EQ(item(QStringLiteral("admin-add-extension-suggested"))->property("label").toString(), "Use 231");
  click(QStringLiteral("admin-add-extension-suggested"));
  click(QStringLiteral("admin-add-mail"));  // no invitation
  ASSERT_TRUE(tabTo(QStringLiteral("admin-add-save"), 20)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(toastSays(QStringLiteral("Nia Ode was added.")));
  ASSERT_TRUE(shown(QStringLiteral("admin-user-u-new-1")));
  int invitations = 0;
  for (const QJsonValue& r : server.requests()) invitations += r["path"].toString().endsWith(u"/invitation");
  EXPECT_EQ(invitations, 0);
  // The narrow list, the new row and its number.
  EXPECT_EQ(item(QStringLiteral("admin-user-u-new-1"))->property("subtitle").toString(), "nia@example.com · 231");
  // Keyboard: a row opens by Return; the back button returns.
  ASSERT_TRUE(tabTo(QStringLiteral("admin-user-u-new-1"), 30)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("admin-user-back")));
  screenshots(QStringLiteral("new-user"));
}

namespace {

// The text of the QR code the item shows, read back from the window's pixels.
std::string decodedQr(QQuickWindow* window, QQuickItem* qr) {
  const QRectF area = qr->mapRectToScene(QRectF(-8, -8, qr->width() + 16, qr->height() + 16));
  const qreal ratio = window->devicePixelRatio();
  const QImage shot = window->grabWindow()
                          .copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toRect())
                          .convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(shot.constBits(), shot.width(), shot.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(shot.bytesPerLine()));
  const ZXing::Result result = ZXing::ReadBarcode(view);
  return result.isValid() ? result.text() : std::string();
}

}  // namespace

// The phone set-up tab: only active users with an extension; the code shown when asked, the QR
// code read back to the onboarding link, the code copied, a new code on the same device, the mail.
TEST_F(AdminUsersWindow, PhoneSetUpByQrCodeAndMail) {
  ASSERT_NO_FATAL_FAILURE(openUsers());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=phoneSetup")));
  ASSERT_TRUE(shown(QStringLiteral("admin-phone-setup-hint")));
  ASSERT_TRUE(shown(QStringLiteral("admin-user-u-anna")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-user-u-ben")));   // disabled
  EXPECT_FALSE(showsNow(QStringLiteral("admin-user-u-cara")));  // no extension
  EXPECT_FALSE(showsNow(QStringLiteral("admin-users-filter")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-user-add")));
  click(QStringLiteral("admin-user-u-anna"));
  ASSERT_TRUE(shown(QStringLiteral("admin-setup-show")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-setup-code")));  // nothing shown unasked
  click(QStringLiteral("admin-setup-show"));
  ASSERT_TRUE(shown(QStringLiteral("admin-setup-qr")));
  ASSERT_TRUE(settle());
  // Anna's only device is a desk phone: a new app device was made for the code.
  const QString enrolment = textOf(QStringLiteral("admin-setup-enrolment"));
  EXPECT_TRUE(enrolment.startsWith(QLatin1String("ENR-1-"))) << enrolment.toStdString();
  EXPECT_EQ(decodedQr(window, item(QStringLiteral("admin-setup-qr"))), "velk://onboard?token=tok-dv-new-3-1");
  EXPECT_TRUE(textOf(QStringLiteral("admin-setup-validity")).endsWith(QLatin1String("3 uses left")));
  screenshots(QStringLiteral("setup-code"));
  window->resize(1440, 900);
  ASSERT_TRUE(settle());

  click(QStringLiteral("admin-setup-copy"));
  ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == enrolment; }));
  EXPECT_EQ(item(QStringLiteral("admin-setup-copy"))->property("label").toString(), "Copied");
  // A new code resets the copy button; the same device is used again.
  ASSERT_TRUE(tabTo(QStringLiteral("admin-setup-new"), 20)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("admin-setup-enrolment")).startsWith(u"ENR-2-"); }));
  EXPECT_EQ(item(QStringLiteral("admin-setup-copy"))->property("label").toString(), "Copy");
  int created = 0;
  for (const QJsonValue& r : server.requests())
    created += r["method"].toString() == u"POST" && r["path"].toString() == u"/api/v1/devices";
  EXPECT_EQ(created, 1);

  // The mail: the code card goes, the row says where it went.
  EXPECT_EQ(item(QStringLiteral("admin-setup-mail"))->property("subtitle").toString(), "To anna@example.com");
  click(QStringLiteral("admin-setup-mail"));
  ASSERT_TRUE(toastSays(QStringLiteral("The set-up went to anna@example.com.")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-setup-code")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-setup-show")));
  EXPECT_EQ(item(QStringLiteral("admin-setup-mail"))->property("title").toString(), "Send the set-up again");
  screenshots(QStringLiteral("setup-mail"));
}
