#pragma once
// The desktop's do-not-disturb for App's "com.quorvane.velk/device_dnd": the notification
// service's "Inhibited" property (org.freedesktop.Notifications, as KDE Plasma and other desktops
// keep it) answers "state", and each change of it (PropertiesChanged) goes out on
// "com.quorvane.velk/device_dnd/events" as a bool. The mirrors' settings and memos ("config",
// "memo", "assistantConfig", "assistantMemo" and their "save…" methods) are kept in one JSON file.
// On GNOME, whose notification service has no such property, the mode is GSettings'
// "org.gnome.desktop.notifications" "show-banners" turned off, followed through its changes.
// Elsewhere a notification service without the property (or none at all) leaves the channel
// unregistered, so App shows no do-not-disturb settings. Threading: event loop only, but for the question.

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::host {

inline constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// Whether the service has the property: one question, waiting at most a second. Any thread (the
// start asks it on the thread that opens the session bus, beside the engine's creation).
bool notificationsHaveInhibited(QDBusConnection bus);
// True when the channel was registered: over the notification service when `supported` (the
// answer above), else over GNOME's setting where that is the desktop.
bool registerDeviceDndChannel(platform::ChannelHub& hub, QDBusConnection bus, QString storeFile, bool supported);
// GNOME's setting alone: false when the desktop is not GNOME or the schema is not installed.
bool registerGnomeDndChannel(platform::ChannelHub& hub, QString storeFile);
// Asks, then registers.
bool registerDeviceDndChannel(platform::ChannelHub& hub, QDBusConnection bus, QString storeFile);

}  // namespace tarn::host
