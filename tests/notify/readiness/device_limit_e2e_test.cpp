// An account that already has as many phone devices as it may, in a real window against the
// stand-in server: the status strip leads to the readiness page, whose "remove an old device"
// lists the user's other devices; a removal that fails keeps the list, one that succeeds closes
// the dialog and sets the phone up again, by pointer and by keyboard; Esc closes without one.
// Screenshots go to /tmp, or TARN_SCREENSHOT_DIR (tarn-devices-*.png).
#include <QtGui/QAccessible>

#include "app/call/phone/phone_controller.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

namespace {

using tarn::test::visibleItem;
using tarn::types::PhoneSetup;
using tarn::types::SipSetupFailureKind;

class DeviceLimitEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  DeviceLimitEndToEnd() { shotPrefix = QStringLiteral("devices"); }

  // Two devices registered elsewhere fill the demo user's limit of two.
  void SetUp() override {
    server.setState(QJsonObject{
        {"sip_setup.device_limit", 2},
        {"sip_setup.add_devices",
         QJsonArray{
             QJsonObject{
                 {"user_id", "u-demo"}, {"name", "TarnPhone/3.1 (macOS)"}, {"created_at", "2025-06-01T10:00:00Z"}},
             QJsonObject{{"user_id", "u-demo"}, {"name", "Desk 12"}, {"created_at", "2024-03-01T10:00:00Z"}}}},
    });
  }
  tarn::call::PhoneState phone() {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::call::phoneControllerProvider);
  }
  int counter(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }
  // Signed in; the phone refused for the device limit; the readiness page open from the strip.
  void openReadiness() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(tarn::test::waitUntil(
        [&] { return phone().phase == PhoneSetup::error && phone().setupFailure == SipSetupFailureKind::deviceLimit; },
        std::chrono::seconds(20)));
    QQuickItem* strip = nullptr;
    ASSERT_TRUE(tarn::test::waitUntil(
        [&] { return (strip = visibleItem(window->contentItem(), "status-strip-line")) != nullptr; }));
    EXPECT_EQ(strip->property("message").toString().toStdString(), "Device limit reached");
    click("status-strip-line");
    ASSERT_TRUE(at("/readiness"));
    ASSERT_TRUE(tarn::test::waitUntil([&] { return shown("phone-remove-devices"); }));
  }
  bool dialogOpen() { return visibleItem(window->contentItem(), "device-limit-dialog") != nullptr; }
};

}  // namespace

TEST_F(DeviceLimitEndToEnd, RemovingAnOldDeviceByPointerSetsThePhoneUpAgain) {
  ASSERT_NO_FATAL_FAILURE(openReadiness());
  EXPECT_EQ(textOf("readiness-line-problem").toStdString(), "Device limit reached");
  EXPECT_TRUE(shown("readiness-device-limit"));
  EXPECT_EQ(visibleItem(window->contentItem(), "readiness-line-last-error"), nullptr);
  screenshots("readiness");

  click("phone-remove-devices");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return dialogOpen(); }));
  // Oldest first, named by the platform this app gave itself.
  QQuickItem* desk = item("device-remove-dev-2");
  QQuickItem* mac = item("device-remove-dev-1");
  ASSERT_NE(desk, nullptr);
  ASSERT_NE(mac, nullptr);
  // The rows are placed at the column's next layout, which may come a frame after it opens.
  EXPECT_TRUE(tarn::test::waitUntil([&] { return desk->mapToScene({0, 0}).y() < mac->mapToScene({0, 0}).y(); }));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(mac)->text(QAccessible::Name).toStdString(), "Mac · TarnPhone 3.1");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(desk)->text(QAccessible::Name).toStdString(), "Desk 12");
  screenshots("dialog");

  // The server refuses once: the list stays with the failure under it.
  server.addFault(QJsonObject{{"method", "POST"}, {"path", "/api/v1/me/devices/dev-2/revoke"}, {"status", 500}});
  click("device-remove-dev-2");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shown("device-limit-remove-failed"); }));
  EXPECT_TRUE(dialogOpen());
  EXPECT_EQ(noticeText("device-limit-remove-failed").toStdString(), "The device could not be removed.");
  screenshot("remove-failed");

  const int registered = counter("sip_setup.register_count");
  click("device-remove-dev-2");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !dialogOpen(); }));
  // Set up again at once: a new device is registered in the freed place.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return counter("sip_setup.register_count") > registered; }));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return phone().setupFailure != SipSetupFailureKind::deviceLimit; }));
  const QJsonArray devices = server.state().value("sip_setup.devices").toArray();
  int active = 0;
  for (const QJsonValue& d : devices) active += d.toObject().value("revoked_at").isNull() ? 1 : 0;
  EXPECT_EQ(active, 2);
  ASSERT_TRUE(gone("phone-remove-devices"));
}

TEST_F(DeviceLimitEndToEnd, TheKeyboardRemovesADeviceAndEscClosesWithoutOne) {
  ASSERT_NO_FATAL_FAILURE(openReadiness());
  ASSERT_TRUE(tabTo("phone-remove-devices"));
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return dialogOpen(); }));
  // The keyboard starts on "cancel": a stray Return removes nothing.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return focused("device-limit-cancel"); }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !dialogOpen(); }));
  EXPECT_EQ(counter("sip_setup.revoke_count"), 0);
  EXPECT_EQ(phone().setupFailure, SipSetupFailureKind::deviceLimit);
  EXPECT_TRUE(at("/readiness"));

  ASSERT_TRUE(tabTo("phone-remove-devices"));
  key(Qt::Key_Return);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return dialogOpen(); }));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return focused("device-limit-cancel"); }));
  ASSERT_TRUE(tabTo("device-remove-dev-1"));
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !dialogOpen(); }));
  EXPECT_EQ(counter("sip_setup.revoke_count"), 1);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return phone().setupFailure != SipSetupFailureKind::deviceLimit; }));
}
