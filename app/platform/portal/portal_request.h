#pragma once
// What every portal call shares: the portal's address, whether the session bus has one of its
// interfaces, and one request whose answer comes later as its Request object's Response signal
// (or as the portal leaving the bus, a failure).

#include "app/platform/async/promise.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusServiceWatcher>

#include <QCoro/QCoroTask>

namespace tarn::platform::portal {

inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Whether the session bus has the portal with this interface (asked once per call, blocking at
// most a second; no bus daemon is started on the way).
bool portalOffers(const QString& interface);

// A token for a request's or a session's handle, new on every call.
QString nextPortalToken();
QCoro::Task<QDBusMessage> replyTo(QDBusPendingCall call);
QString replyError(const QDBusMessage& reply);

struct PortalAnswer {
  uint response = 2;  // 0 success, 1 cancelled by the user, anything else another failure
  QVariantMap results;
  QString error;
};

class PortalRequest : public QObject {
  Q_OBJECT
 public:
  PortalRequest(QDBusConnection bus, QString interface);
  // `options` gets the request's handle token; the method's other arguments come first.
  QCoro::Task<PortalAnswer> ask(QString method, QVariantList args, QVariantMap options);

 private slots:
  void answered(uint response, const QVariantMap& results);
  void vanished();

 private:
  void listen(const QString& path);
  void settle(PortalAnswer answer);
  void stopListening();

  QDBusConnection bus_;
  QString interface_;
  QDBusServiceWatcher watcher_;
  QString path_;
  Promise<PortalAnswer> answer_;
};

}  // namespace tarn::platform::portal
