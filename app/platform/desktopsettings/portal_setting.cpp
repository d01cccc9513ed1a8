/*
 * Helpers for following a desktop portal setting: one subscribes to changes and asks for the
 * current value, one unwraps what comes back, and one tells which desktop is running. Both the
 * answer and the later changes reach the receiver's slots through the event loop.
 */
#include "app/platform/desktopsettings/portal_setting.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace tarn::platform {

QVariant portalSettingValue(QVariant value) {
  // Read's answer can hold a variant within a variant, so one unwrapping is not enough:
  // variant(variant(1)) takes two rounds and ends as 1. A plain value leaves at once, and three
  // rounds bound the loop.
  for (int i = 0; i < 3; ++i) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
      value = value.value<QDBusVariant>().variant();
      continue;
    }
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
      const QDBusArgument arg = value.value<QDBusArgument>();
      QDBusVariant inner;
      arg >> inner;
      value = inner.variant();
      continue;
    }
    break;
  }
  return value;
}

bool followPortalSetting(QDBusConnection bus, const QString& ns, const QString& key, QObject* receiver,
                         const char* changed, const char* answered) {
  if (!bus.isConnected()) return false;
  const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
  const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
  const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
  // Subscribed before the read is sent, so a change made in between is not missed.
  bus.connect(service, path, settings, QStringLiteral("SettingChanged"), receiver, changed);
  QDBusMessage read = QDBusMessage::createMethodCall(service, path, settings, QStringLiteral("Read"));
  read << ns << key;
  // A portal that does not answer within this leaves the other sources to decide.
  constexpr int kAnswerMs = 2000;
  // True says only that the request was queued, not that the portal knows the key.
  return bus.callWithCallback(read, receiver, answered, kAnswerMs);
}

bool currentDesktopIs(const QString& name) {
  // The variable is a colon-separated list: "ubuntu:GNOME" matches "gnome" but not "ubuntu:GNOME"
  // as a whole. Unset, it gives an empty list and false.
  const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
  return desktops.contains(name, Qt::CaseInsensitive);
}

}  // namespace tarn::platform
