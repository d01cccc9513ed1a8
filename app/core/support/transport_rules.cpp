#include "app/core/support/transport_rules.h"

#include <QtNetwork/QHostAddress>

namespace tarn::core {

bool isLoopbackHost(const QString& hostText) {
  QString host = hostText.trimmed().toLower();
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  if (host == u"localhost" || host.endsWith(QLatin1String(".localhost"))) return true;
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
