#pragma once
// The plugins the host registers before App's entry point runs, always these 24 in this order:
//   deep_links, audio_player, connectivity, drag_and_drop, file_picker, file_selector, contacts,
//   secure_storage, webrtc_media, geolocation, global_hot_keys, review_prompt, biometrics,
//   local_notifications, barcode_scanner, package_info, audio_recorder, screen_info,
//   share_sheet, tray, url_launcher, video_player, wake_lock, window_manager.
// Each plugin is one method channel "com.quorvane.velk/plugins/<name>". Where Linux has a
// counterpart the plugin answers with it (plugin_impls.cpp); the others are registered all the
// same and answer every method "not implemented", so App's callers take their defaults.
// Threading: event loop only.

#include "app/platform/channels/channels.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWindow;

namespace tarn::core {
class KeyStoreBackend;
}

namespace tarn::host {

inline constexpr const char* kPluginChannelPrefix = "com.quorvane.velk/plugins/";

// What the plugins reach of the host. Getters are read at call time: the window and the tray
// only exist once App's root view is up.
struct PluginContext {
  std::optional<QString> initialLink;  // the link the program was started with
  QString appName = QStringLiteral("TarnPhone");
  QString packageName = QStringLiteral("com.quorvane.velk");
  QString version;
  QString buildNumber;
  std::function<QWindow*()> mainWindow;  // null before the root view exists
  std::function<bool()> trayAvailable;
  std::shared_ptr<core::KeyStoreBackend> keyStore;  // none: secure storage answers "unavailable"
  QString keyStoreService = QStringLiteral("com.quorvane.velk.plugins");
  std::function<bool(const QUrl&)> openUrl;  // none: QDesktopServices::openUrl
  platform::ChannelHub* hub = nullptr;       // where plugins tell App of events; none: the process's
};

struct HostPlugin {
  QString name;
  platform::ChannelHub::MethodHandler handler;  // empty: every method is "not implemented"
  QString channel() const { return QString::fromLatin1(kPluginChannelPrefix) + name; }
};

// The 24 plugins in registration order.
std::vector<HostPlugin> desktopPlugins(const PluginContext& context);

// Keeps the registration order and refuses a second plugin of a name.
class PluginRegistry {
 public:
  explicit PluginRegistry(platform::ChannelHub& hub) : hub_(hub) {}
  // Throws std::logic_error when a plugin of that name is already registered.
  void add(HostPlugin plugin);
  const QStringList& names() const { return names_; }

 private:
  platform::ChannelHub& hub_;
  QStringList names_;
};

// Registers desktopPlugins(context) on the hub; answers the names in the order registered.
QStringList registerPlugins(platform::ChannelHub& hub, const PluginContext& context);

// The handlers with a Linux counterpart (plugin_impls.cpp).
platform::ChannelHub::MethodHandler deepLinksPlugin(std::optional<QString> initialLink);
platform::ChannelHub::MethodHandler connectivityPlugin();
platform::ChannelHub::MethodHandler secureStoragePlugin(std::shared_ptr<core::KeyStoreBackend> store, QString service);
platform::ChannelHub::MethodHandler webrtcMediaPlugin();
// Notices with the "default" action; its click and the closing go to App on `hub`.
platform::ChannelHub::MethodHandler localNotificationsPlugin(platform::ChannelHub* hub = nullptr);
platform::ChannelHub::MethodHandler packageInfoPlugin(const PluginContext& context);
platform::ChannelHub::MethodHandler screenInfoPlugin();
platform::ChannelHub::MethodHandler trayPlugin(std::function<bool()> available);
platform::ChannelHub::MethodHandler urlLauncherPlugin(std::function<bool(const QUrl&)> open);
platform::ChannelHub::MethodHandler wakeLockPlugin();
platform::ChannelHub::MethodHandler windowManagerPlugin(std::function<QWindow*()> window);

// The link schemes the URL launcher hands to other programs.
bool isLaunchableUrl(const QUrl& url);

}  // namespace tarn::host
