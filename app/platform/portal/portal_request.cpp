/*
 * Carries D-Bus calls to the desktop portal and waits for answers without blocking, save for
 * portalOffers. PortalRequest::ask subscribes to the Response signal at a path it works out
 * beforehand, sends the call, checks the direct reply and then waits on answer_. Both the signal
 * and the portal's departure end in settle, which resolves answer_. path_ and answer_ hold the
 * state of a single request, so each ask needs a PortalRequest of its own, kept alive until the
 * task ends.
 */
#include "app/platform/portal/portal_request.h"

#include "app/platform/async/deferred.h"

#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>

namespace tarn::platform::portal {

namespace {

const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

}  // namespace

QString nextPortalToken() {
  static uint n = 0;
  return QStringLiteral("tarn%1").arg(++n);
}

bool portalOffers(const QString& interface) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
      (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
    return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  // A call to an absent name could make the bus start the service, so the name is checked first.
  if (!bus.interface()->isServiceRegistered(kPortalService).value()) return false;
  QDBusMessage get = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << interface << QStringLiteral("version");
  // Only the kind of reply counts: any value for "version" proves the interface, while an error or
  // a second without a reply gives false.
  return bus.call(get, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<QDBusMessage> replyTo(QDBusPendingCall call) {
  Promise<QDBusMessage> done;
  auto* watcher = new QDBusPendingCallWatcher(call);
  // finished comes for failures too, then with an error message as the reply, so a caller must
  // look at the type before the arguments.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done](QDBusPendingCallWatcher* w) mutable {
    w->deleteLater();
    done.resolve(w->reply());
  });
  auto answer = done.task();
  QDBusMessage reply = co_await std::move(answer);
  co_return reply;
}

QString replyError(const QDBusMessage& reply) {
  return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

PortalRequest::PortalRequest(QDBusConnection bus, QString interface)
    : bus_(std::move(bus)), interface_(std::move(interface)), watcher_(kPortalService, bus_) {
  watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &PortalRequest::vanished);
}

QCoro::Task<PortalAnswer> PortalRequest::ask(QString method, QVariantList args, QVariantMap options) {
  const QString token = nextPortalToken();
  options.insert(QStringLiteral("handle_token"), token);
  // Listen before asking: the answer can come before the call's own reply.
  QString sender = bus_.baseService().mid(1);
  // Follows the portal's scheme for request paths: sender ":1.42" with token "tarn7" gives a path
  // ending in request/1_42/tarn7.
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface_, method);
  call.setArguments(args << options);
  auto calling = replyTo(bus_.asyncCall(call));
  const QDBusMessage reply = co_await std::move(calling);
  // After an error reply no Response will follow, so going on to wait for one would hang.
  if (reply.type() == QDBusMessage::ErrorMessage) {
    stopListening();
    co_return PortalAnswer{2, {}, replyError(reply)};
  }
  // Older portals name the request themselves.
  const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
  // A reply without a handle, or with the expected one, keeps the first subscription.
  if (!handle.isEmpty() && handle != path_) {
    stopListening();
    listen(handle);
  }
  auto waiting = answer_.task();
  PortalAnswer answer = co_await std::move(waiting);
  stopListening();
  co_return answer;
}

// Settled after the delivery returns: the resumed task may end and take this request with it.
void PortalRequest::answered(uint response, const QVariantMap& results) { settle(PortalAnswer{response, results, {}}); }
void PortalRequest::vanished() {
  settle(PortalAnswer{2, {}, QStringLiteral("the desktop portal left the session bus")});
}

void PortalRequest::listen(const QString& path) {
  path_ = path;
  // The slot is matched by name and signature at run time, so renaming answered or changing its
  // types would still compile, but no answer would arrive.
  bus_.connect(kPortalService, path_, kRequest, QStringLiteral("Response"), this, SLOT(answered(uint, QVariantMap)));
}

void PortalRequest::settle(PortalAnswer answer) {
  deferred(this, [this, answer = std::move(answer)] { answer_.resolve(answer); });
}

void PortalRequest::stopListening() {
  if (path_.isEmpty()) return;
  bus_.disconnect(kPortalService, path_, kRequest, QStringLiteral("Response"), this, SLOT(answered(uint, QVariantMap)));
  path_.clear();
}

}  // namespace tarn::platform::portal
