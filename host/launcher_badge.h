#pragma once
// The count on the program's launcher icon: "setBadge" {"count"} on "velk/notifications" is
// answered with the com.canonical.Unity.LauncherEntry Update signal for the program's desktop
// entry, which docks and task bars that show such counts read; 0 hides the count.
// Threading: event loop only.

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::host {

inline constexpr const char* kNotificationsChannel = "velk/notifications";
inline constexpr const char* kLauncherEntryPath = "/com/canonical/unity/launcherentry/tarnphone";

// desktopEntry: the application URI, "application://tarnphone.desktop".
void registerLauncherBadge(platform::ChannelHub& hub, QDBusConnection bus, QString desktopEntry);

}  // namespace tarn::host
