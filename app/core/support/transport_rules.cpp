#include "app/core/support/transport_rules.h"

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QHostInfo>

namespace tarn::core {
namespace {

// "localhost" is only as local as the resolver makes it: every address it gives must be loopback.
// Looked up once (the hosts file answers it), since the answer does not change while we run.
bool localhostResolvesToLoopback() {
  static const bool loopback = [] {
    const QList<QHostAddress> addresses = QHostInfo::fromName(QStringLiteral("localhost")).addresses();
    if (addresses.isEmpty()) return false;
    for (const QHostAddress& a : addresses)
      if (!a.isLoopback()) return false;
    return true;
  }();
  return loopback;
}

}  // namespace

bool isLoopbackHost(const QString& hostText) {
  QString host = hostText.trimmed().toLower();
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  // Only the name itself: a name under ".localhost" is whatever a resolver says it is.
  if (host == u"localhost") return localhostResolvesToLoopback();
  QHostAddress address;
  if (!address.setAddress(host)) return false;
  return address.isLoopback();
}

bool isSecureOrLoopback(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (url.host().isEmpty()) return false;
  if (scheme == u"https" || scheme == u"wss") return true;
  return (scheme == u"http" || scheme == u"ws") && isLoopbackHost(url.host());
}

}  // namespace tarn::core
