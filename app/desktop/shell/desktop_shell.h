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
// New texts of the run (trayTextRevisionProvider, which the root chain's TrayHost sets) build
// the menu and tool tip again.
// Calls get desktop notices (the host's local_notifications), none while the window is in front:
// one per ringing inbound call, withdrawn when the call is answered or ends, one for a missed
// call, and the desk assistant's when it starts talking to a caller and when that call ends
// (taking the first one's place); a click on a notice ("default") opens the window, on a
// missed call the calls tab's missed calls, on the assistant's call its live screening while the
// assistant still talks to that caller, else the screened call's page.
// The tray's check for updates, when the app checks by itself, answers with a notice even over
// the window in front: the offer, or why there is none (the about page's texts).
// Threading: event loop only.

#include "app/desktop/shell/tray_menu.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ChannelHub;
class GlobalHotKeys;
class TrayMenuBoard;
}  // namespace tarn::platform

namespace tarn::call {
struct CallInfo;
}

namespace tarn::ai {
struct DeskAssistCallState;
}

namespace tarn::desktop {

inline constexpr const char* kTrayChannel = "com.quorvane.velk/plugins/tray";
inline constexpr const char* kLoginItemChannel = "com.quorvane.velk/login_item";
// "1" once the first sign-in's start-at-login question is answered (per computer).
inline constexpr const char* kAutostartDecidedKey = "velk.desktop.autostart_decided";
inline constexpr const char* kNotificationsChannel = "com.quorvane.velk/plugins/local_notifications";

struct DesktopShellHooks {
  std::function<void()> showWindow;         // none: the shell's services
  std::function<void(QString route)> open;  // a route over the home screen
  std::function<void(QString tab)> tab;
  std::function<void(QString action)> action;  // a shell action (none: the shell's services)
  std::function<void()> quitApp;               // none: QCoreApplication::quit
  platform::GlobalHotKeys* hotKeys = nullptr;  // none: the process's
  std::function<bool()> windowInFront;         // none: the application is the active one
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
  // The window is up (or the app started hidden): the hot keys the options ask for are taken
  // from now on. Each grab is a round trip with the display server, off the way to the first
  // frame.
  void windowShown();
  // The notices of each phone state: its live calls and the call that ended last.
  void onPhoneState(const QList<call::CallInfo>& calls, const std::optional<call::CallInfo>& ended);
  // The desk assistant's notices: one when it starts talking to a caller, one when that call ends.
  void onDeskAssistCall(const ai::DeskAssistCallState* previous, const ai::DeskAssistCallState& next);

 private:
  QCoro::Task<void> push(QVariantList menu, QString tooltip, TrayIconState icon);
  QCoro::Task<void> runAction(QString key);
  QCoro::Task<void> readAutostart();
  QCoro::Task<void> setStartAtLogin(bool on);
  // Asks the host's login item to turn on or off; a failure is logged after failureNote.
  QCoro::Task<void> setLoginItem(bool on, QString failureNote);
  QCoro::Task<void> markStartAtLoginDecided();
  QCoro::Task<void> askStartAtLogin();
  QCoro::Task<void> quit();
  void showWindow();
  void applyHotKeys(bool on);
  bool windowInFront() const;
  void notify(QString tag, QString title, QString body);
  // A notice even while the window is in front (an answer the user asked for).
  void postNotice(QString tag, QString title, QString body);
  void withdraw(QString tag);
  void onNotice(const QString& tag, const QString& action);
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
  bool windowShown_ = false;
  bool signedIn_ = false;
  int unread_ = 0;
  platform::Subscription unreadFollowed_;  // while signed in
  bool decidedRead_ = false;
  bool decided_ = false;
  QMetaObject::Connection extras_;
  QSet<QString> notified_;  // ringing calls with a notice up
  QSet<QString> missedShown_;
  std::optional<QList<TrayMenuItem>> lastMenu_;
  std::optional<QString> lastTooltip_;
  std::optional<TrayIconState> lastIcon_;
  platform::Subscription auth_, phone_, deskAssist_, board_changed_, textsFollowed_;
  platform::Timer ticker_, refresh_, newMessage_;
};

}  // namespace tarn::desktop
