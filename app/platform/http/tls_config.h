#pragma once
// The one TLS rule of the HTTP and WebSocket clients: the peer is always verified against the
// system's trusted roots, plus at most one extra trusted certificate (a private server's own CA).
// Nothing ever ignores a certificate error.

#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslSocket>

#include <optional>

namespace tarn::platform {

inline QSslConfiguration tlsConfiguration(const std::optional<QSslCertificate>& extraTrusted) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (extraTrusted && !extraTrusted->isNull()) config.addCaCertificate(*extraTrusted);
  return config;
}

}  // namespace tarn::platform
