// The host's plugins: all 24 registered once and in order, the ones without a Linux counterpart
// answering "not implemented", and the answers of those that have one. The D-Bus plugins talk
// to stand-ins for the notification server and the screen saver on a private session bus (the
// wallboard's hold reaches the screen saver that way too).
#include "host/plugins.h"

#include "app/call/phone/call_services.h"
#include "app/contactcentre/supervisor/wallboard.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtGui/QWindow>
#include <QtNetwork/QNetworkInformation>

#include <gtest/gtest.h>

#include "tests/ai/assistant/test_auth.h"
#include "tests/host/notification_server.h"
#include "tests/support/qt_test_support.h"

using namespace tarn::host;
using tarn::platform::ChannelError;
using tarn::platform::ChannelHub;
using tarn::test::runTask;

namespace {

// Compared element by element with what registerPlugins returns, so moving a plugin is a failure
// just as dropping one is.
const QStringList kOrder = {"deep_links",     "audio_player",        "connectivity",    "drag_and_drop",
                            "file_picker",    "file_selector",       "contacts",        "secure_storage",
                            "webrtc_media",   "geolocation",         "global_hot_keys", "review_prompt",
                            "biometrics",     "local_notifications", "barcode_scanner", "package_info",
                            "audio_recorder", "screen_info",         "share_sheet",     "tray",
                            "url_launcher",   "video_player",        "wake_lock",       "window_manager"};

using tarn::test::FakeNotifications;

// The class info gives the exported slots the interface name that callers address. As the class is
// declared in a .cpp file, its meta-object code comes from the .moc included at the end.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  int inhibits = 0;
  QList<uint> released;
 public slots:
  // Cookies count up from 701. A test that sets inhibits back to 0 therefore gets 701 for its
  // first hold and would see 702 for a second one.
  uint Inhibit(const QString&, const QString&) { return uint(700 + ++inhibits); }
  void UnInhibit(uint cookie) { released.append(cookie); }
};

struct Plugins : ::testing::Test {
  // One private session bus for the whole program, before anything opens the session bus.
  static void SetUpTestSuite() {
    bus = new QProcess();
    // Its socket in the test's own temporary folder: the session default is the system's one.
    bus->start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    if (!bus->waitForStarted(5000) ||
        !tarn::test::waitUntil([] { return bus->canReadLine(); }, std::chrono::seconds(5)))
      return;
    // With --print-address the daemon writes its address as a line on standard output; the
    // trailing newline must go before the address is used.
    const QByteArray address = bus->readLine().trimmed();
    // Qt opens its shared session bus connection once and keeps it, so the variable has to be set
    // before any plugin asks for that connection.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QDBusConnection services = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fakes"));
    services.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                            QDBusConnection::ExportAllSlots);
    services.registerService(QStringLiteral("org.freedesktop.Notifications"));
    services.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                            QDBusConnection::ExportAllSlots);
    services.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
  }
  static void TearDownTestSuite() {
    // Qt keeps a named connection open after the local handle goes out of scope, so it is closed
    // by name, and before the daemon goes away.
    QDBusConnection::disconnectFromBus(QStringLiteral("fakes"));
    bus->kill();
    bus->waitForFinished(3000);
    delete bus;
  }

  void SetUp() override {
    context.initialLink = QStringLiteral("velk://chat/room-1");
    context.version = QStringLiteral("1.2.3");
    context.buildNumber = QStringLiteral("45");
    // Asked at call time rather than copied: window is still null here, and a test may create it
    // after the plugins are registered.
    context.mainWindow = [this] { return window.get(); };
    context.trayAvailable = [] { return false; };
    context.keyStore = keyStore;
    // Records the link instead of starting a browser, and reports success, so launch answers true
    // for whatever reaches it.
    context.openUrl = [this](const QUrl& url) {
      opened.append(url);
      return true;
    };
    names = registerPlugins(hub, context);
  }
  QVariant call(const QString& plugin, const char* method, const QVariant& args = {}) {
    return runTask(hub.invoke(QString::fromLatin1(kPluginChannelPrefix) + plugin, QString::fromLatin1(method), args));
  }
  // Empty when the call succeeds, so comparing with an expected code fails if no error came.
  QString errorCode(const QString& plugin, const char* method, const QVariant& args = {}) {
    try {
      call(plugin, method, args);
    } catch (const ChannelError& e) {
      return e.code();
    }
    return {};
  }

  static inline QProcess* bus = nullptr;
  static inline FakeNotifications notifications;
  static inline FakeScreenSaver screenSaver;
  ChannelHub hub;
  PluginContext context;
  std::shared_ptr<tarn::core::MemoryKeyStore> keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
  std::unique_ptr<QWindow> window;
  QList<QUrl> opened;
  QStringList names;
};

}  // namespace

TEST_F(Plugins, AllTwentyFourAreRegisteredOnceInOrder) {
  EXPECT_EQ(names, kOrder);
  EXPECT_EQ(names.size(), 24);
  for (const QString& name : kOrder)
    EXPECT_TRUE(hub.hasMethodHandler("com.quorvane.velk/plugins/" + name)) << name.toStdString();

  // A second registry on the same hub accepts "tray" once although the hub already has a handler
  // for it. The duplicate check thus belongs to the registry's own list, and only the second add
  // throws.
  PluginRegistry again(hub);
  again.add({QStringLiteral("tray"), {}});
  EXPECT_THROW(again.add({QStringLiteral("tray"), {}}), std::logic_error);
}

TEST_F(Plugins, PluginsWithoutALinuxCounterpartAnswerNotImplemented) {
  const QStringList inert = {"audio_player",    "drag_and_drop",  "file_picker",   "file_selector",
                             "contacts",        "geolocation",    "review_prompt", "biometrics",
                             "barcode_scanner", "audio_recorder", "share_sheet",   "video_player"};
  // The method name is arbitrary: these twelve refuse whatever they are asked. The loop below
  // covers the other twelve, which refuse only names they do not know.
  for (const QString& name : inert) EXPECT_EQ(errorCode(name, "anything"), "not_implemented") << name.toStdString();
  // The others know their own methods only.
  for (const QString& name : kOrder) {
    if (inert.contains(name)) continue;
    EXPECT_EQ(errorCode(name, "noSuchMethod"), "not_implemented") << name.toStdString();
  }
}

TEST_F(Plugins, DeepLinksPackageInfoTrayAndScreens) {
  EXPECT_EQ(call("deep_links", "getInitialLink"), QVariant("velk://chat/room-1"));
  const QVariantMap info = call("package_info", "getAll").toMap();
  EXPECT_EQ(info.value("appName"), "TarnPhone");
  EXPECT_EQ(info.value("packageName"), "com.quorvane.velk");
  EXPECT_EQ(info.value("version"), "1.2.3");
  EXPECT_EQ(info.value("buildNumber"), "45");
  EXPECT_EQ(call("tray", "isAvailable"), QVariant(false));
  const QVariantList screens = call("screen_info", "screens").toList();
  ASSERT_FALSE(screens.isEmpty());  // the offscreen platform has one
  EXPECT_GT(screens.first().toMap().value("width").toInt(), 0);
  EXPECT_EQ(screens.first().toMap().value("primary"), QVariant(true));
  // Only the type is checked, since the machine running the test may have no audio or video
  // devices and the list may be empty.
  EXPECT_EQ(call("webrtc_media", "enumerateDevices").typeId(), QMetaType::QVariantList);

  // A default context has no link, window, key store or callbacks, yet registration must still
  // work. The missing initial link comes back as an invalid value, not as an error.
  ChannelHub bare;
  PluginContext none;
  registerPlugins(bare, none);
  EXPECT_FALSE(runTask(bare.invoke("com.quorvane.velk/plugins/deep_links", "getInitialLink")).isValid());
}

TEST_F(Plugins, ConnectivityAnswersOneConnectionKindOrUnavailable) {
  // Which one depends on the machine's network information backend: asked here first.
  if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    try {
      call("connectivity", "check");
      ADD_FAILURE() << "answered without a network information backend";
    } catch (const ChannelError& e) {
      EXPECT_EQ(e.code(), "unavailable");
    }
    return;
  }
  const QVariantList kinds = call("connectivity", "check").toList();
  ASSERT_EQ(kinds.size(), 1);
  // Only a Disconnected reachability has to give "none". Every other state, including an unknown
  // one, must name a kind from the list below.
  const bool offline =
      QNetworkInformation::instance()->reachability() == QNetworkInformation::Reachability::Disconnected;
  if (offline) {
    EXPECT_EQ(kinds[0].toString(), "none");
  } else {
    EXPECT_TRUE(QStringList({"ethernet", "wifi", "mobile", "bluetooth", "other"}).contains(kinds[0].toString()))
        << kinds[0].toString().toStdString();
  }
}

TEST_F(Plugins, SecureStorageGoesToTheKeyStore) {
  // A key that was never written reads as an invalid value, which lets callers tell absence from a
  // failure.
  EXPECT_FALSE(call("secure_storage", "read", QVariantMap{{"key", "k"}}).isValid());
  call("secure_storage", "write", QVariantMap{{"key", "k"}, {"value", "v1"}});
  // The plugin keeps its items under a service name of its own. Looking there directly in the key
  // store shows the value really arrived, not just that read and write agree with each other.
  const auto items = tarn::core::VaultAttributes::ofService(QStringLiteral("com.quorvane.velk.plugins"));
  EXPECT_EQ(keyStore->item(items, "k"), QString("v1"));
  EXPECT_EQ(call("secure_storage", "read", QVariantMap{{"key", "k"}}), QVariant("v1"));
  call("secure_storage", "delete", QVariantMap{{"key", "k"}});
  EXPECT_FALSE(keyStore->item(items, "k").has_value());
  call("secure_storage", "delete", QVariantMap{{"key", "k"}});  // nothing there: still fine

  EXPECT_EQ(errorCode("secure_storage", "read"), "bad_args");
  // An empty key is refused like a missing one, and a write without a value is refused rather than
  // taken as a delete.
  EXPECT_EQ(errorCode("secure_storage", "read", QVariantMap{{"key", ""}}), "bad_args");
  EXPECT_EQ(errorCode("secure_storage", "write", QVariantMap{{"key", "k"}}), "bad_args");
  // From here on the store fails writes under this service, and the plugin has to report that as
  // an error instead of answering as if the value were kept.
  keyStore->setWriteFault(items, tarn::core::MemoryKeyStore::Fault::fail);
  EXPECT_EQ(errorCode("secure_storage", "write", QVariantMap{{"key", "k"}, {"value", "secret-value"}}), "failed");
}

TEST_F(Plugins, UrlLauncherOpensOnlyWebAndMailLinks) {
  struct Case {
    const char* url;
    bool launchable;
  };
  const Case cases[] = {{"https://example.com/a?b=1", true},
                        {"http://127.0.0.1:8080/", true},
                        {"mailto:someone@example.com", true},
                        {"HTTPS://example.com", true},
                        {"file:///etc/passwd", false},
                        {"javascript:alert(1)", false},
                        {"https://", false},
                        {"velk://chat", false},
                        {"tel:+15550100", false},
                        {"not a url", false}};
  for (const Case& c : cases) {
    const QVariantMap args{{"url", c.url}};
    EXPECT_EQ(call("url_launcher", "canLaunch", args), QVariant(c.launchable)) << c.url;
    // A refused link answers false and raises no error; only a missing url argument is an error,
    // as the last check shows.
    EXPECT_EQ(call("url_launcher", "launch", args), QVariant(c.launchable)) << c.url;
  }
  // Four rows are launchable and each was asked twice, so 4 and not 8 shows that canLaunch opens
  // nothing. It also shows that no refused link reached openUrl.
  EXPECT_EQ(opened.size(), 4);
  EXPECT_EQ(errorCode("url_launcher", "launch"), "bad_args");
}

TEST_F(Plugins, WindowManagerDrivesTheMainWindow) {
  // No window exists yet, so the call fails with a code of its own. The window made on the next
  // line is found without registering again, because the context looks it up on each call.
  EXPECT_EQ(errorCode("window_manager", "show"), "no_window");
  window = std::make_unique<QWindow>();
  EXPECT_EQ(call("window_manager", "isVisible"), QVariant(false));
  call("window_manager", "show");
  EXPECT_TRUE(window->isVisible());
  call("window_manager", "hide");
  EXPECT_EQ(call("window_manager", "isVisible"), QVariant(false));
}

TEST_F(Plugins, LocalNotificationsGoToTheNotificationServer) {
  ASSERT_NE(bus, nullptr);
  notifications.shown.clear();
  notifications.closed.clear();
  call("local_notifications", "show", QVariantMap{{"tag", "call-1"}, {"title", "Camera"}, {"body", "<b>Ann</b> & co"}});
  ASSERT_EQ(notifications.shown.size(), 1);
  // In the notification protocol a replaces id of 0 asks for a new notice.
  EXPECT_EQ(notifications.shown[0].replaces, 0u);
  EXPECT_EQ(notifications.shown[0].summary, "Camera");
  EXPECT_EQ(notifications.shown[0].body, "&lt;b&gt;Ann&lt;/b&gt; &amp; co");  // shown as text, never as markup
  // The same tag replaces its notification; cancelling closes it once.
  call("local_notifications", "show", QVariantMap{{"tag", "call-1"}, {"title", "Camera"}});
  ASSERT_EQ(notifications.shown.size(), 2);
  // 41 is the id given to the first notice, so the plugin remembered it under the tag "call-1" and
  // passed it back.
  EXPECT_EQ(notifications.shown[1].replaces, 41u);
  call("local_notifications", "cancel", QVariantMap{{"tag", "call-1"}});
  // The first cancel drops the tag, so this one has no notice to close and must still succeed.
  call("local_notifications", "cancel", QVariantMap{{"tag", "call-1"}});
  EXPECT_TRUE(tarn::test::waitUntil([] { return !notifications.closed.isEmpty(); }));
  EXPECT_EQ(notifications.closed, QList<uint>{41u});
  // The title is required. The body is not: the repost above had none.
  EXPECT_EQ(errorCode("local_notifications", "show", QVariantMap{{"tag", "t"}}), "bad_args");
}

// A repost and a cancel sent while the first Notify of the tag is still on its way.
TEST_F(Plugins, ARepostAndACancelSentAtOnceReplaceAndCloseTheOneNotice) {
  ASSERT_NE(bus, nullptr);
  notifications.shown.clear();
  notifications.closed.clear();
  const QString channel = QString::fromLatin1(kPluginChannelPrefix) + "local_notifications";
  // QCoro tasks start running when they are created, so all three requests are under way before
  // any reply from the bus is handled. Going through call() would finish each one first and miss
  // this overlap.
  QCoro::Task<QVariant> first = hub.invoke(channel, "show", QVariantMap{{"tag", "assist:s-1"}, {"title", "Talking"}});
  QCoro::Task<QVariant> second = hub.invoke(channel, "show", QVariantMap{{"tag", "assist:s-1"}, {"title", "Ended"}});
  QCoro::Task<QVariant> third = hub.invoke(channel, "cancel", QVariantMap{{"tag", "assist:s-1"}});
  runTask(std::move(first));
  runTask(std::move(second));
  runTask(std::move(third));
  ASSERT_EQ(notifications.shown.size(), 2);
  EXPECT_EQ(notifications.shown[0].replaces, 0u);
  // The repost had to wait for the first reply to learn id 41. Sent at once it would carry 0 and
  // leave two notices on screen for one tag.
  EXPECT_EQ(notifications.shown[1].replaces, 41u);
  EXPECT_TRUE(tarn::test::waitUntil([] { return !notifications.closed.isEmpty(); }));
  // The cancel, too, was made before any id was known, yet it closes the single notice that both
  // shows share.
  EXPECT_EQ(notifications.closed, QList<uint>{41u});
}

TEST_F(Plugins, ANoticesDefaultActionAndItsClosingReachAppByTag) {
  ASSERT_NE(bus, nullptr);
  notifications.shown.clear();
  QStringList heard;
  const QString channel = QStringLiteral("com.quorvane.velk/plugins/local_notifications");
  // Stands in for the app's side of the channel. Each call is flattened to "method tag detail",
  // where the detail is the action if there is one and the closing reason otherwise.
  hub.setAppMethodHandler(channel, [&heard](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    const QVariantMap m = args.toMap();
    heard.append(method + u' ' + m.value("tag").toString() + u' ' + m.value("action", m.value("reason")).toString());
    co_return QVariant();
  });
  call("local_notifications", "show",
       QVariantMap{{"tag", "incoming:c-9"}, {"title", "Incoming call from Dana"}, {"defaultAction", true}});
  ASSERT_EQ(notifications.shown.size(), 1);
  // The protocol lists actions flat, as pairs of id and label. The id "default" stands for a click
  // on the notice itself.
  EXPECT_EQ(notifications.shown[0].actions, (QStringList{"default", "Open"}));
  const auto emitSignal = [](const char* name, const QVariantList& args) {
    FakeNotifications::emitSignal(QStringLiteral("fakes"), name, args);
  };
  const uint shownId = 40 + uint(notifications.shown.size());
  // These signals reach every listener on the bus, so the plugin must drop ids it did not hand
  // out. Sent first, a leaked one would appear ahead of the two expected entries.
  emitSignal("ActionInvoked", {999u, QStringLiteral("default")});  // another program's notice
  emitSignal("ActionInvoked", {shownId, QStringLiteral("default")});
  // Reason 2 means the user dismissed the notice; the number is passed on to the app unchanged.
  emitSignal("NotificationClosed", {shownId, 2u});
  ASSERT_TRUE(tarn::test::waitUntil([&] { return heard.size() == 2; })) << heard.join(", ").toStdString();
  EXPECT_EQ(heard, (QStringList{"onNotificationAction incoming:c-9 default", "onNotificationClosed incoming:c-9 2"}));
  // Closed: the tag has no notice now, cancelling it sends nothing.
  notifications.closed.clear();
  // The closing signal made the plugin forget the tag, so there is no id left to send. An id that
  // is gone must not be closed again.
  call("local_notifications", "cancel", QVariantMap{{"tag", "incoming:c-9"}});
  EXPECT_TRUE(notifications.closed.isEmpty());
}

// A notice that carries a kind: its buttons and, as the server offers it, an inline reply; its click,
// a button and a reply come back to App as maps on "velk/notifications/events".
TEST_F(Plugins, ANoticesButtonsAndReplyReachAppAsNotificationEvents) {
  ASSERT_NE(bus, nullptr);
  notifications.shown.clear();
  QList<QVariantMap> events;
  const tarn::platform::EventChannel channel(QStringLiteral("velk/notifications/events"), hub);
  const tarn::platform::Subscription listening = channel.listen({[&](const QVariant& e) { events.append(e.toMap()); }});
  const QString session = "0b9a6c2e-1f3d-4c5b-8a7e-9d0c1b2a3f4e";
  // The caller's own "default" entry must not appear as a button, since that id is taken by the
  // click on the notice. The expected list holds "default" once, labelled "Open", although
  // defaultAction was not asked for: the kind alone brings it.
  call("local_notifications", "show",
       QVariantMap{{"tag", "screening:1"},
                   {"title", "Dana is being screened"},
                   {"kind", "screening_live"},
                   {"conversationId", session},
                   {"actions", QVariantList{QVariantMap{{"id", "screening_take"}, {"label", "Take"}},
                                            QVariantMap{{"id", "default"}, {"label", "x"}},
                                            QVariantMap{{"id", "screening_block"}, {"label", "Block"}}}},
                   {"replyLabel", "Tell the caller"}});
  ASSERT_EQ(notifications.shown.size(), 1);
  EXPECT_EQ(notifications.shown[0].actions, (QStringList{"default", "Open", "screening_take", "Take", "screening_block",
                                                         "Block", "inline-reply", "Tell the caller"}));
  const auto emitSignal = [](const char* name, const QVariantList& args) {
    FakeNotifications::emitSignal(QStringLiteral("fakes"), name, args);
  };
  const uint id = 40 + uint(notifications.shown.size());
  // A click on the notice reports the notice's own kind, while a button reports its id as the
  // kind: "screening_live" here and "screening_take" for the next signal.
  emitSignal("ActionInvoked", {id, QStringLiteral("default")});
  emitSignal("ActionInvoked", {id, QStringLiteral("screening_take")});
  emitSignal("ActionInvoked", {id, QStringLiteral("inline-reply")});  // the field opening: no event
  emitSignal("NotificationReplied", {id, QStringLiteral("One moment please")});
  emitSignal("NotificationReplied", {999u, QStringLiteral("not ours")});
  // The bus keeps one sender's signals in order: an event for the other program's reply would
  // come before this click's.
  emitSignal("ActionInvoked", {id, QStringLiteral("default")});
  // Of the six signals after the first, only three may give events, and with the first that makes
  // four: click, button, reply, click.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return events.size() >= 4; }));
  ASSERT_EQ(events.size(), 4);
  // The last event equals the first click, so neither the opened reply field nor the foreign reply
  // slipped in between.
  EXPECT_EQ(events[3], events[0]);
  EXPECT_EQ(events[0],
            (QVariantMap{{"type", "notificationOpened"}, {"kind", "screening_live"}, {"conversationId", session}}));
  EXPECT_EQ(events[1],
            (QVariantMap{{"type", "notificationOpened"}, {"kind", "screening_take"}, {"conversationId", session}}));
  EXPECT_EQ(events[2].value("type"), "notificationReply");
  EXPECT_EQ(events[2].value("kind"), "screening_live");
  EXPECT_EQ(events[2].value("text"), "One moment please");
  // The reply id is made up on the way and cannot be predicted, so only its presence is checked.
  EXPECT_FALSE(events[2].value("replyId").toString().isEmpty());
  // A notice without a kind offers no reply and sends no events.
  call("local_notifications", "show", QVariantMap{{"tag", "plain"}, {"title", "t"}, {"replyLabel", "Reply"}});
  EXPECT_TRUE(notifications.shown.last().actions.isEmpty());
}

TEST_F(Plugins, WakeLockInhibitsTheScreenSaverWhileHeld) {
  ASSERT_NE(bus, nullptr);
  screenSaver.inhibits = 0;
  screenSaver.released.clear();
  EXPECT_EQ(call("wake_lock", "isEnabled"), QVariant(false));
  call("wake_lock", "enable");
  call("wake_lock", "enable");  // held already: no second inhibition
  // The count is read without waiting, since enable answers only once the screen saver has replied
  // to the inhibition.
  EXPECT_EQ(screenSaver.inhibits, 1);
  EXPECT_EQ(call("wake_lock", "isEnabled"), QVariant(true));
  call("wake_lock", "disable");
  // Nothing is held any more, so the cookie must not be released a second time.
  call("wake_lock", "disable");
  EXPECT_TRUE(tarn::test::waitUntil([] { return !screenSaver.released.isEmpty(); }));
  // 701 is 700 plus the first inhibition. A release with another cookie would leave the real hold
  // in place.
  EXPECT_EQ(screenSaver.released, QList<uint>{701u});
  EXPECT_EQ(call("wake_lock", "isEnabled"), QVariant(false));
}

// The supervisor's wallboard keeps the screen awake through the host's wake lock while it is
// shown (signed out here: the board shows nothing, but its hold is the same).
TEST_F(Plugins, TheWallboardInhibitsTheScreenSaverWhileItIsShown) {
  ASSERT_NE(bus, nullptr);
  screenSaver.inhibits = 0;
  screenSaver.released.clear();
  // The auth state is shared by the process, so it is set here and not left to whatever an earlier
  // test chose.
  tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedOut{});
  tarn::core::SecureStore store{keyStore};
  tarn::core::AccountServices services{store};
  // The overrides give the board the test's account services and a wake lock that speaks through
  // this hub, so its hold travels the same path as the plugin's own.
  tarn::platform::ProviderContainer c{
      {tarn::core::accountServicesProvider.overrideWithValue(&services),
       tarn::call::wakeLockProvider.overrideWithValue(std::make_shared<tarn::call::HostWakeLock>(hub))}};
  auto board = std::make_unique<tarn::contactcentre::WallboardPanelState>();
  // The board finds its providers through the container, so this comes before start. Declared
  // after the container, the board is also destroyed before it if an assertion returns early.
  board->setContainer(&c);
  board->start();
  // start hands back nothing to wait on, so the inhibition is polled for.
  ASSERT_TRUE(tarn::test::waitUntil([] { return screenSaver.inhibits == 1; }));
  // Destroying the board is what ends the hold; no separate stop is called.
  board.reset();
  ASSERT_TRUE(tarn::test::waitUntil([] { return !screenSaver.released.isEmpty(); }));
  EXPECT_EQ(screenSaver.released, QList<uint>{701u});
  EXPECT_EQ(screenSaver.inhibits, 1);
}

TEST_F(Plugins, WakeLockReleasedWhenDisabledWhileItsInhibitionIsOnItsWay) {
  ASSERT_NE(bus, nullptr);
  screenSaver.inhibits = 0;
  screenSaver.released.clear();
  const QString channel = QString::fromLatin1(kPluginChannelPrefix) + QStringLiteral("wake_lock");
  // Two enables and a disable before the screen saver answers the first Inhibit.
  auto first = hub.invoke(channel, QStringLiteral("enable"));
  auto second = hub.invoke(channel, QStringLiteral("enable"));
  call("wake_lock", "disable");
  runTask(std::move(first));
  runTask(std::move(second));
  // The second enable joined the request already on its way, so there is a single cookie to give
  // back.
  EXPECT_EQ(screenSaver.inhibits, 1);
  EXPECT_TRUE(tarn::test::waitUntil([] { return !screenSaver.released.isEmpty(); }));
  // The cookie is known only once the reply arrives, so the disable has to be remembered until
  // then. Without that the screen would stay awake with nobody holding the lock.
  EXPECT_EQ(screenSaver.released, QList<uint>{701u});
  // The disable was asked for last, so it wins over both enables even though they finish after it
  // was sent.
  EXPECT_EQ(call("wake_lock", "isEnabled"), QVariant(false));
}

#include "host_plugins_test.moc"
