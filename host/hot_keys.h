#pragma once
// Global hot keys on X11: the global_hot_keys plugin's channel. A combination is grabbed on the
// root window with XGrabKey in four variants (as is, with Caps Lock, with Num Lock, with both),
// each grab checked (XSync with an error handler), so that one another X client holds is reported
// by its name and nothing of it stays grabbed. The X connection is the program's own, so hot
// keys work whatever the Qt platform is. On a Wayland session the plugin binds them through the
// desktop portal's GlobalShortcuts instead (host/portal_hot_keys.h); there without the portal, or
// with no X display, registering reports "unavailable".
//   register   {id, keys: "ctrl+shift+a" | "f8" | "ctrl+alt+t" …} → true; errors "taken" (the
//              message names the combination), "bad_args", "unavailable"
//   unregister {id}; unregisterAll
// A press and a release go to App as "onHotKey" {id, down} (auto-repeat is folded into the one
// press, so a held key gives one press and one release).
// Threading: event loop only.

#include "app/platform/channels/channels.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QSocketNotifier;
struct _XDisplay;

namespace tarn::host {

inline constexpr const char* kHotKeysChannel = "com.quorvane.velk/plugins/global_hot_keys";

struct HotKeyCombo {
  unsigned int modifiers = 0;  // X modifier masks
  unsigned long keysym = 0;
  QString name;  // "Ctrl+Shift+A"
};

// "ctrl+shift+a" → the combination; none for an unknown key or modifier.
std::optional<HotKeyCombo> parseHotKey(const QString& text);

class HotKeys : public QObject {
 public:
  // `pressed` is told each press and release of a registered combination.
  explicit HotKeys(std::function<void(const QString& id, bool down)> pressed, QObject* parent = nullptr);
  ~HotKeys() override;
  bool available() const { return display_ != nullptr; }
  // Empty when grabbed; else the error code ("taken", "unavailable") and its text.
  std::optional<std::pair<QString, QString>> grab(const QString& id, const HotKeyCombo& combo);
  void release(const QString& id);
  void releaseAll();
  QStringList registered() const { return grabs_.keys(); }

 private:
  struct Grab {
    HotKeyCombo combo;
    int keycode = 0;
    bool down = false;
  };
  void readEvents();
  bool grabVariants(int keycode, unsigned int modifiers, bool on);

  std::function<void(const QString&, bool)> pressed_;
  _XDisplay* display_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  QHash<QString, Grab> grabs_;
};

// The plugin's handler; presses go to App over invokeApp.
platform::ChannelHub::MethodHandler hotKeysPlugin(platform::ChannelHub& hub);

}  // namespace tarn::host
