#pragma once
// The channels the host offers App on this Linux build:
//   com.quorvane.velk/login_item     launch at login as an XDG autostart entry (--autostart)
//   com.quorvane.velk/accessibility  reduceTransparency, nativeGlass: both false here
//   velk/dock                        setVisible, about (no dock here: accepted, nothing else)
//   com.quorvane.velk/ondevice_ai    no on-device model: "unavailable"
//   velk/desktop_push (+ /tokens)    no push entitlement: the token is none
// Passkeys on a security key are passkey_channel.h, push-to-talk audio ptt_channel.h, the
// launcher's count ("velk/notifications") is launcher_badge.h. Handoff, the updater, headset keys
// and the VoIP channels have no handler, so App's calls answer "not implemented" and fall back
// to their defaults. Threading: event loop only.

#include <QtCore/QString>

#include <functional>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::host {

inline constexpr const char* kLoginItemChannel = "com.quorvane.velk/login_item";
inline constexpr const char* kAccessibilityChannel = "com.quorvane.velk/accessibility";
inline constexpr const char* kDockChannel = "velk/dock";
inline constexpr const char* kOnDeviceAiChannel = "com.quorvane.velk/ondevice_ai";
inline constexpr const char* kDesktopPushChannel = "velk/desktop_push";
inline constexpr const char* kDesktopPushTokensChannel = "velk/desktop_push/tokens";

// The XDG autostart entry that starts the program at login.
class LoginItem {
 public:
  // autostartDir: "$XDG_CONFIG_HOME/autostart" (default ~/.config/autostart) when empty.
  LoginItem(QString executable, QString autostartDir = {});
  QString entryPath() const;
  bool isEnabled() const;
  // Writes the entry atomically, or removes it. False when the file system refused.
  bool setEnabled(bool on) const;
  // The entry's text (Exec quoted as the desktop entry rules ask).
  QString entryText() const;

 private:
  QString executable_;
  QString dir_;
};

struct HostChannelOptions {
  QString executable;
  QString autostartDir;  // empty: the XDG default
  bool launchedAtLogin = false;
  std::function<void()> showAbout;
};

void registerHostChannels(platform::ChannelHub& hub, HostChannelOptions options);

}  // namespace tarn::host
