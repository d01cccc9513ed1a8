// The host program: creates the application and the UI engine, hands over to App's entry
// point, and owns the desktop pieces around the window (tray, close-to-hide).
#include <QtCore/QDebug>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include "app/core/accounts/secret_service_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/platform_views.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "app/shell/gl_warmup.h"
#include "app/shell/shell_navigation.h"
#include "host/app_icon.h"
#include "host/device_dnd_channel.h"
#include "host/headset_channel.h"
#include "host/host_channels.h"
#include "host/launcher_badge.h"
#include "host/map_view.h"
#include "host/passkey_channel.h"
#include "host/plugins.h"
#include "host/ptt_channel.h"
#include "host/tray.h"

#include <memory>
#include <thread>

#ifndef TARN_APP_VERSION
#define TARN_APP_VERSION "0.0.0"
#endif

int main(int argc, char* argv[]) {
  tarn::shell::prepareSceneGraphEnvironment();
  // The system key store (the one set below) reads the vault on its own thread, started now, as
  // soon as the application object is made: the start reads the sign-in from it.
  tarn::core::SecretServiceKeyStore::warmUp(tarn::core::VaultAttributes::primary(),
                                            QString::fromLatin1(tarn::core::kVaultItemKey));
  QGuiApplication app(argc, argv);
  // The session bus's hand-shake (a blocking round trip with the bus), and the notification
  // service's answer on do-not-disturb (one more), happen beside the engine's creation rather
  // than at the first host channel that needs them.
  bool deviceDnd = false;
  std::thread sessionBus(
      [&deviceDnd] { deviceDnd = tarn::host::notificationsHaveInhibited(QDBusConnection::sessionBus()); });
  QGuiApplication::setApplicationName(QStringLiteral("TarnPhone"));
  QGuiApplication::setOrganizationName(QStringLiteral("TarnPhone"));
  // The desktop entry's name; WM_CLASS's class is the application name, as its
  // StartupWMClass says.
  QGuiApplication::setDesktopFileName(QStringLiteral("tarnphone"));
  QGuiApplication::setApplicationVersion(QStringLiteral(TARN_APP_VERSION));

  QQmlApplicationEngine engine;
  // The root view's types compile while the host and App set up the rest.
  tarn::shell::beginRootTypes(engine);
  tarn::shell::AppStartOptions options;
  options.arguments = app.arguments().mid(1);
  const tarn::shell::LaunchRequest launch = tarn::shell::parseLaunchArguments(options.arguments);
  const bool autostart = launch.autostart;
  std::unique_ptr<tarn::host::Tray> tray;
  // The channel handlers hold the window, the tray and push-to-talk audio: on every way out
  // they go first, while the engine and the application (and Qt Multimedia's backend) exist.
  struct HandlersGoFirst {
    ~HandlersGoFirst() { tarn::platform::ChannelHub::instance().removeAllHandlers(); }
  } handlersGoFirst;

  // The plugins, then the host's own channels, exist before App's entry point runs.
  tarn::host::PluginContext plugins;
  plugins.initialLink = launch.initialLink;
  plugins.version = QGuiApplication::applicationVersion();
  plugins.mainWindow = [&engine]() -> QWindow* { return qobject_cast<QWindow*>(engine.rootObjects().value(0)); };
  plugins.trayAvailable = [&tray] { return tray && tray->isAvailable(); };
  plugins.keyStore = std::make_shared<tarn::core::SecretServiceKeyStore>();
  tarn::host::registerPlugins(tarn::platform::ChannelHub::instance(), plugins);
  tarn::shell::serveRootTypes();

  tarn::host::HostChannelOptions channels;
  channels.executable = QGuiApplication::applicationFilePath();
  channels.launchedAtLogin = autostart;
  channels.showAbout = [] {
    if (auto* shell = tarn::shell::AppShell::instance()) shell->navigation()->push(QStringLiteral("/about"));
  };
  tarn::host::registerHostChannels(tarn::platform::ChannelHub::instance(), channels);
  tarn::host::registerPasskeyChannel(tarn::platform::ChannelHub::instance(), tarn::host::hidSecurityKeys());
  sessionBus.join();
  tarn::shell::serveRootTypes();
  tarn::host::registerLauncherBadge(tarn::platform::ChannelHub::instance(), QDBusConnection::sessionBus(),
                                    QStringLiteral("application://tarnphone.desktop"));
  tarn::shell::serveRootTypes();
  tarn::host::registerDeviceDndChannel(
      tarn::platform::ChannelHub::instance(), QDBusConnection::sessionBus(),
      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/device_dnd.json"),
      deviceDnd);
  tarn::shell::serveRootTypes();
  tarn::host::registerPttChannel(tarn::platform::ChannelHub::instance(), std::make_shared<tarn::host::PttAudio>());
  tarn::host::registerHeadsetChannel(tarn::platform::ChannelHub::instance(),
                                     [] { return QGuiApplication::applicationDisplayName(); });
  tarn::host::registerMapView(tarn::platform::ChannelHub::instance(), tarn::platform::PlatformViews::instance(),
                              tarn::host::mapTileSourceFromSettings(QSettings()));
  tarn::shell::serveRootTypes();
  switch (tarn::shell::runApp(engine, options)) {
    case tarn::shell::AppStartResult::handedOver:
      return 0;
    case tarn::shell::AppStartResult::failed:
      return 1;
    case tarn::shell::AppStartResult::running:
      break;
  }
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  if (!window) return 1;

  // The window's icon and the tray come once the window is up (the shell's windowShown): neither
  // is part of what the start shows (a login start, hidden, has them at once).
  const auto trayAndIcon = [&tray, window] {
    if (tray) return;
    QGuiApplication::setWindowIcon(tarn::host::productIcon());
    tray = std::make_unique<tarn::host::Tray>(window);
  };
  // With a tray closing only hides the window (the tray ignores the close); without one it quits.
  QGuiApplication::setQuitOnLastWindowClosed(true);
  // A login start stays in the tray once one takes the item (the watcher answers after a
  // moment); with no tray by then the window shows.
  auto* shell = tarn::shell::AppShell::instance();
  if (autostart || !shell || shell->windowShown())
    trayAndIcon();
  else
    QObject::connect(shell, &tarn::shell::AppShell::windowShownChanged, window, trayAndIcon, Qt::SingleShotConnection);
  if (autostart) {
    window->hide();
    QTimer::singleShot(3000, window, [&tray, window] {
      const bool stayHidden = tray && tray->isAvailable();
      qInfo().noquote() << (stayHidden ? "[desktop] login start: staying in the tray"
                                       : "[desktop] login start: no tray, showing the window");
      if (!stayHidden) window->show();
    });
  }
  const int code = app.exec();
  // The app is still whole here: what it still waits for ends through its own error paths.
  tarn::platform::endRequestsInFlight();
  tray.reset();  // the tray goes before the window
  return code;
}
