#include "app/core/support/flavor.h"

#include "app/platform/crypto/crypto.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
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

SipDevOverrides sipDevOverridesOfDeveloperBuild(bool releaseBuild, const QString& certificateFile) {
  SipDevOverrides o;
  if (releaseBuild || certificateFile.isEmpty()) return o;
  QFile file(certificateFile);
  // A file that cannot be read trusts nothing extra; the line then says the certificate is not trusted.
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning().noquote() << "[sip] cannot read the developer certificate file" << certificateFile;
    return o;
  }
  const QByteArray bytes = file.read(1 << 20);
  if (!bytes.isEmpty()) o.extraTrustedCertificate = bytes;
  return o;
}

SipDevOverrides sipDevOverrides() {
  SipDevOverrides o = sipDevOverridesFor(appFlavor(), nullptr, nullptr);
#ifdef NDEBUG
  constexpr bool release = true;
#else
  constexpr bool release = false;
#endif
  const SipDevOverrides developer =
      sipDevOverridesOfDeveloperBuild(release, qEnvironmentVariable(kDeveloperSipCertificateVariable));
  if (developer.extraTrustedCertificate) o.extraTrustedCertificate = developer.extraTrustedCertificate;
  return o;
}

QString defaultServerBaseUrl(types::AppFlavor flavor) {
  return flavor == types::AppFlavor::dev ? QStringLiteral("http://127.0.0.1:8080") : QString();
}

}  // namespace tarn::core
