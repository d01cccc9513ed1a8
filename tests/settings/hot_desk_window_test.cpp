// Hot desking in a real window against the stand-in server: a velk://hotdesk link opens the
// screen for the phone, which logs in and off; each refusal of the server gives its message, a
// dropped connection the failure, and a hanging server keeps the button busy (one run at a time).
// Found by the hub's search, the screen reads the phone's QR code with the camera (a still
// picture of the code through the camera chain): a code of something else says so and the
// camera goes on, the phone's code gives the log-in button for that phone.
// Screenshots: tarn-hotdesk-*.png.
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

#include "app/platform/camera/camera.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/support/qr_picture.h"
#include "tests/support/shown_camera.h"

namespace {

const QString kPhone = QStringLiteral("3f2c1a9e-5b7d-4c8e-9a10-2b3c4d5e6f70");

class HotDeskWindow : public tarn::test::SignInWindowTest {
 protected:
  HotDeskWindow() {
    shotPrefix = QStringLiteral("hotdesk");
    testOverrides = [this] {
      return std::vector<tarn::platform::Override>{tarn::platform::camera::cameraBackendProvider.overrideWithValue(
          std::static_pointer_cast<tarn::platform::camera::CameraBackend>(camera))};
    };
  }
  std::shared_ptr<tarn::test::ShownCamera> camera = std::make_shared<tarn::test::ShownCamera>();
  void openFor(const QString& device) {
    shell->navigation()->handleAppLink(QUrl(QStringLiteral("velk://hotdesk?device=") + device));
    ASSERT_TRUE(shown("hotdesk-page"));
    ASSERT_TRUE(at(QStringLiteral("/hotdesk?device=") + device.toLower())) << location().toStdString();
  }
  QString message() {
    QQuickItem* m = item("hotdesk-message");
    return m ? m->property("message").toString() : QString();
  }
};

}  // namespace

TEST_F(HotDeskWindow, ALinkOpensThePhoneWhereTheUserLogsInAndOff) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  // The id in capitals: the link lower-cases it.
  ASSERT_NO_FATAL_FAILURE(openFor(kPhone.toUpper()));
  click("hotdesk-login");
  ASSERT_TRUE(shown("hotdesk-logout"));
  EXPECT_EQ(message(), "You are logged in on this phone.");
  EXPECT_EQ(item("hotdesk-message")->property("tone").toString(), "success");
  const QJsonArray log = server.requests();
  bool sent = false;
  for (const QJsonValue& r : log)
    if (r.toObject().value("path").toString() == "/api/v1/hot-desk/login") {
      const QJsonObject body = QJsonDocument::fromJson(r.toObject().value("body_text").toString().toUtf8()).object();
      EXPECT_EQ(body.value("device_id").toString(), kPhone);
      EXPECT_TRUE(body.contains("user_id") && body.value("user_id").isNull());
      sent = true;
    }
  EXPECT_TRUE(sent);
  screenshots("logged-in");
  // By keyboard: the log-off button.
  ASSERT_TRUE(tabTo(QStringLiteral("hotdesk-logout"), 10)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("hotdesk-login"));
  EXPECT_EQ(message(), "You are logged off this phone.");
}

TEST_F(HotDeskWindow, EachRefusalSaysWhyAndAHangKeepsTheButtonBusy) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  struct Case {
    const char* name;
    QJsonObject state;
    QString device;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"busy", QJsonObject{{"hotdesk.busy", QJsonObject{{kPhone, "u-other"}}}}, kPhone,
       "Somebody else is logged in on this phone."},
      {"disabled", QJsonObject{{"hotdesk.disabled", true}}, kPhone, "This phone is not a shared desk phone."},
      {"not shared", QJsonObject{}, QStringLiteral("00000000-0000-4000-8000-000000000000"),
       "This phone is not a shared desk phone."},
  };
  const QJsonObject plain{{"hotdesk.busy", QJsonObject{}}, {"hotdesk.disabled", false}};
  for (const Case& c : cases) {
    QJsonObject state = plain;
    for (auto it = c.state.begin(); it != c.state.end(); ++it) state.insert(it.key(), it.value());
    server.setState(state);
    ASSERT_NO_FATAL_FAILURE(openFor(c.device));
    click("hotdesk-login");
    ASSERT_TRUE(tarn::test::waitUntil([&] { return message() == c.said; }))
        << c.name << ": " << message().toStdString();
    EXPECT_EQ(item("hotdesk-message")->property("tone").toString(), "warning") << c.name;
    EXPECT_TRUE(shown("hotdesk-login")) << c.name;
    key(Qt::Key_Escape);
    ASSERT_TRUE(gone("hotdesk-page"));
  }
  // A hanging server: busy, the button takes no second run; leaving the screen drops the run.
  server.setState(plain);
  server.addFault(QJsonObject{{"path", "/api/v1/hot-desk/login"}, {"mode", "hang"}});
  ASSERT_NO_FATAL_FAILURE(openFor(kPhone));
  click("hotdesk-login");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return item("hotdesk-login") && !item("hotdesk-login")->isEnabled(); }));
  EXPECT_TRUE(item("hotdesk-login")->property("loading").toBool());
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("hotdesk-page"));
  // No answer at all (the connection dropped, every retry too): the failure.
  server.addFault(QJsonObject{{"path", "/api/v1/hot-desk/login"}, {"mode", "drop"}, {"count", 10}});
  ASSERT_NO_FATAL_FAILURE(openFor(kPhone));
  EXPECT_FALSE(showsNow("hotdesk-message"));  // a new screen starts idle
  click("hotdesk-login");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return message() == u"That did not work. Try again."; }))
      << message().toStdString();
  EXPECT_EQ(item("hotdesk-message")->property("tone").toString(), "warning");
  screenshots("failed");
}

TEST_F(HotDeskWindow, ThePhonesQrCodeReadWithTheCameraOpensItsLogIn) {
  QTemporaryDir dir;
  const QString other = tarn::test::qrPicture(dir, "other.png", "velk://hotdesk?device=0123");
  const QString phone =
      tarn::test::qrPicture(dir, "phone.png", QStringLiteral("velk://hotdesk?device=") + kPhone.toUpper());
  ASSERT_FALSE(other.isEmpty() || phone.isEmpty());
  camera->shown = tarn::platform::camera::stillPictureCamera(other);
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 860);
  // Not listed in the hub, found by its search.
  click("open-settings");
  ASSERT_TRUE(at("/settings"));
  EXPECT_FALSE(showsNow("settings-hub-open-hotdesk"));
  click("settings-search-toggle");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return focusName() == "settings-search-field"; }))
      << focusName().toStdString();
  typeKeys(QStringLiteral("hot desk"));
  ASSERT_TRUE(shown("settings-hub-open-hotdesk"));
  click("settings-hub-open-hotdesk");
  ASSERT_TRUE(shown("hotdesk-page"));
  ASSERT_TRUE(at("/hotdesk")) << location().toStdString();
  EXPECT_FALSE(showsNow("hotdesk-login"));
  // A code that names no phone: said, and the camera goes on.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return message() == u"That code is not a shared desk phone's."; },
                                    std::chrono::seconds(15)))
      << message().toStdString();
  EXPECT_EQ(item("hotdesk-message")->property("tone").toString(), "warning");
  EXPECT_TRUE(showsNow("qr-camera-preview"));
  screenshots("scan-other");
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("hotdesk-page"));
  // The phone's code: its log-in, by keyboard; the id went to the server in lower case.
  camera->shown = tarn::platform::camera::stillPictureCamera(phone);
  ASSERT_TRUE(tabTo(QStringLiteral("settings-hub-open-hotdesk"), 40)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("hotdesk-page"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return showsNow("hotdesk-login"); }, std::chrono::seconds(15)));
  EXPECT_FALSE(showsNow("hotdesk-message"));
  EXPECT_FALSE(showsNow("qr-camera-preview"));
  ASSERT_TRUE(tabTo(QStringLiteral("hotdesk-login"), 10)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("hotdesk-logout"));
  EXPECT_EQ(message(), "You are logged in on this phone.");
  QString sent;
  for (const QJsonValue& r : server.requests())
    if (r.toObject().value("path").toString() == "/api/v1/hot-desk/login")
      sent = QJsonDocument::fromJson(r.toObject().value("body_text").toString().toUtf8())
                 .object()
                 .value("device_id")
                 .toString();
  EXPECT_EQ(sent, kPhone);
  screenshots("scan-logged-in");
}
