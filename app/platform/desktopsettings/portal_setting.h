#pragma once
// The desktop portal's settings (org.freedesktop.portal.Settings) and the desktop's name: what
// the readers of the desktop's wishes share.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtDBus/QDBusConnection>

namespace tarn::platform {

inline const QString kAppearanceSettings = QStringLiteral("org.freedesktop.appearance");

// A setting's value: Read wraps it in one variant or two, depending on the portal's version;
// SettingChanged in one.
QVariant portalSettingValue(QVariant value);

// Follows the portal's SettingChanged into `changed` (a slot taking (QString, QString,
// QDBusVariant)) and asks for `ns` `key` once, answered into `answered` (a slot taking the reply
// message) within 2 s; false when the bus is not there or the question could not be sent.
bool followPortalSetting(QDBusConnection bus, const QString& ns, const QString& key, QObject* receiver,
                         const char* changed, const char* answered);

// XDG_CURRENT_DESKTOP names this desktop ("GNOME", "KDE"), alone or in its list ("ubuntu:GNOME").
bool currentDesktopIs(const QString& name);

}  // namespace tarn::platform
