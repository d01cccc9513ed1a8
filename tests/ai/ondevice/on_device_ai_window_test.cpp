// On-device AI's switch in the settings hub of the whole app, in a real window against the
// stand-in server: on this host (no model, no handler) and while the server forbids it, the
// row is not listed; with a host that has a model and a server that allows it, the row shows
// its state and a toggle by pointer or keyboard is stored as "off"/"on" and asks the host again.
// A past call's detail summarises the server's transcript on this computer (by keyboard) into
// the result dialog, and says so when the call has no transcript (by pointer).
// Screenshots: tarn-ondevice-*.png.
#include "app/platform/channels/channels.h"
#include "tests/ai/ondevice/on_device_host.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QVariantMap>

namespace {

const QString kChannel = tarn::test::kOnDeviceChannel;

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
    server.setState({{"captions.options", tarn::test::onDeviceCaptionOptions(allowed)}});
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
  QList<QVariantMap> generated;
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

TEST_F(OnDeviceWindow, APastCallsTranscriptIsSummarisedOnThisComputer) {
  tarn::platform::ChannelHub::instance().setMethodHandler(
      kChannel, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
        if (method == u"capabilities")
          co_return QVariantMap{{"status", "available"}, {"summaries", true}, {"replies", true}, {"translate", true}};
        generated << args.toMap();
        co_return QStringLiteral("- They want the invoice sent today");
      });
  allowOnDevice(true);
  const auto transcript = [](const char* text) {
    return QJsonObject{{"id", "tr-x"},
                       {"call_id", QJsonValue()},
                       {"source", "call"},
                       {"status", "done"},
                       {"summary", QJsonValue()},
                       {"summary_status", "none"},
                       {"action_items", QJsonArray()},
                       {"segments", QJsonArray()},
                       {"text", text},
                       {"updated_at", "2026-12-01T09:20:00Z"}};
  };
  server.setState(QJsonObject{
      {"calls.transcripts", QJsonObject{{"cdr-1004", transcript("  Them: Please send the invoice.\nYou: Today.  ")},
                                        {"cdr-1007", transcript("   ")}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-calls");
  click("call-info-cdr-1004");
  ASSERT_TRUE(shown("call-detail-cdr-1004"));
  ASSERT_TRUE(shown("call-detail-ondevice-summarise"));
  ASSERT_TRUE(tabTo(QStringLiteral("call-detail-ondevice-summarise"), 60)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("ondevice-ai-text"));
  EXPECT_EQ(textOf("ondevice-ai-text"), "- They want the invoice sent today");
  ASSERT_EQ(generated.size(), 1);
  EXPECT_EQ(generated[0].value("text").toString(), "Them: Please send the invoice.\nYou: Today.");
  EXPECT_TRUE(generated[0].value("instructions").toString().startsWith("You summarise a phone call"));
  ASSERT_NO_FATAL_FAILURE(screenshots("call-detail-summary"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("ondevice-ai-text"));
  // A call whose transcript is blank: said, and nothing reaches the model.
  click("call-info-cdr-1007");
  ASSERT_TRUE(shown("call-detail-cdr-1007"));
  click("call-detail-ondevice-summarise");
  EXPECT_TRUE(toastSays(QStringLiteral("This call has no transcript to summarise.")));
  EXPECT_EQ(generated.size(), 1);
}
