// The console's desk-phones tab in the whole app, in a real window against the stand-in server,
// inside the test's own network namespace (a private /24, never the host's network): a phone
// added by its MAC (a wrong text first), reported once, claimed onto an existing extension, its
// delivery view and progress; a new extension by keyboard; the narrow layout's sheet; a scan's
// progress; a phone's label read with the camera (a still picture of its code through the
// camera chain): a code without a MAC says so and the camera stays on, one with a serial number
// and a MAC adds that MAC; a box label's Code 128 barcodes (a serial number above the MAC) add
// that MAC; the settings hub's count of new phones on this subnet. Light and dark,
// narrow and wide. Screenshots: tarn-lan-phones-<step>-….
#include "app/core/state/permission_state.h"
#include "app/platform/camera/camera.h"
#include "app/platform/state/view_model.h"
#include "app/settings/deskphones/new_phones_count.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/settings/deskphones/lan_namespace.h"
#include "tests/support/barcode_picture.h"
#include "tests/support/qr_picture.h"
#include "tests/support/shown_camera.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace {

using tarn::test::waitUntil;

class LanPhonesWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override {
    if (!tarn::test::lanUnavailable().isEmpty()) GTEST_SKIP() << tarn::test::lanUnavailable().toStdString();
    shotPrefix = QStringLiteral("lan-phones");
    testOverrides = [this] {
      return std::vector<tarn::platform::Override>{tarn::platform::camera::cameraBackendProvider.overrideWithValue(
          std::static_pointer_cast<tarn::platform::camera::CameraBackend>(camera))};
    };
  }
  std::shared_ptr<tarn::test::ShownCamera> camera = std::make_shared<tarn::test::ShownCamera>();
  void openTab(int width = 1440) {
    QJsonArray permissions;
    for (const char* k : {"devices:read", "devices:write", "extensions:read", "extensions:write", "users:read"})
      permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(width, 860);
    ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
      return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
    }));
    ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=deskPhones")));
    ASSERT_TRUE(shown(QStringLiteral("lan-phones-page")));
  }
  void addByMac(const QString& text) {
    click(QStringLiteral("lan-enter-mac"));
    ASSERT_TRUE(focused(QStringLiteral("lan-mac-input"))) << focusName().toStdString();
    typeKeys(text);
    key(Qt::Key_Return);
  }
  int reports() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject().value("method") == "POST" && v.toObject().value("path") == "/api/v1/devices/discovered";
    return n;
  }
};

TEST_F(LanPhonesWindow, APhoneAddedByItsMacIsClaimedOntoAnExtension) {
  ASSERT_NO_FATAL_FAILURE(openTab());
  ASSERT_TRUE(shown(QStringLiteral("lan-empty")));
  ASSERT_TRUE(shown(QStringLiteral("lan-pick-phone")));
  screenshots(QStringLiteral("empty"));

  ASSERT_NO_FATAL_FAILURE(addByMac(QStringLiteral("hello")));
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* f = item(QStringLiteral("lan-mac-field"));
    return f && f->property("error").toString() == u"That is not a MAC address.";
  }));
  click(QStringLiteral("lan-mac-cancel"));
  ASSERT_TRUE(gone(QStringLiteral("lan-mac-dialog")));
  ASSERT_NO_FATAL_FAILURE(addByMac(QStringLiteral("80:5E:C0:A1:B2:C3")));
  ASSERT_TRUE(shown(QStringLiteral("lan-phone-805ec0a1b2c3")));
  ASSERT_TRUE(shown(QStringLiteral("lan-claim-805ec0a1b2c3")));
  ASSERT_TRUE(shown(QStringLiteral("lan-new-805ec0a1b2c3")));
  ASSERT_TRUE(waitUntil([&] { return reports() == 1; }));
  EXPECT_EQ(item(QStringLiteral("lan-phone-805ec0a1b2c3"))->property("title").toString(), QStringLiteral("Yealink"));

  // Provision without an extension: the form says what is missing and keeps the phone.
  click(QStringLiteral("lan-provision"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("lan-claim-error")) == u"Choose an extension."; }));
  click(QStringLiteral("lan-ext-e-204"));
  screenshots(QStringLiteral("claim-form"));
  click(QStringLiteral("lan-provision"));
  ASSERT_TRUE(shown(QStringLiteral("lan-url")));
  ASSERT_TRUE(shown(QStringLiteral("lan-plain-link")));  // the stand-in's links are plain HTTP
  ASSERT_TRUE(shown(QStringLiteral("lan-step-downloaded")));
  EXPECT_FALSE(showsNow(QStringLiteral("lan-send-notify")));  // not found by plug-and-play
  EXPECT_FALSE(showsNow(QStringLiteral("lan-login")));        // the one-step call shows no login
  EXPECT_EQ(reports(), 1);                                    // reported once, by the page
  bool provisioned = false;
  for (const QJsonValue& v : server.requests())
    provisioned = provisioned || v.toObject().value("path").toString().endsWith(QLatin1String("/provision"));
  EXPECT_TRUE(provisioned);
  screenshots(QStringLiteral("delivery"));
}

TEST_F(LanPhonesWindow, ANewExtensionByKeyboardAndTheNarrowSheet) {
  ASSERT_NO_FATAL_FAILURE(openTab(420));
  ASSERT_TRUE(tabTo(QStringLiteral("lan-enter-mac"), 30)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(focused(QStringLiteral("lan-mac-input")));
  typeKeys(QStringLiteral("000413aabbcc"));
  click(QStringLiteral("lan-mac-ok"));
  // Narrow: the claim panel opens over the list.
  ASSERT_TRUE(shown(QStringLiteral("lan-claim-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("lan-claim-000413aabbcc")));
  click(QStringLiteral("lan-target-new"));
  ASSERT_TRUE(shown(QStringLiteral("lan-new-number")));
  ASSERT_TRUE(shown(QStringLiteral("lan-new-user")));  // the new extension's owner, from the users
  EXPECT_EQ(item(QStringLiteral("lan-new-user"))->property("displayText").toString(), "No user");
  EXPECT_GT(item(QStringLiteral("lan-new-user"))->property("count").toInt(), 1);
  screenshots(QStringLiteral("narrow-new-extension"));
  click(QStringLiteral("lan-claim-back"));
  ASSERT_TRUE(gone(QStringLiteral("lan-claim-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("lan-phone-000413aabbcc")));
}

TEST_F(LanPhonesWindow, AnOlderServerGivesALoginThatShowsMaskedUntilRevealed) {
  ASSERT_NO_FATAL_FAILURE(openTab());
  server.setState({{"deskphones.old_server", true}});
  ASSERT_NO_FATAL_FAILURE(addByMac(QStringLiteral("0c383ea1b2c3")));
  ASSERT_TRUE(shown(QStringLiteral("lan-claim-0c383ea1b2c3")));
  click(QStringLiteral("lan-ext-e-204"));
  click(QStringLiteral("lan-provision"));
  ASSERT_TRUE(shown(QStringLiteral("lan-login")));
  const auto shownLogin = [&] { return item(QStringLiteral("lan-login"))->property("value").toString(); };
  EXPECT_TRUE(shownLogin().contains(u'•')) << shownLogin().toStdString();
  click(QStringLiteral("lan-login-show"));
  ASSERT_TRUE(waitUntil([&] { return !shownLogin().contains(u'•'); }));
  click(QStringLiteral("lan-login-copy"));
  ASSERT_TRUE(toastSays(QStringLiteral("Copied")));
  screenshots(QStringLiteral("login-revealed"));
}

// The hub's desk-phones row counts the server's new phones on this computer's /24 (others
// are left out), or what the page counted when it closed, whichever is more.
TEST_F(LanPhonesWindow, TheHubCountsTheNewPhonesOnThisSubnet) {
  ASSERT_NO_FATAL_FAILURE(openTab());
  const QByteArray token = server.signIn();
  for (const char* addr : {"192.168.77.50", "192.168.77.51", "10.1.2.3"}) {
    const QJsonObject report{
        {"addr", addr},      {"firmware", ""},  {"mac", ""},        {"model", ""}, {"reported_by_device_id", ""},
        {"sip_message", ""}, {"source", "arp"}, {"user_agent", ""}, {"vendor", ""}};
    ASSERT_EQ(server.plain("POST", "/api/v1/devices/discovered", QJsonDocument(report).toJson(), token).status, 201);
  }
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings")));
  ASSERT_TRUE(shown(QStringLiteral("settings-hub-open-desk-phones")));
  const auto subtitle = [&] {
    return item(QStringLiteral("settings-hub-open-desk-phones"))->property("subtitle").toString();
  };
  ASSERT_TRUE(waitUntil([&] { return subtitle() == u"2 new phones on this network"; })) << subtitle().toStdString();
  // Searched, the row shows at the top for the screenshots.
  click(QStringLiteral("settings-search-toggle"));
  ASSERT_TRUE(waitUntil([&] { return focusName() == "settings-search-field"; })) << focusName().toStdString();
  typeKeys(QStringLiteral("desk phones"));
  ASSERT_TRUE(waitUntil([&] { return subtitle() == u"2 new phones on this network"; })) << subtitle().toStdString();
  screenshots(QStringLiteral("hub-count"));
  // The page stored more than the server knows: that count wins.
  auto* c = tarn::platform::ViewModel::defaultContainer();
  c->readNotifier(tarn::settings::lanPhoneCountsProvider).setState({{tarn::test::kLanPrefix, 3}});
  ASSERT_TRUE(waitUntil([&] { return subtitle() == u"3 new phones on this network"; })) << subtitle().toStdString();
  c->readNotifier(tarn::settings::lanPhoneCountsProvider).setState({{QStringLiteral("10.1.2"), 9}});
  ASSERT_TRUE(waitUntil([&] { return subtitle() == u"2 new phones on this network"; })) << subtitle().toStdString();
}

TEST_F(LanPhonesWindow, ALabelReadWithTheCameraAddsItsMac) {
  QTemporaryDir dir;
  const QString serial = tarn::test::qrPicture(dir, QStringLiteral("serial.png"), QStringLiteral("SN 4711-0815"));
  ASSERT_FALSE(serial.isEmpty());
  camera->shown = tarn::platform::camera::stillPictureCamera(serial);
  ASSERT_NO_FATAL_FAILURE(openTab());
  // A code without a MAC: said under the picture, and the camera stays on.
  click(QStringLiteral("lan-scan-label"));
  ASSERT_TRUE(shown(QStringLiteral("lan-label-sheet")));
  ASSERT_TRUE(waitUntil([&] { return showsNow(QStringLiteral("lan-label-problem")); }, std::chrono::seconds(15)));
  EXPECT_EQ(textOf(QStringLiteral("lan-label-problem")), QStringLiteral("No MAC address in that code."));
  EXPECT_TRUE(showsNow(QStringLiteral("qr-camera-preview")));
  screenshots(QStringLiteral("label-no-mac"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("lan-label-sheet")));
  // A label with a serial number and, further on, the MAC: that MAC is added.
  camera->shown = tarn::platform::camera::stillPictureCamera(
      tarn::test::qrPicture(dir, QStringLiteral("label.png"), QStringLiteral("SN 4711-0815 MAC 80:5E:C0:A1:B2:C3")));
  ASSERT_TRUE(tabTo(QStringLiteral("lan-scan-label"), 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("lan-phone-805ec0a1b2c3")); }, std::chrono::seconds(15)));
  ASSERT_TRUE(gone(QStringLiteral("lan-label-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("lan-claim-805ec0a1b2c3")));
}

TEST_F(LanPhonesWindow, ABoxLabelsBarcodesAreReadAndItsMacAdded) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("box.png"));
  ASSERT_TRUE(tarn::test::barcodeLabel({QStringLiteral("SN 4711-0815"), QStringLiteral("805EC0A1B2D4")}).save(path));
  camera->shown = tarn::platform::camera::stillPictureCamera(path);
  ASSERT_NO_FATAL_FAILURE(openTab());
  ASSERT_TRUE(tabTo(QStringLiteral("lan-scan-label"), 30));
  key(Qt::Key_Space);
  // The still picture is read at its first frame: the sheet may open and close between two looks.
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("lan-phone-805ec0a1b2d4")); }, std::chrono::seconds(15)));
  ASSERT_TRUE(gone(QStringLiteral("lan-label-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("lan-claim-805ec0a1b2d4")));
  screenshots(QStringLiteral("label-barcode-added"));
}

TEST_F(LanPhonesWindow, AScanShowsItsProgressOnThePrivateLan) {
  ASSERT_NO_FATAL_FAILURE(openTab());
  click(QStringLiteral("lan-scan"));
  ASSERT_TRUE(shown(QStringLiteral("lan-scan-progress")));
  EXPECT_FALSE(item(QStringLiteral("lan-scan"))->isEnabled());
  screenshots(QStringLiteral("scanning"));
  // Within its budgets the scan ends, and the button is there for another; nothing of it is
  // still waiting when the app goes.
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("lan-scan"))->isEnabled(); }, std::chrono::seconds(90)));
}

}  // namespace
