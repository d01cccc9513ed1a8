#pragma once
// DesktopShell: the one object that ties the host's tray to the app's state. It builds the whole
// tray menu (buildTrayMenu) from the sign-in state, the phone's line and calls, and the parts
// features put on the tray menu board, sends it to the host's tray ("setContextMenu", then
// "setToolTip" and "setIconState") only when it changed, and runs the key of a chosen entry:
// its own (open, settings, about, autostart, check_for_updates, quit, new.call, new.message,
// call.*), else the part's that gave it. Every action runs through one awaited runner that logs
// "[desktop] tray action <key> failed: <error>" and never raises. While a connected call is shown
// a 1 s ticker advances its duration. Quit stops the phone (2 s at most), then quits the app.
// While the desktop options have hot keys on, Ctrl+Shift+A answers the ringing call, H hangs up
// the live call (or declines the ringing one when none is live), M mutes, P shows the window;
// a combination the host refuses is logged "[desktop] hotkeys not registered: <error>".
// Threading: event loop only.

#include "app/desktop/shell/tray_menu.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ChannelHub;
class GlobalHotKeys;
class TrayMenuBoard;
}  // namespace tarn::platform

namespace tarn::desktop {

inline constexpr const char* kTrayChannel = "com.quorvane.velk/plugins/tray";
inline constexpr const char* kLoginItemChannel = "com.quorvane.velk/login_item";
inline constexpr const char* kUpdaterChannel = "com.quorvane.velk/updater";

struct DesktopShellHooks {
  std::function<void()> showWindow;         // none: the shell's services
  std::function<void(QString route)> open;  // a route over the home screen
  std::function<void(QString tab)> tab;
  std::function<void()> quitApp;            // none: QCoreApplication::quit
  platform::GlobalHotKeys* hotKeys = nullptr;  // none: the process's
};

class DesktopShell : public QObject {
 public:
  using Hooks = DesktopShellHooks;
  DesktopShell(platform::ProviderContainer& container, platform::ChannelHub& hub, TrayCatalogue texts,
               Hooks hooks = {});
  ~DesktopShell() override;

  TrayMenuState trayState() const;
  void refreshTray();
  // Awaited runner of a tray key; failures are logged.
  QCoro::Task<void> handleTrayAction(QString key);
  // The menu last sent to the host (none before the first).
  const std::optional<QList<TrayMenuItem>>& lastMenu() const { return lastMenu_; }
  bool trayUp() const { return trayUp_; }
  // What a desktop hot key asks for ("answer", "hangup", "mute", "show").
  QCoro::Task<void> onHotKey(QString id);
  bool hotKeysOn() const { return hotKeysOn_; }

 private:
  QCoro::Task<void> push(QVariantList menu, QString tooltip, int badge);
  QCoro::Task<void> runAction(QString key);
  QCoro::Task<void> readAutostart();
  QCoro::Task<void> quit();
  void showWindow();
  void applyHotKeys(bool on);
  QCoro::Task<void> setHotKeys(bool on);

  platform::ProviderContainer& container_;
  platform::ChannelHub& hub_;
  TrayCatalogue texts_;
  Hooks hooks_;
  std::shared_ptr<platform::TrayMenuBoard> board_;
  platform::TimerService* timers_;
  bool trayUp_ = false;  // the host's tray service took a menu
  bool autostart_ = false;
  bool quitting_ = false;
  bool hotKeysOn_ = false;
  QMetaObject::Connection extras_;
  std::optional<QList<TrayMenuItem>> lastMenu_;
  std::optional<QString> lastTooltip_;
  std::optional<int> lastBadge_;
  platform::Subscription auth_, phone_, board_changed_;
  platform::Timer ticker_, refresh_;
};

}  // namespace tarn::desktop
