#pragma once
// The desktop's do-not-disturb for App's "com.quorvane.velk/device_dnd": the notification
// service's "Inhibited" property (org.freedesktop.Notifications, as KDE Plasma and other desktops
// keep it) answers "state", and each change of it (PropertiesChanged) goes out on
// "com.quorvane.velk/device_dnd/events" as a bool. The mirrors' settings and memos ("config",
// "memo", "assistantConfig", "assistantMemo" and their "save…" methods) are kept in one JSON file.
// A notification service without the property (or none at all) leaves the channel unregistered,
// so App shows no do-not-disturb settings. Threading: event loop only.

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::host {

inline constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// True when the service has the property and the channel was registered. Asks the service once,
// waiting at most a second.
bool registerDeviceDndChannel(platform::ChannelHub& hub, QDBusConnection bus, QString storeFile);

}  // namespace tarn::host
