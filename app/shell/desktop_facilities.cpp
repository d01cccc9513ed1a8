#include "app/shell/desktop_facilities.h"

#include "app/platform/media/media_engine.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusReply>

namespace tarn::shell {

DesktopFacility desktopFacility(types::AppPermission permission) {
  switch (permission) {
    case types::AppPermission::microphone: {
      for (const platform::media::MediaDeviceInfo& d : platform::media::MediaEngine::enumerateDevices())
        if (d.kind == u"audioinput") return DesktopFacility::present;
      return DesktopFacility::absent;
    }
    case types::AppPermission::notifications: {
      QDBusConnection bus = QDBusConnection::sessionBus();
      if (!bus.isConnected() || !bus.interface()) return DesktopFacility::unknown;
      const QDBusReply<bool> reply =
          bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
      if (!reply.isValid()) return DesktopFacility::unknown;
      return reply.value() ? DesktopFacility::present : DesktopFacility::absent;
    }
    default:
      return DesktopFacility::unknown;
  }
}

}  // namespace tarn::shell
