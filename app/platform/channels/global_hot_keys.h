#pragma once
// App's side of the host's global hot keys (the global_hot_keys plugin's channel): a combination
// ("ctrl+shift+a", "f8" …) registered under an id, its presses and releases handed to the
// callback given for that id. One per hub: the host's "onHotKey" {id, down} events go to it.
// registerKey throws the host's ChannelError ("taken" naming the combination, "unavailable",
// "not_implemented" on a host without hot keys).
// Threading: event loop only.

#include <QtCore/QHash>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::platform {

class ChannelHub;

inline constexpr const char* kGlobalHotKeysChannel = "com.quorvane.velk/plugins/global_hot_keys";

class GlobalHotKeys {
 public:
  using Pressed = std::function<void(bool down)>;
  explicit GlobalHotKeys(ChannelHub& hub);
  ~GlobalHotKeys();
  GlobalHotKeys(const GlobalHotKeys&) = delete;
  GlobalHotKeys& operator=(const GlobalHotKeys&) = delete;
  // The process's, on the process's hub.
  static GlobalHotKeys& instance();

  QCoro::Task<void> registerKey(QString id, QString keys, Pressed pressed);
  // Failures are ignored: the key is forgotten here either way.
  QCoro::Task<void> unregisterKey(QString id);
  bool isRegistered(const QString& id) const { return pressed_.contains(id); }
  // A host event (what the channel's handler does).
  void onHotKey(const QString& id, bool down);

 private:
  ChannelHub& hub_;
  QHash<QString, Pressed> pressed_;
};

}  // namespace tarn::platform
