/*
 * Builds the fixed list of desktop plugins from a context and puts each one on the channel hub as
 * a method channel. registerPlugins() drives it: desktopPlugins() makes the name and handler
 * pairs, and a PluginRegistry installs them one by one and records their names. A plugin with an
 * empty handler still gets a channel, whose handler refuses each method.
 */
#include "host/plugins.h"

#include "host/hot_keys.h"

#include <stdexcept>

namespace tarn::host {

std::vector<HostPlugin> desktopPlugins(const PluginContext& c) {
  platform::ChannelHub& hub = c.hub ? *c.hub : platform::ChannelHub::instance();
  // Empty handlers: no Linux counterpart on this build.
  return {
      {QStringLiteral("deep_links"), deepLinksPlugin(c.initialLink)},
      {QStringLiteral("audio_player"), {}},  // App plays sounds through its own media layer
      {QStringLiteral("connectivity"), connectivityPlugin()},
      {QStringLiteral("drag_and_drop"), {}},
      {QStringLiteral("file_picker"), {}},
      {QStringLiteral("file_selector"), {}},
      {QStringLiteral("contacts"), {}},  // no system address book here
      {QStringLiteral("secure_storage"), secureStoragePlugin(c.keyStore, c.keyStoreService)},
      {QStringLiteral("webrtc_media"), webrtcMediaPlugin()},
      {QStringLiteral("geolocation"), {}},
      {QStringLiteral("global_hot_keys"), hotKeysPlugin(hub)},
      {QStringLiteral("review_prompt"), {}},
      {QStringLiteral("biometrics"), {}},
      {QStringLiteral("local_notifications"), localNotificationsPlugin(&hub)},
      {QStringLiteral("barcode_scanner"), {}},
      {QStringLiteral("package_info"), packageInfoPlugin(c)},
      {QStringLiteral("audio_recorder"), {}},
      {QStringLiteral("screen_info"), screenInfoPlugin()},
      {QStringLiteral("share_sheet"), {}},
      {QStringLiteral("tray"), trayPlugin(c.trayAvailable)},
      {QStringLiteral("url_launcher"), urlLauncherPlugin(c.openUrl)},
      {QStringLiteral("video_player"), {}},
      {QStringLiteral("wake_lock"), wakeLockPlugin()},
      {QStringLiteral("window_manager"), windowManagerPlugin(c.mainWindow)},
  };
}

void PluginRegistry::add(HostPlugin plugin) {
  // Checked before the hub is touched, so a refused duplicate leaves the first plugin's handler in
  // place.
  if (names_.contains(plugin.name)) throw std::logic_error("plugin registered twice: " + plugin.name.toStdString());
  const QString channel = plugin.channel();
  auto handler = std::move(plugin.handler);
  if (!handler) {
    handler = [channel](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
      // The co_return after the throw is never reached, but it makes the lambda a coroutine, so
      // the error is delivered through the task and not thrown at the call itself.
      throw platform::ChannelNotImplemented(channel, method);
      co_return QVariant();
    };
  }
  hub_.setMethodHandler(channel, std::move(handler));
  names_.append(plugin.name);
}

QStringList registerPlugins(platform::ChannelHub& hub, const PluginContext& context) {
  PluginRegistry registry(hub);
  PluginContext own = context;
  // Overrides any hub named in the caller's context, so that plugins send their events on the same
  // hub their methods are registered on.
  own.hub = &hub;
  for (HostPlugin& plugin : desktopPlugins(own)) registry.add(std::move(plugin));
  return registry.names();
}

}  // namespace tarn::host
