// The host program: creates the application and the UI engine, hands over to App's entry
// point, and owns the desktop pieces around the window (tray, close-to-hide).
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

#include "app/platform/channels/channels.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "host/host_channels.h"
#include "host/tray.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TarnPhone"));
  QApplication::setOrganizationName(QStringLiteral("TarnPhone"));
  QApplication::setDesktopFileName(QStringLiteral("tarnphone"));

  QQmlApplicationEngine engine;
  tarn::shell::AppStartOptions options;
  options.arguments = app.arguments().mid(1);
  const bool autostart = tarn::shell::parseLaunchArguments(options.arguments).autostart;

  // The host's own channels exist before App's entry point runs.
  tarn::host::HostChannelOptions channels;
  channels.executable = QApplication::applicationFilePath();
  channels.launchedAtLogin = autostart;
  channels.showAbout = [] {
    if (auto* shell = tarn::shell::AppShell::instance()) shell->push(QStringLiteral("/about"));
  };
  tarn::host::registerHostChannels(tarn::platform::ChannelHub::instance(), channels);
  switch (tarn::shell::runApp(engine, options)) {
    case tarn::shell::AppStartResult::handedOver: return 0;
    case tarn::shell::AppStartResult::failed: return 1;
    case tarn::shell::AppStartResult::running: break;
  }
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  if (!window) return 1;

  tarn::host::Tray tray(window);
  // Without a tray, closing the window quits; with one it only hides the window.
  QApplication::setQuitOnLastWindowClosed(!tray.isAvailable());
  if (autostart && tray.isAvailable()) window->hide();
  return app.exec();
}
