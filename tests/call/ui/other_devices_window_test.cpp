// The sheet of the user's calls on their other devices in a real window against the stand-in
// server: opened from the calls tab's handover banner by pointer and keyboard, a call that can
// move is taken here (pulled to this device), one that cannot has no button; Esc closes it.
// Screenshots: tarn-otherdevices-*.png.
#include "app/call/public/stored_sip_device.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>

namespace {

using tarn::test::waitUntil;

class OtherDevicesWindow : public tarn::test::SignInWindowTest {
 protected:
  OtherDevicesWindow() { shotPrefix = QStringLiteral("otherdevices"); }
  void ownPresence(bool onCall) {
    server.control(
        "POST", QStringLiteral("events/publish"),
        QJsonObject{{"type", "presence.changed"},
                    {"data", QJsonObject{{"user_id", "u-demo"}, {"status", "available"}, {"on_call", onCall}}}});
  }
  // This installation's SIP device: the one the phone set-up stores soon after the sign-in (a
  // device stored here first would be replaced by it), else one stored here. The app reads the
  // device's id again once its line is ready, which it never is here (no SIP server): the id it
  // read before either store is read again now.
  QString ownDevice() {
    auto* root = tarn::platform::ViewModel::defaultContainer();
    const tarn::core::AccountStore store = root->read(tarn::core::accountStoreProvider);
    std::optional<tarn::call::StoredSipDevice> device;
    const bool stored = waitUntil([&] {
      device = tarn::test::runTask(tarn::call::loadSipDevice(store));
      return device && !device->deviceId.isEmpty();
    });
    if (stored) {
      root->invalidate(tarn::call::storedSipDeviceId);
      return device->deviceId;
    }
    tarn::call::StoredSipDevice here;
    here.owner = QStringLiteral("u-demo");
    here.deviceId = QStringLiteral("dev-here");
    // Complete enough to be read back; the line itself is never registered here.
    here.extensionNumber = QStringLiteral("100");
    here.domain = QStringLiteral("tarn.test");
    here.sipUsername = QStringLiteral("100-here");
    here.password = tarn::types::SecretText(QStringLiteral("unused"));
    tarn::test::runTask(tarn::call::saveSipDevice(store, here));
    root->invalidate(tarn::call::storedSipDeviceId);
    return here.deviceId;
  }
  QString accessibleName(const QString& name) {
    QQuickItem* i = item(name);
    QAccessibleInterface* a = i ? QAccessible::queryAccessibleInterface(i) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
  }
  // The banner's button is shown once the banner has grown to hold it (the calls split lies over
  // the banner while it grows).
  bool bannerOpen() {
    return waitUntil([&] {
      QQuickItem* banner = item("handover-banner");
      QQuickItem* others = item("handover-others");
      return banner && others && others->mapToItem(banner, QPointF(0, others->height())).y() <= banner->height();
    });
  }
  QJsonArray pulls() {
    return server.control("GET", QStringLiteral("state")).toObject().value("calls.pulls").toArray();
  }
};

TEST_F(OtherDevicesWindow, TheBannerOpensTheSheetWhereACallIsTakenHereByPointerAndKeyboard) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  const QString own = ownDevice();
  server.setState(QJsonObject{{"calls.devices", QJsonArray{QJsonObject{{"id", "dev-desk"}, {"name", "Desk phone"}},
                                                           QJsonObject{{"id", own}, {"name", "This computer"}}}}});
  click("shell-tab-calls");
  server.control("POST", QStringLiteral("calls/live"),
                 QJsonObject{{"sip_call_id", "x-1"},
                             {"call_id", "srv-1"},
                             {"device_id", "dev-desk"},
                             {"device_name", "Desk phone"},
                             {"other_name", "Ana Lima"},
                             {"other_number", "+4930123"}});
  server.control("POST", QStringLiteral("calls/live"),
                 QJsonObject{{"sip_call_id", "x-2"},
                             {"call_id", "srv-2"},
                             {"device_id", "dev-mobile"},
                             {"movable", false},
                             {"other_number", "+4930999"}});
  ownPresence(true);
  ASSERT_TRUE(bannerOpen());

  // By pointer.
  click("handover-others");
  ASSERT_TRUE(shown("other-devices-call-0"));
  ASSERT_TRUE(shown("other-devices-call-1"));
  EXPECT_EQ(accessibleName("other-devices-call-0"), "Desk phone, Ana Lima");
  EXPECT_EQ(accessibleName("other-devices-take-0"), "Take it here, Desk phone");
  EXPECT_TRUE(showsNow("other-devices-take-0"));
  EXPECT_FALSE(showsNow("other-devices-take-1"));  // cannot move
  screenshots(QStringLiteral("sheet"));
  click("other-devices-take-0");
  ASSERT_TRUE(waitUntil([&] { return pulls().size() == 1; }));
  EXPECT_EQ(pulls().at(0).toObject(), (QJsonObject{{"call_id", "srv-1"}, {"device_id", own}}));
  ASSERT_TRUE(shown("other-devices-note"));
  EXPECT_EQ(textOf("other-devices-note"), "The call rings here now.");
  screenshots(QStringLiteral("taken"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("other-devices-call-0"));

  // By keyboard: the banner's button, then the row's.
  ASSERT_TRUE(tabTo(QStringLiteral("handover-others"), 40)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("other-devices-take-0"));
  ASSERT_TRUE(tabTo(QStringLiteral("other-devices-take-0"), 10)) << focusName().toStdString();
  const QPointer<QQuickItem> take = item("other-devices-take-0");
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return pulls().size() == 2; }));
  // The row stayed while its call was taken, so the keyboard is still on its button.
  EXPECT_EQ(item("other-devices-take-0"), take.data());
  ASSERT_TRUE(tabTo(QStringLiteral("other-devices-close"), 10)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(gone("other-devices-call-0"));
}

TEST_F(OtherDevicesWindow, AFailedLoadShowsItsErrorAndARetryLoads) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  click("shell-tab-calls");
  server.control("POST", QStringLiteral("calls/live"),
                 QJsonObject{{"sip_call_id", "x-1"}, {"call_id", "srv-1"}, {"device_id", "dev-desk"}});
  ownPresence(true);
  ASSERT_TRUE(bannerOpen());
  server.addFault(QJsonObject{{"path", "/api/v1/me/live-calls"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  click("handover-others");
  ASSERT_TRUE(shown("other-devices-failed"));
  EXPECT_EQ(textOf("other-devices-failed"), "Your other devices' calls could not be loaded.");
  screenshots(QStringLiteral("failed"));
  click("other-devices-retry");
  ASSERT_TRUE(shown("other-devices-call-0"));
  EXPECT_TRUE(gone("other-devices-failed"));
}

}  // namespace
