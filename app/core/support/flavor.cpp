#include "app/core/support/flavor.h"

#include "app/platform/crypto/crypto.h"

#include <QtCore/QString>

namespace tarn::core {

types::AppFlavor flavorFromName(const char* define) {
  if (!define) return types::AppFlavor::prod;
  const auto member = types::fromName<types::AppFlavor>(QString::fromUtf8(define));
  return member.value_or(types::AppFlavor::prod);
}

types::AppFlavor appFlavor() {
#ifdef TARN_FLAVOR
  return flavorFromName(TARN_FLAVOR);
#else
  return flavorFromName(nullptr);
#endif
}

SipDevOverrides sipDevOverridesFor(types::AppFlavor flavor, const char* urlDefine, const char* certDefine) {
  SipDevOverrides o;
  if (flavor != types::AppFlavor::dev) return o;
  const QString url = QString::fromUtf8(urlDefine ? urlDefine : "").trimmed();
  if (!url.isEmpty()) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid()) o.webSocketUrl = parsed;
  }
  QByteArray cert = QByteArray(certDefine ? certDefine : "");
  cert = cert.simplified().replace(' ', "");
  if (!cert.isEmpty()) o.extraTrustedCertificate = platform::base64Decode(cert);
  return o;
}

SipDevOverrides sipDevOverrides() {
#if defined(TARN_SIP_WS_URL) && defined(TARN_SIP_CERT)
  return sipDevOverridesFor(appFlavor(), TARN_SIP_WS_URL, TARN_SIP_CERT);
#else
  return sipDevOverridesFor(appFlavor(), nullptr, nullptr);
#endif
}

QString defaultServerBaseUrl(types::AppFlavor flavor) {
  return flavor == types::AppFlavor::dev ? QStringLiteral("http://127.0.0.1:8080") : QString();
}

}  // namespace tarn::core
