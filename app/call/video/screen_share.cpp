/*
 * Decides how this desktop can share its screen and which source the user may pick. The probe asks
 * the session bus for the portal, chooseScreenShareRoad() weighs the answer against DISPLAY, and
 * screenShareRoad() keeps the result for the whole process. The id "display" links the last two
 * functions: screenShareSources() hands it out and engineSourceId() turns it back into "no
 * particular source".
 */
#include "app/call/video/screen_share.h"

#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>

namespace tarn::call::video {

namespace {

bool portalOffersScreenCast() {
  // No session bus: nothing to ask (and no bus daemon started on the way).
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
      (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
    return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
  // A failed bus query yields false here, as QDBusReply gives a default value on error.
  if (!bus.interface()->isServiceRegistered(service).value()) return false;
  QDBusMessage get =
      QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/portal/desktop"),
                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QStringLiteral("org.freedesktop.portal.ScreenCast") << QStringLiteral("version");
  // The version number itself is not looked at: a normal reply proves that the interface exists,
  // an error or no answer within 1000 ms counts as no portal.
  const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

ScreenShareRoad chooseScreenShareRoad(bool portal, bool x11Display) {
  // The order matters, since a Wayland session with XWayland sets DISPLAY too: (true, true) gives
  // portal, (false, true) x11, (false, false) none.
  if (portal) return ScreenShareRoad::portal;
  return x11Display ? ScreenShareRoad::x11 : ScreenShareRoad::none;
}

ScreenShareRoad screenShareRoad() {
  // The first call may block for the bus query; later calls return the stored road, even if the
  // environment changes.
  static const ScreenShareRoad road =
      chooseScreenShareRoad(portalOffersScreenCast(), !qEnvironmentVariableIsEmpty("DISPLAY"));
  return road;
}

QList<ScreenShareSource> screenShareSources(ScreenShareRoad road) {
  if (road != ScreenShareRoad::x11) return {};
  // ximagesrc captures the root window: the whole display, all its monitors together.
  return {ScreenShareSource{QStringLiteral("display"), QString::fromLocal8Bit(qgetenv("DISPLAY")), false}};
}

std::optional<QString> engineSourceId(const QString& sourceId) {
  if (sourceId.isEmpty() || sourceId == u"display") return std::nullopt;
  return sourceId;
}

}  // namespace tarn::call::video
