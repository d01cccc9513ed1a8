// The desktop shell against a host's tray service stand-in: the whole menu goes to the host,
// again only when it changed and again when a tray comes; a chosen key runs through the one
// runner (the shell's own keys, a feature part's key to its chooser, the update check without
// an updater only logged); signing in and out changes the menu; quit stops and quits once.
#include "app/desktop/shell/desktop_shell.h"

#include "app/desktop/public/start_at_login.h"

#include "app/call/media/call_info.h"
#include "app/core/accounts/update_check.h"
#include "app/core/history/recents_providers.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/platform/async/detach.h"

#include "app/platform/channels/channels.h"
#include "app/platform/channels/global_hot_keys.h"
#include "app/platform/channels/tray_menu_part.h"
#include "app/registry/host_providers.h"
#include "tests/desktop/tray_items.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonObject>
#include <QtCore/QVariantMap>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tarn;
using test::runTask;
using test::waitUntil;

namespace {

const QString kTray = QStringLiteral("com.quorvane.velk/plugins/tray");
const QString kLogin = QStringLiteral("com.quorvane.velk/login_item");
const QString kNotices = QStringLiteral("com.quorvane.velk/plugins/local_notifications");

QStringList keysOf(const QVariantList& items) { return test::trayKeysOf(items); }

struct Shell : ::testing::Test {
  void SetUp() override {
    hub.setMethodHandler(kTray, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
      if (method == u"setContextMenu") menus.append(args.toMap().value("items").toList());
      if (method == u"setToolTip") tips.append(args.toMap().value("text").toString());
      if (method == u"setIconState") badges.append(args.toMap().value("title").toString());
      co_return true;
    });
    hub.setMethodHandler(kLogin, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
      if (method == u"launchAtStartupSetEnabled") autostart = args.toMap().value("setEnabledValue").toBool();
      co_return autostart;
    });
  }
  void makeShell() {
    desktop::DesktopShell::Hooks hooks;
    hooks.showWindow = [this] { actions.append("show"); };
    hooks.open = [this](const QString& route) { actions.append(route); };
    hooks.tab = [this](const QString& tab) { actions.append("tab " + tab); };
    hooks.quitApp = [this] { actions.append("quit"); };
    hooks.action = [this](const QString& action) { actions.append("action " + action); };
    hooks.hotKeys = &hotKeys;
    hooks.windowInFront = [this] { return inFront; };
    shell = std::make_unique<desktop::DesktopShell>(*session.container, hub, desktop::TrayCatalogue{}, hooks);
  }
  void click(const QString& key) { runTask(hub.invokeApp(kTray, "onTrayMenuItemClick", QVariantMap{{"key", key}})); }

  test::SignedInSession session;
  platform::ChannelHub hub;
  platform::GlobalHotKeys hotKeys{hub};
  QList<QVariantList> menus;
  QStringList tips;
  QStringList badges;
  QStringList actions;
  bool autostart = false;
  bool inFront = false;
  std::unique_ptr<desktop::DesktopShell> shell;
};

}  // namespace

TEST_F(Shell, TheWholeMenuGoesToTheHostAndFollowsTheSignInAndTheParts) {
  makeShell();
  ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty(); }));
  EXPECT_EQ(keysOf(menus.last()), (QStringList{"status", "-", "open", "-", "version", "check_for_updates", "about",
                                               "autostart", "-", "quit"}));
  EXPECT_EQ(tips.last(), "TarnPhone: signed out");
  EXPECT_TRUE(shell->trayUp());

  // Nothing changed: nothing is sent.
  const int sent = menus.size();
  shell->refreshTray();
  EXPECT_EQ(menus.size(), sent);
  // A new tray (the host tells): all again.
  runTask(hub.invokeApp(kTray, "onTrayAvailable", QVariantMap{{"available", true}}));
  ASSERT_TRUE(waitUntil([&] { return menus.size() == sent + 1; }));

  session.signIn();
  // The first sign-in turns start at login on (this build asks nothing).
  ASSERT_TRUE(waitUntil([&] { return autostart; }));
  const auto autostartChecked = [&] {
    for (const QVariant& v : menus.last())
      if (v.toMap().value("key") == "autostart") return v.toMap().value("checked").toBool();
    return false;
  };
  ASSERT_TRUE(waitUntil(autostartChecked));
  // A feature's part in the work group, its key going back to it.
  QStringList chosen;
  auto board = session.container->read(platform::trayMenuBoardProvider);
  platform::TrayMenuPart part(board, "test", {platform::TrayGroup::work, 5},
                              [&](const QString& key) { chosen.append(key); });
  part.show({QVariantMap{{"type", "normal"}, {"key", "test.count"}, {"label", "3 of something"}}});
  part.setBadge(3);
  ASSERT_TRUE(waitUntil([&] { return keysOf(menus.last()).contains("test.count"); }));
  // The unread total of the rooms the user is in (5 in the fixture) comes after the parts.
  const auto unreadLabel = [&] {
    for (const QVariant& v : menus.last())
      if (v.toMap().value("key") == "count.unread") return v.toMap().value("label").toString();
    return QString();
  };
  ASSERT_TRUE(waitUntil([&] { return unreadLabel() == "5 unread"; })) << unreadLabel().toStdString();
  const QStringList keys = keysOf(menus.last());
  EXPECT_EQ(keys.mid(keys.indexOf("new.call"), 4),
            (QStringList{"new.call", "new.message", "test.count", "count.unread"}));
  EXPECT_TRUE(keys.contains("settings"));
  click("test.count");
  ASSERT_TRUE(waitUntil([&] { return chosen.size() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return !badges.isEmpty() && badges.last() == " 3"; }));
  click("count.unread");
  ASSERT_TRUE(waitUntil([&] { return actions.contains("tab messages"); }));

  session.signOut();
  ASSERT_TRUE(waitUntil([&] { return !keysOf(menus.last()).contains("new.call"); }));
  EXPECT_FALSE(keysOf(menus.last()).contains("count.unread"));
  EXPECT_EQ(badges.last(), "");  // signed out: no badge

  // The entry removed by hand: unchecked after the next reading; signing in again asks nothing.
  autostart = false;
  session.clock.advance(tarn::platform::Millis(61000));
  ASSERT_TRUE(waitUntil([&] { return !autostartChecked(); }));
  session.signIn();
  ASSERT_TRUE(waitUntil([&] { return keysOf(menus.last()).contains("new.call"); }));
  EXPECT_FALSE(autostart);
}

TEST_F(Shell, ChosenKeysRunThroughOneRunnerThatNeverRaises) {
  hub.setMethodHandler("velk/dock", [this](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    actions.append("dock " + method);
    co_return QVariant();
  });
  makeShell();
  ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty(); }));
  click("open");
  click("about");
  click("new.call");
  ASSERT_TRUE(waitUntil([&] { return actions.size() >= 4; }));
  // The about panel is the host's and does not bring the window.
  EXPECT_EQ(actions, (QStringList{"show", "dock about", "show", "tab keypad"}));

  // A new message: the messages tab, then its new-message flow.
  actions.clear();
  click("new.message");
  session.clock.advance(tarn::platform::Millis(300));
  ASSERT_TRUE(waitUntil([&] { return actions.size() == 3; }));
  EXPECT_EQ(actions, (QStringList{"show", "tab messages", "action newMessage"}));

  // Start at login: toggled through the host's login item, the mark follows what it reports.
  click("autostart");
  ASSERT_TRUE(waitUntil([&] {
    for (const QVariant& v : menus.last())
      if (v.toMap().value("key") == "autostart") return v.toMap().value("checked").toBool();
    return false;
  }));
  EXPECT_TRUE(autostart);

  // No updater on this host, a call key without a call, an unknown key: logged or nothing.
  runTask(shell->handleTrayAction("check_for_updates"));
  runTask(shell->handleTrayAction("call.hangup"));
  runTask(shell->handleTrayAction("nobody.has.this"));
  // A failing host: logged, not raised.
  hub.setMethodHandler(kLogin, [](const QString&, const QVariant&) -> QCoro::Task<QVariant> {
    throw platform::ChannelError("failed", "refused");
    co_return QVariant();
  });
  runTask(shell->handleTrayAction("autostart"));

  // Quit stops the phone and quits, once.
  runTask(shell->handleTrayAction("quit"));
  runTask(shell->handleTrayAction("quit"));
  EXPECT_EQ(actions.count("quit"), 1);
}

// "check_for_updates" asks the host's updater; a host without one (this Linux build) or with a
// failing one leaves the check to the app: the server's versions, checked only (nothing is
// opened, downloaded or run), logged, never raised, answered with a notice, and the window stays
// where it is.
TEST_F(Shell, CheckForUpdatesOnlyChecksAndIsLoggedWithOrWithoutAnUpdater) {
  static QStringList logged;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    if (m.startsWith("[desktop] no host updater") || m.startsWith("[desktop] update check") ||
        m.startsWith("[desktop] host updater"))
      logged.append(m);
  });
  QStringList unhandled;
  const platform::UnhandledErrorHook hook =
      platform::setUnhandledErrorHook([&](std::exception_ptr, const QString& context) { unhandled.append(context); });
  QStringList opened;
  hub.setMethodHandler("com.quorvane.velk/plugins/url_launcher",
                       [&](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                         opened.append(method);
                         co_return true;
                       });
  // The app's own check answers with a notice, even over the window in front.
  QStringList notices;
  hub.setMethodHandler(kNotices, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    const QVariantMap m = args.toMap();
    if (method == u"show")
      notices.append(m.value("tag").toString() + u' ' + m.value("title").toString() + u' ' +
                     m.value("body").toString());
    co_return QVariant();
  });
  inFront = true;
  session.signIn();
  session.setProfile(QJsonObject{{"app_recommended_version", "999.1"}});
  makeShell();
  ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty(); }));

  enum class Updater { none, answers, fails };
  const QString offered = "update-check Check for Updates\u2026 app.appupdate.available";
  const struct Case {
    const char* name;
    Updater updater;
    QStringList logs;  // each line's start
    int hostChecks;
    QStringList notices;
  } cases[] = {
      {"no updater",
       Updater::none,
       {"[desktop] no host updater: the app checks the server's versions", "[desktop] update check: available"},
       0,
       {offered}},
      {"an updater that checks", Updater::answers, {}, 1, {}},
      {"a failing updater",
       Updater::fails,
       {"[desktop] host updater failed: ", "[desktop] no host updater: the app checks the server's versions",
        "[desktop] update check: available"},
       1,
       {offered}},
  };
  platform::ChannelHub& process = platform::ChannelHub::instance();
  const QString updater = QStringLiteral("com.quorvane.velk/updater");
  for (const Case& c : cases) {
    logged.clear();
    notices.clear();
    int hostChecks = 0;
    if (c.updater == Updater::none)
      process.setMethodHandler(updater, {});
    else
      process.setMethodHandler(
          updater,
          [&, fails = c.updater == Updater::fails](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
            if (method == u"checkForUpdates") ++hostChecks;
            if (fails) throw platform::ChannelError("failed", "the updater broke");
            co_return QVariant();
          });
    click("check_for_updates");
    const bool done = waitUntil([&] { return logged.size() == c.logs.size() && hostChecks == c.hostChecks; });
    EXPECT_TRUE(done) << c.name << ": " << logged.join(" | ").toStdString();
    for (qsizetype i = 0; i < std::min(logged.size(), c.logs.size()); ++i)
      EXPECT_TRUE(logged[i].startsWith(c.logs[i])) << c.name << ": " << logged[i].toStdString();
    if (!c.logs.isEmpty()) {
      EXPECT_TRUE(waitUntil([&] { return notices == c.notices; }))
          << c.name << ": " << notices.join(" | ").toStdString();
    } else {
      EXPECT_EQ(notices, c.notices) << c.name;
    }
  }
  process.setMethodHandler(updater, {});
  qInstallMessageHandler(previous);
  platform::setUnhandledErrorHook(hook);

  // The server's newer version is offered, and only offered.
  const core::UpdateCheckState& updates = session.container->read(core::updateCheckProvider);
  ASSERT_TRUE(updates.offer.has_value());
  EXPECT_EQ(updates.offer->version, QStringLiteral("999.1"));
  EXPECT_FALSE(updates.installing);
  EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
  EXPECT_TRUE(actions.isEmpty()) << actions.join(", ").toStdString();  // the window is not brought
  EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join(", ").toStdString();

  // Nothing newer on the server: this build's updates are not the app's to offer, and it says so.
  session.setProfile(QJsonObject{});
  notices.clear();
  click("check_for_updates");
  EXPECT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
  EXPECT_EQ(notices, QStringList{"update-check Check for Updates\u2026 app.appupdate.not_store_build"});
}

// New texts of the run (the root chain's TrayHost sets their revision): the tool tip and the
// status line in the new language, sent once; the same revision again sends nothing.
TEST_F(Shell, NewTextsBuildTheTrayAgain) {
  // Shared with the catalogue: the shell (the fixture's) outlives this body.
  const auto german = std::make_shared<QHash<QString, QString>>();
  const desktop::TrayCatalogue catalogue = [german](const QString& key, const QVariantMap&) {
    return german->value(key, key);
  };
  shell = std::make_unique<desktop::DesktopShell>(*session.container, hub, catalogue);
  ASSERT_TRUE(waitUntil([&] { return !tips.isEmpty(); }));
  EXPECT_EQ(tips.last(), "TarnPhone: signed out");
  const auto statusLabel = [&] {
    for (const QVariant& v : menus.last())
      if (v.toMap().value("key") == "status") return v.toMap().value("label").toString();
    return QString();
  };
  const QString english = statusLabel();
  *german = {{"app.desktop.tray.signed_out", "TarnPhone: abgemeldet"},
             {"app.desktop.tray.status.signed_out", "Abgemeldet"}};
  auto& revision = session.container->readNotifier(shell::trayTextRevisionProvider);
  revision.setState(1);
  ASSERT_TRUE(waitUntil([&] { return tips.last() == "TarnPhone: abgemeldet"; })) << tips.last().toStdString();
  EXPECT_NE(statusLabel(), english);
  EXPECT_TRUE(statusLabel().contains("Abgemeldet")) << statusLabel().toStdString();
  const int sent = menus.size();
  revision.setState(1);
  shell->refreshTray();
  EXPECT_EQ(menus.size(), sent);
}

TEST_F(Shell, TheSettingsSwitchChangesTheLoginItemAndFollowsWhatItReports) {
  auto& login = session.container->readNotifier(desktop::startAtLoginProvider);
  const auto autostartChecked = [&] {
    if (menus.isEmpty()) return false;
    for (const QVariant& v : menus.last())
      if (v.toMap().value("key") == "autostart") return v.toMap().value("checked").toBool();
    return false;
  };
  // Without a shell nothing changes.
  runTask(login.set(true));
  EXPECT_FALSE(autostart);
  makeShell();
  ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty(); }));
  runTask(login.set(true));
  EXPECT_TRUE(autostart);
  EXPECT_TRUE(session.container->read(desktop::startAtLoginProvider));
  ASSERT_TRUE(waitUntil(autostartChecked));  // the tray's mark follows the switch
  // The system refuses: the value read back stands, not the one asked for.
  hub.setMethodHandler(kLogin,
                       [this](const QString&, const QVariant&) -> QCoro::Task<QVariant> { co_return autostart; });
  runTask(login.set(false));
  EXPECT_TRUE(session.container->read(desktop::startAtLoginProvider));
  // A change made outside the app shows at the next read.
  autostart = false;
  runTask(login.set(true));
  EXPECT_FALSE(session.container->read(desktop::startAtLoginProvider));
  ASSERT_TRUE(waitUntil([&] { return !autostartChecked(); }));
  // The shell gone: the switch changes nothing.
  shell.reset();
  runTask(login.set(true));
  EXPECT_FALSE(autostart);
}

TEST_F(Shell, OneNoticePerRingingCallWithdrawnWhenItEndsAndOneForAMissedCall) {
  QStringList notices;
  hub.setMethodHandler(kNotices, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    const QVariantMap m = args.toMap();
    notices.append(method + u' ' + m.value("tag").toString() +
                   (method == u"show" ? u' ' + m.value("title").toString() : QString()));
    co_return QVariant();
  });
  session.signIn();
  makeShell();
  call::CallInfo ringing;
  ringing.id = "c-1";
  ringing.direction = types::CallDirection::incoming;
  ringing.remoteNumber = "+41440001111";
  ringing.remoteName = QStringLiteral("Dana <b>R</b>");
  ringing.state = types::CallState::incoming;
  shell->onPhoneState({ringing}, std::nullopt);
  shell->onPhoneState({ringing}, std::nullopt);  // the same call again: no second notice
  ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }));
  EXPECT_EQ(notices[0], "show incoming:c-1 Incoming call from Dana <b>R</b>");
  // Its click brings the window, where the ringing call's screen is; another action does nothing.
  runTask(hub.invokeApp(kNotices, "onNotificationAction", QVariantMap{{"tag", "incoming:c-1"}, {"action", "later"}}));
  runTask(hub.invokeApp(kNotices, "onNotificationAction", QVariantMap{{"tag", "incoming:c-1"}, {"action", "default"}}));
  EXPECT_EQ(actions, QStringList{"show"});
  actions.clear();

  // Missed: the ringing notice goes, a missed one comes; a click opens the missed calls.
  call::CallInfo missed = ringing;
  missed.state = types::CallState::ended;
  missed.endReason = types::CallEndReason::missed;
  shell->onPhoneState({}, missed);
  shell->onPhoneState({}, missed);
  ASSERT_TRUE(waitUntil([&] { return notices.size() == 3; })) << notices.join(", ").toStdString();
  EXPECT_EQ(notices[1], "cancel incoming:c-1");
  EXPECT_EQ(notices[2], "show missed:c-1 Missed call from Dana <b>R</b>");
  runTask(hub.invokeApp(kNotices, "onNotificationAction", QVariantMap{{"tag", "missed:c-1"}, {"action", "default"}}));
  EXPECT_EQ(actions, (QStringList{"show", "tab calls missed"}));

  // With the window in front, a ringing call gets no notice, nor does a missed one.
  inFront = true;
  ringing.id = "c-2";
  shell->onPhoneState({ringing}, missed);
  shell->onPhoneState({}, missed);
  missed.id = "c-3";
  shell->onPhoneState({}, missed);
  runTask(shell->handleTrayAction("open"));
  EXPECT_EQ(notices.size(), 3);
}

TEST_F(Shell, TheDesktopHotKeysFollowTheOptionAndATakenOneLeavesTheOthers) {
  const QString keys = QStringLiteral("com.quorvane.velk/plugins/global_hot_keys");
  QStringList asked;
  hub.setMethodHandler(keys, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    const QVariantMap m = args.toMap();
    asked.append(method + u' ' + m.value("id").toString() + u' ' + m.value("keys").toString());
    if (m.value("keys") == "ctrl+shift+h")
      throw platform::ChannelError("taken", "Ctrl+Shift+H is held by another program");
    co_return true;
  });
  makeShell();
  // Nothing is grabbed on the way to the first frame: the shell has sent its menu, not its keys.
  ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty(); }));
  EXPECT_TRUE(asked.isEmpty()) << asked.join(", ").toStdString();
  shell->windowShown();
  ASSERT_TRUE(waitUntil([&] { return asked.size() == 4; })) << asked.join(", ").toStdString();
  EXPECT_EQ(asked, (QStringList{"register desktop.answer ctrl+shift+a", "register desktop.hangup ctrl+shift+h",
                                "register desktop.mute ctrl+shift+m", "register desktop.show ctrl+shift+p"}));
  // The show key brings the window; the taken one is not heard.
  hotKeys.onHotKey("desktop.show", true);
  hotKeys.onHotKey("desktop.show", false);
  hotKeys.onHotKey("desktop.hangup", true);
  ASSERT_TRUE(waitUntil([&] { return actions.size() == 1; }));
  EXPECT_EQ(actions, QStringList{"show"});

  // Switched off: every one is given up, and the keys do nothing.
  auto extras = session.container->read(desktop::desktopExtrasProvider);
  desktop::DesktopPrefs prefs = extras->prefs();
  prefs.hotkeys = false;
  runTask(extras->save(prefs));
  ASSERT_TRUE(waitUntil([&] { return asked.size() == 8; })) << asked.join(", ").toStdString();
  EXPECT_EQ(asked.mid(4), (QStringList{"unregister desktop.answer ", "unregister desktop.hangup ",
                                       "unregister desktop.mute ", "unregister desktop.show "}));
  EXPECT_FALSE(shell->hotKeysOn());
  runTask(shell->onHotKey("show"));
  EXPECT_EQ(actions.size(), 1);
}
