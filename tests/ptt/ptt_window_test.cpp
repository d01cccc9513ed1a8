// Push-to-talk in the whole app's window against the stand-in server: the channel list (with
// its empty and failed panels), a channel's screen joined on opening, hold to talk by pointer
// and by Space, the channel's talk-notification switch (saved with its version, put back when the
// save is refused), and leaving. The host's audio channel is the stand-in (no sound card here).
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-ptt-<step>-<light|dark>-<width>.png.
#include "app/platform/state/view_model.h"
#include "app/ptt/ptt_providers.h"
#include "app/ptt/ptt_records.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/ptt/ptt_host_stand_in.h"

#include <QtGui/QAccessible>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitFor;

// The host's global hot keys: what App registers is recorded as "<method> <id> <keys>".
struct HotKeysStandIn {
  tarn::platform::ChannelHub& hub = tarn::platform::ChannelHub::instance();
  const QString channel = QStringLiteral("com.quorvane.velk/plugins/global_hot_keys");
  QStringList asked;
  HotKeysStandIn() {
    hub.setMethodHandler(channel, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
      const QVariantMap m = args.toMap();
      asked.append(method + u' ' + m.value("id").toString() + u' ' + m.value("keys").toString());
      co_return true;
    });
  }
  ~HotKeysStandIn() { hub.setMethodHandler(channel, {}); }
};

class PttWindow : public tarn::test::SignInWindowTest {
 protected:
  PttWindow() { shotPrefix = QStringLiteral("ptt"); }
  QString status() {
    QQuickItem* i = visibleItem(window->contentItem(), QStringLiteral("ptt-status"));
    return i ? i->property("text").toString() : QString();
  }
  // What a screen reader says for the control.
  QString spoken(const QString& name) {
    QQuickItem* i = item(name);
    QAccessibleInterface* a = i ? QAccessible::queryAccessibleInterface(i) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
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
  // The recent section opens on its toggle, and stays open for the channel (a device choice).
  EXPECT_FALSE(showsNow(QStringLiteral("ptt-recent")));
  click(QStringLiteral("ptt-recent-toggle"));
  ASSERT_TRUE(waitFor("the recent talk", [&] { return showsNow(QStringLiteral("ptt-recent-tx-seed-1")); }));
  auto prefs = tarn::platform::ViewModel::defaultContainer()->read(tarn::ptt::pttKeyPrefsProvider);
  EXPECT_TRUE(prefs->value().recentOpen.contains(QStringLiteral("c-ops")));
  screenshots(QStringLiteral("channel"));

  // The talk notification in the settings sheet: read when the screen opens, switched off by
  // pointer (saved with the version read), then a refused save puts the switch back with a toast.
  click(QStringLiteral("ptt-settings"));
  EXPECT_FALSE(showsNow(QStringLiteral("ptt-leave-direct")));  // not a private channel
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
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("ptt-notify-talk")));

  // Pointer: held down, the floor comes; let go, it goes back.
  QQuickItem* talk = item(QStringLiteral("ptt-talk"));
  ASSERT_NE(talk, nullptr);
  tarn::test::scrollIntoView(window, talk);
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
  HotKeysStandIn hotKeys;
  QStringList& asked = hotKeys.asked;
  const auto press = [&](bool down) {
    tarn::test::runTask(hotKeys.hub.invokeApp(
        hotKeys.channel, QStringLiteral("onHotKey"),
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
  server.setState({{"ptt.users_without_channels", QJsonArray{"u-demo"}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/ptt")));
  ASSERT_TRUE(waitFor("the empty panel", [&] { return showsNow(QStringLiteral("ptt-empty")); }));
  screenshots(QStringLiteral("empty"));
  server.addFault({{"method", "GET"}, {"path", "/api/v1/me/ptt/channels"}, {"mode", "fail"}, {"status", 503}});
  click(QStringLiteral("page-back"));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/ptt")));
  ASSERT_TRUE(waitFor("the failed panel", [&] { return showsNow(QStringLiteral("ptt-failed")); }));
  ASSERT_TRUE(waitFor("its retry", [&] { return showsNow(QStringLiteral("ptt-retry")); }));
  screenshots(QStringLiteral("failed"));
  click(QStringLiteral("ptt-retry"));
  ASSERT_TRUE(waitFor("empty after the retry", [&] { return showsNow(QStringLiteral("ptt-empty")); }));
}

TEST_F(PttWindow, TheDialersStripSwitchesStarsAndTalksFromAFavouriteChip) {
  server.setState({{"ptt.generated_channels", 1}});  // a fourth channel to star
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 860);
  auto service = tarn::platform::ViewModel::defaultContainer()->read(tarn::ptt::pttServiceProvider);
  const auto onAirIn = [&](const char* id) {
    return service->state().channelId == QLatin1String(id) && service->state().link == tarn::ptt::PttLinkStatus::ready;
  };
  click(QStringLiteral("shell-tab-keypad"));
  // The default channel was joined by itself: the strip names it with its members.
  ASSERT_TRUE(waitFor("the strip", [&] { return showsNow(QStringLiteral("dialer-ptt")) && onAirIn("c-ops"); }));
  ASSERT_TRUE(waitFor("the strip's text", [&] {
    return textOf(QStringLiteral("dialer-ptt-text")).startsWith(QStringLiteral("Operations · "));
  }));
  EXPECT_EQ(spoken(QStringLiteral("dialer-ptt-leave")), QStringLiteral("Leave Operations"));
  ASSERT_TRUE(shown(QStringLiteral("dialer-ptt-talk")));
  EXPECT_FALSE(showsNow(QStringLiteral("dialer-ptt-favs")));  // no favourites yet
  screenshots(QStringLiteral("dialer-strip"));

  // The pill opens the switcher: the joined channel marked, the disabled one left out.
  click(QStringLiteral("dialer-ptt-open"));
  ASSERT_TRUE(steady(QStringLiteral("ptt-switch-c-ops")));
  EXPECT_TRUE(showsNow(QStringLiteral("ptt-switch-active")));
  EXPECT_TRUE(showsNow(QStringLiteral("ptt-switcher-page")));
  EXPECT_TRUE(showsNow(QStringLiteral("ptt-switcher-direct")));
  EXPECT_FALSE(showsNow(QStringLiteral("ptt-switch-c-night")));
  // Esc closes it; Return on the pill opens it again.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("ptt-switch-c-ops")));
  item(QStringLiteral("dialer-ptt-open"))->forceActiveFocus();
  key(Qt::Key_Return);
  ASSERT_TRUE(steady(QStringLiteral("ptt-switch-c-ops")));
  // Three stars at most: each saved, the rows re-sorted with the favourites first.
  for (const char* id : {"c-site", "c-ops", "c-announce"}) click(QStringLiteral("ptt-star-") + QLatin1String(id));
  ASSERT_TRUE(waitFor("three favourites", [&] {
    return tarn::ptt::pttFavouriteIds(service->state().channels) == QStringList{"c-site", "c-ops", "c-announce"};
  }));
  EXPECT_EQ(item(QStringLiteral("ptt-star-c-site"))->property("tooltip").toString(),
            QStringLiteral("Remove Site team from favourites"));
  QTest::mouseMove(window, QPoint(window->width() / 2, 8));  // the last star's tooltip goes
  click(QStringLiteral("ptt-star-gen-0000"));
  ASSERT_TRUE(waitFor("the full toast", [&] {
    return textOf("tarn-toast-message") == "You can have 3 favourite channels. Remove one first.";
  }));
  EXPECT_EQ(tarn::ptt::pttFavouriteIds(service->state().channels).size(), 3);
  // A failed save puts the star back and says so.
  server.addFault({{"method", "PUT"}, {"path", "/api/v1/me/ptt/favourites"}, {"status", 500}});
  click(QStringLiteral("ptt-star-c-announce"));
  ASSERT_TRUE(waitFor("the toast", [&] { return textOf("tarn-toast-message") == "The favourites were not saved."; }));
  ASSERT_TRUE(
      waitFor("the star back", [&] { return tarn::ptt::pttFavouriteIds(service->state().channels).size() == 3; }));
  screenshots(QStringLiteral("switcher"));  // a new width builds the pad anew, without the sheet
  ASSERT_TRUE(gone(QStringLiteral("ptt-switch-c-ops")));

  // The chips: favourites where the user can talk (not the listen-only one), held to talk.
  ASSERT_TRUE(shown(QStringLiteral("dialer-ptt-fav-c-site")));
  EXPECT_TRUE(showsNow(QStringLiteral("dialer-ptt-fav-c-ops")));
  EXPECT_FALSE(showsNow(QStringLiteral("dialer-ptt-fav-c-announce")));
  QQuickItem* chip = nullptr;
  ASSERT_TRUE(tarn::test::waitSteady(window, QStringLiteral("dialer-ptt-fav-c-site"), &chip));
  const QPoint centre = chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint();
  QTest::mousePress(window, Qt::LeftButton, {}, centre);
  ASSERT_TRUE(waitFor("talking in the chip's channel",
                      [&] { return onAirIn("c-site") && service->state().talk == tarn::ptt::PttTalk::talking; }));
  EXPECT_TRUE(host.capturing);
  screenshots(QStringLiteral("dialer-chip-talking"));
  QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
  ASSERT_TRUE(waitFor("the talk over", [&] { return service->state().talk == tarn::ptt::PttTalk::idle; }));
  EXPECT_FALSE(host.capturing);

  // By keyboard a chip only switches; the leave button leaves; the pill then joins the last used.
  item(QStringLiteral("dialer-ptt-open"))->forceActiveFocus();
  ASSERT_TRUE(tabTo(QStringLiteral("dialer-ptt-fav-c-ops"), 6));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor("switched by keyboard", [&] { return onAirIn("c-ops"); }));
  EXPECT_EQ(service->state().talk, tarn::ptt::PttTalk::idle);
  click(QStringLiteral("dialer-ptt-leave"));
  ASSERT_TRUE(waitFor("left", [&] { return !service->state().channelId; }));
  ASSERT_TRUE(
      waitFor("the join text", [&] { return textOf(QStringLiteral("dialer-ptt-text")) == "Join push to talk"; }));
  EXPECT_FALSE(showsNow(QStringLiteral("dialer-ptt-talk")));
  EXPECT_EQ(spoken(QStringLiteral("dialer-ptt-open")), QStringLiteral("Join Operations"));
  click(QStringLiteral("dialer-ptt-open"));
  ASSERT_TRUE(waitFor("the last used joined", [&] { return onAirIn("c-ops"); }));
}

TEST_F(PttWindow, APrivateChannelWithPickedColleaguesAndItsSettingsSheet) {
  HotKeysStandIn hotKeys;
  QStringList& asked = hotKeys.asked;
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  auto service = tarn::platform::ViewModel::defaultContainer()->read(tarn::ptt::pttServiceProvider);
  click(QStringLiteral("shell-tab-keypad"));
  ASSERT_TRUE(waitFor("the strip", [&] { return showsNow(QStringLiteral("dialer-ptt")); }));
  click(QStringLiteral("dialer-ptt-open"));
  click(QStringLiteral("ptt-switcher-direct"));
  ASSERT_TRUE(at(QStringLiteral("/ptt/direct/new")));

  // The picker: everyone with an extension but the user; a search narrows, the choice stays.
  ASSERT_TRUE(shown(QStringLiteral("ptt-colleague-u-ines")));
  EXPECT_FALSE(showsNow(QStringLiteral("ptt-colleague-u-demo")));
  EXPECT_FALSE(item(QStringLiteral("ptt-colleagues-talk"))->isEnabled());
  click(QStringLiteral("ptt-colleague-u-ines"));
  clickAndType(QStringLiteral("ptt-colleagues-search"), QStringLiteral("bra"));
  ASSERT_TRUE(gone(QStringLiteral("ptt-colleague-u-ines")));
  ASSERT_TRUE(tabTo(QStringLiteral("ptt-colleague-u-bram")));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitFor("two picked", [&] {
    return item(QStringLiteral("ptt-colleagues-talk"))->property("label").toString() == "Talk with 2 colleagues";
  }));
  screenshots(QStringLiteral("colleagues"));
  // A refused creation keeps the picker with its choice.
  server.addFault({{"method", "POST"}, {"path", "/api/v1/me/ptt/direct-channels"}, {"status", 500}});
  click(QStringLiteral("ptt-colleagues-talk"));
  ASSERT_TRUE(waitFor("the toast",
                      [&] { return textOf("tarn-toast-message") == "The private channel could not be started."; }));
  EXPECT_TRUE(at(QStringLiteral("/ptt/direct/new")));
  click(QStringLiteral("ptt-colleagues-talk"));
  ASSERT_TRUE(waitFor("the private channel's screen", [&] { return location().startsWith("/ptt/direct-"); }));
  const QString route = location();
  ASSERT_TRUE(statusIs(QStringLiteral("Ready")));
  EXPECT_EQ(service->state().currentChannel()->kind, QStringLiteral("direct"));
  EXPECT_EQ(service->state().currentChannel()->memberNames,
            (QStringList{"Demo User", QString::fromUtf8("Inès Moreau"), "Bram"}));

  // Its settings sheet: the talk notification, the desktop key (F9 chosen: registered at once
  // and kept), and leaving the private channel.
  click(QStringLiteral("ptt-settings"));
  ASSERT_TRUE(steady(QStringLiteral("ptt-leave-direct")));
  ASSERT_TRUE(shown(QStringLiteral("ptt-notify-talk")));
  ASSERT_TRUE(shown(QStringLiteral("ptt-desktop-key-ctrlShiftSpace")));
  EXPECT_TRUE(
      QAccessible::queryAccessibleInterface(item(QStringLiteral("ptt-desktop-key-ctrlShiftSpace")))->state().checked);
  screenshots(QStringLiteral("settings-sheet"));
  click(QStringLiteral("ptt-desktop-key-f9"));
  ASSERT_TRUE(waitFor("F9 registered", [&] { return asked.contains("register velk.ptt f9"); }));
  auto prefs = tarn::platform::ViewModel::defaultContainer()->read(tarn::ptt::pttKeyPrefsProvider);
  EXPECT_EQ(prefs->value().desktopKey, tarn::types::PttDesktopKey::f9);
  click(QStringLiteral("ptt-desktop-key-off"));
  ASSERT_TRUE(waitFor("no key", [&] { return asked.last() == "unregister velk.ptt "; }));
  click(QStringLiteral("ptt-leave-direct"));
  ASSERT_TRUE(waitFor("left and gone", [&] { return location() != route && !service->state().channelId; }));
  EXPECT_TRUE(std::none_of(service->state().channels.begin(), service->state().channels.end(),
                           [&](const tarn::ptt::PttChannelInfo& c) { return c.kind == u"direct"; }));
}

}  // namespace
