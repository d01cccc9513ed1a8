// Push-to-talk in the whole app's window against the stand-in server: the channel list (with
// its empty and failed panels), a channel's screen joined on opening, hold to talk by pointer
// and by Space, the channel's talk-notification switch (saved with its version, put back when the
// save is refused), and leaving. The host's audio channel is the stand-in (no sound card here).
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-ptt-<step>-<light|dark>-<width>.png.
#include "app/platform/state/view_model.h"
#include "app/ptt/ptt_providers.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/ptt/ptt_host_stand_in.h"

namespace {

using tarn::test::visibleItem;
using tarn::test::waitFor;

class PttWindow : public tarn::test::SignInWindowTest {
 protected:
  PttWindow() { shotPrefix = QStringLiteral("ptt"); }
  QString status() {
    QQuickItem* i = visibleItem(window->contentItem(), QStringLiteral("ptt-status"));
    return i ? i->property("text").toString() : QString();
  }
  ::testing::AssertionResult statusIs(const QString& want) {
    return waitFor("the status " + want, [&] { return status() == want; });
  }
  tarn::test::PttHostStandIn host{tarn::platform::ChannelHub::instance()};
};

TEST_F(PttWindow, ChannelListThenHoldToTalkByPointerAndSpace) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  // The settings hub's entry leads to the channels.
  click(QStringLiteral("shell-settings"));
  click(QStringLiteral("shell-settings-open-ptt"));
  ASSERT_TRUE(at(QStringLiteral("/ptt")));
  ASSERT_TRUE(waitFor("the channel rows", [&] { return showsNow(QStringLiteral("ptt-channel-c-ops")); }));
  ASSERT_TRUE(waitFor("the joined badge", [&] { return showsNow(QStringLiteral("ptt-open-badge")); }));
  EXPECT_EQ(item(QStringLiteral("ptt-channel-c-ops"))->property("title").toString(), QStringLiteral("Operations"));
  EXPECT_EQ(item(QStringLiteral("ptt-channel-c-site"))->property("subtitle").toString(), QStringLiteral("1 member"));
  EXPECT_EQ(item(QStringLiteral("ptt-channel-c-night"))->property("subtitle").toString(),
            QStringLiteral("Switched off"));
  screenshots(QStringLiteral("channels"));

  click(QStringLiteral("ptt-channel-c-ops"));
  ASSERT_TRUE(at(QStringLiteral("/ptt/c-ops")));
  ASSERT_TRUE(statusIs(QStringLiteral("Ready")));
  ASSERT_TRUE(waitFor("the online list", [&] { return showsNow(QStringLiteral("ptt-online-u-demo")); }));
  ASSERT_TRUE(waitFor("the recent talk", [&] { return showsNow(QStringLiteral("ptt-recent-tx-seed-1")); }));
  screenshots(QStringLiteral("channel"));

  // The talk notification: read when the screen opens, switched off by pointer (saved with the
  // version read), then a refused save puts the switch back with a toast.
  ASSERT_TRUE(shown(QStringLiteral("ptt-notify-talk")));
  QQuickItem* notify = item(QStringLiteral("ptt-notify-talk"));
  EXPECT_TRUE(notify->property("value").toBool());
  tarn::test::scrollIntoView(window, notify);
  click(QStringLiteral("ptt-notify-talk"));
  ASSERT_TRUE(waitFor("the saved switch", [&] {
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r.value("method").toString() == "PUT" &&
          r.value("path").toString() == "/api/v1/me/ptt/channels/c-ops/settings")
        return !notify->property("value").toBool() && notify->property("enabled").toBool();
    }
    return false;
  }));
  server.setRoute({{"method", "PUT"},
                   {"path", "/api/v1/me/ptt/channels/c-ops/settings"},
                   {"status", 412},
                   {"body", QJsonObject{{"code", "VELK-VERSION-MISMATCH"}}}});
  click(QStringLiteral("ptt-notify-talk"));
  ASSERT_TRUE(
      waitFor("the toast", [&] { return textOf("tarn-toast-message") == "The notification setting was not saved."; }));
  EXPECT_FALSE(notify->property("value").toBool());

  // Pointer: held down, the floor comes; let go, it goes back.
  QQuickItem* talk = nullptr;
  ASSERT_TRUE(tarn::test::waitSteady(window, QStringLiteral("ptt-talk"), &talk));
  const QPoint centre = talk->mapToScene(QPointF(talk->width() / 2, talk->height() / 2)).toPoint();
  QTest::mousePress(window, Qt::LeftButton, {}, centre);
  ASSERT_TRUE(waitFor("talking", [&] { return status().startsWith(QStringLiteral("You are talking")); }));
  EXPECT_TRUE(host.capturing);
  screenshots(QStringLiteral("talking"));
  QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
  ASSERT_TRUE(statusIs(QStringLiteral("Ready")));
  EXPECT_FALSE(host.capturing);

  // Space held on the page (its auto-repeats do nothing), released.
  item(QStringLiteral("ptt-channel-page"))->forceActiveFocus();
  QTest::keyPress(window, Qt::Key_Space);
  ASSERT_TRUE(waitFor("talking by Space", [&] { return status().startsWith(QStringLiteral("You are talking")); }));
  QTest::keyPress(window, Qt::Key_Space, {}, -1);  // an auto-repeat arrives as another press
  QTest::keyRelease(window, Qt::Key_Space);
  ASSERT_TRUE(statusIs(QStringLiteral("Ready")));
  EXPECT_EQ(host.count(QStringLiteral("startCapture")), 2);

  // The screen goes while Space is held: the floor goes back and the microphone stops with it.
  item(QStringLiteral("ptt-channel-page"))->forceActiveFocus();
  QTest::keyPress(window, Qt::Key_Space);
  ASSERT_TRUE(waitFor("talking again", [&] { return host.capturing; }));
  ASSERT_TRUE(shell->router().pop());
  ASSERT_TRUE(at(QStringLiteral("/ptt")));
  ASSERT_TRUE(waitFor("the microphone stopped", [&] { return !host.capturing; }));
  auto service = tarn::platform::ViewModel::defaultContainer()->read(tarn::ptt::pttServiceProvider);
  EXPECT_EQ(service->state().talk, tarn::ptt::PttTalk::idle);
  EXPECT_EQ(service->state().channelId, QStringLiteral("c-ops"));  // closing the screen does not leave
  QTest::keyRelease(window, Qt::Key_Space);

  click(QStringLiteral("ptt-channel-c-ops"));
  ASSERT_TRUE(at(QStringLiteral("/ptt/c-ops")));
  ASSERT_TRUE(statusIs(QStringLiteral("Ready")));
  click(QStringLiteral("ptt-leave"));
  ASSERT_TRUE(at(QStringLiteral("/ptt")));
  ASSERT_TRUE(gone(QStringLiteral("ptt-open-badge")));
}

TEST_F(PttWindow, TheDesktopTalkKeyTalksWhileTheChannelScreenShows) {
  // The host's global hot keys: what App registers is recorded, presses are sent as the host does.
  auto& hub = tarn::platform::ChannelHub::instance();
  const QString keys = QStringLiteral("com.quorvane.velk/plugins/global_hot_keys");
  QStringList asked;
  hub.setMethodHandler(keys, [&asked](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    const QVariantMap m = args.toMap();
    asked.append(method + u' ' + m.value("id").toString() + u' ' + m.value("keys").toString());
    co_return true;
  });
  struct Unregister {
    tarn::platform::ChannelHub& hub;
    QString channel;
    ~Unregister() { hub.setMethodHandler(channel, {}); }
  } unregister{hub, keys};
  const auto press = [&](bool down) {
    tarn::test::runTask(
        hub.invokeApp(keys, QStringLiteral("onHotKey"),
                      QVariantMap{{QStringLiteral("id"), QStringLiteral("velk.ptt")}, {QStringLiteral("down"), down}}));
  };
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/ptt/c-ops")));
  ASSERT_TRUE(statusIs(QStringLiteral("Ready")));
  ASSERT_TRUE(waitFor("the talk key", [&] { return asked.contains("register velk.ptt ctrl+shift+space"); }));

  // Pressed from anywhere on the desktop: talking; a second press ends it (held or latched).
  press(true);
  ASSERT_TRUE(waitFor("talking by the key", [&] { return status().startsWith(QStringLiteral("You are talking")); }));
  press(false);
  press(true);
  press(false);
  ASSERT_TRUE(statusIs(QStringLiteral("Ready")));

  // The screen goes: the key is given up.
  ASSERT_TRUE(shell->router().pop());
  ASSERT_TRUE(waitFor("the key given up", [&] { return asked.contains("unregister velk.ptt "); }));
}

TEST_F(PttWindow, EmptyAndFailedLists) {
  server.setRoute({{"method", "GET"},
                   {"path", "/api/v1/me/ptt/channels"},
                   {"body", QJsonObject{{"items", QJsonArray{}}, {"next_cursor", QJsonValue()}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/ptt")));
  ASSERT_TRUE(waitFor("the empty panel", [&] { return showsNow(QStringLiteral("ptt-empty")); }));
  screenshots(QStringLiteral("empty"));
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/me/ptt/channels"}, {"status", 503}, {"body", QJsonObject{}}});
  click(QStringLiteral("page-back"));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/ptt")));
  ASSERT_TRUE(waitFor("the failed panel", [&] { return showsNow(QStringLiteral("ptt-failed")); }));
  ASSERT_TRUE(waitFor("its retry", [&] { return showsNow(QStringLiteral("ptt-retry")); }));
  screenshots(QStringLiteral("failed"));
  server.setRoute({{"method", "GET"},
                   {"path", "/api/v1/me/ptt/channels"},
                   {"body", QJsonObject{{"items", QJsonArray{}}, {"next_cursor", QJsonValue()}}}});
  click(QStringLiteral("ptt-retry"));
  ASSERT_TRUE(waitFor("empty after the retry", [&] { return showsNow(QStringLiteral("ptt-empty")); }));
}

}  // namespace
