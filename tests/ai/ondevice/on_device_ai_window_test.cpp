// On-device AI's switch in the settings hub of the whole app, in a real window against the
// stand-in server: on this host (no model, no handler) and while the server forbids it, the
// row is not listed; with a host that has a model and a server that allows it, the row shows
// its state and a toggle by pointer or keyboard is stored as "off"/"on" and asks the host again.
// Screenshots: tarn-ondevice-*.png.
#include "app/platform/channels/channels.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QVariantMap>

namespace {

const QString kChannel = QStringLiteral("com.quorvane.velk/ondevice_ai");

class OnDeviceWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("ondevice"); }
  void TearDown() override { tarn::platform::ChannelHub::instance().setMethodHandler(kChannel, {}); }
  // A host with a model; `downloads` records the download flag of each capabilities call.
  void installModel(const QString& status) {
    tarn::platform::ChannelHub::instance().setMethodHandler(
        kChannel, [this, status](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
          if (method != u"capabilities") throw tarn::platform::ChannelError(QStringLiteral("failed"), {});
          downloads << args.toMap().value(QStringLiteral("download")).toBool();
          co_return QVariantMap{{"status", status}, {"summaries", true}, {"replies", true}, {"translate", true}};
        });
  }
  void allowOnDevice(bool allowed) {
    server.setState({{"captions.options", QJsonObject{{"on_device", false},
                                                      {"on_device_ai", allowed},
                                                      {"save_transcript", true},
                                                      {"server", true},
                                                      {"server_ai", false},
                                                      {"language", QJsonValue()},
                                                      {"my_language", QJsonValue()},
                                                      {"private_mode", false}}}});
  }
  void openAdvanced() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(420, 860);
    click("open-settings");
    ASSERT_TRUE(at("/settings"));
    QQuickItem* advanced = item("settings-advanced");
    ASSERT_NE(advanced, nullptr);
    tarn::test::scrollIntoView(window, advanced);
    click("settings-advanced");
    ASSERT_TRUE(shown("settings-hub-open-caller-ids"));
  }
  QString stored() {
    return tarn::test::runTask(shell->secureStore().read(QStringLiteral("velk.ondevice_ai"))).value_or(QString());
  }
  QList<bool> downloads;
};

}  // namespace

TEST_F(OnDeviceWindow, ThisHostWithoutAModelListsNoSwitch) {
  allowOnDevice(true);
  ASSERT_NO_FATAL_FAILURE(openAdvanced());
  EXPECT_FALSE(showsNow("ondevice-ai-switch"));
}

TEST_F(OnDeviceWindow, AServerThatForbidsItListsNoSwitch) {
  installModel(QStringLiteral("available"));
  allowOnDevice(false);
  ASSERT_NO_FATAL_FAILURE(openAdvanced());
  EXPECT_FALSE(showsNow("ondevice-ai-switch"));
}

TEST_F(OnDeviceWindow, TheSwitchIsStoredAndAsksTheHostAgain) {
  installModel(QStringLiteral("downloading"));
  allowOnDevice(true);
  ASSERT_NO_FATAL_FAILURE(openAdvanced());
  QQuickItem* row = item("ondevice-ai-switch");
  ASSERT_NE(row, nullptr);
  tarn::test::scrollIntoView(window, row);
  EXPECT_TRUE(row->property("value").toBool());
  EXPECT_EQ(row->property("subtitle").toString(), "The language model is downloading.");
  ASSERT_NO_FATAL_FAILURE(screenshots("switch"));
  click("ondevice-ai-switch");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return stored() == "off"; }));
  EXPECT_FALSE(item("ondevice-ai-switch")->property("value").toBool());
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !downloads.isEmpty() && !downloads.last(); }));
  // By keyboard.
  ASSERT_TRUE(tabTo(QStringLiteral("ondevice-ai-switch"), 80)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return stored() == "on"; }));
}
