/*
 * Makes a key, a self-signed certificate and a TLS configuration in a temporary directory, then
 * runs Kamailio from a template filled with their paths, a port and a random password. A set-up
 * step that fails before the launch leaves error_ set and runner_ null, so isRunning() is false.
 * The values are kept in members, so a restart fills the template identically.
 */
#include "tests/peers/call_engine/wss_proxy.h"

#include "app/platform/crypto/crypto.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

namespace tarn::test {

WssProxy::WssProxy(const QString& algorithm, QString templatePath, MorePlaceholders more)
    : password_(platform::randomHex(12)), algorithm_(algorithm), template_(std::move(templatePath)) {
  if (template_.isEmpty()) template_ = QStringLiteral(TARN_SOURCE_DIR "/tests/peers/call_engine/kamailio_wss.cfg.in");
  const QString key = dir_.filePath(QStringLiteral("key.pem"));
  const QString cert = dir_.filePath(QStringLiteral("cert.pem"));
  QProcess openssl;
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
  // Also false when openssl cannot be started or takes over 20 s; the text after the prefix may
  // then be empty.
  if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) {
    error_ = QStringLiteral("no certificate: ") + QString::fromUtf8(openssl.readAll());
    return;
  }
  QFile pem(cert);
  if (pem.open(QIODevice::ReadOnly)) certificate_ = pem.readAll();
  tlsConfig_ = dir_.filePath(QStringLiteral("tls.cfg"));
  QFile tls(tlsConfig_);
  if (!tls.open(QIODevice::WriteOnly)) {
    error_ = QStringLiteral("cannot write the TLS configuration");
    return;
  }
  tls.write(QStringLiteral("[server:default]\nmethod = TLSv1.2+\nverify_certificate = no\nrequire_certificate = no\n"
                           "private_key = %1\ncertificate = %2\n")
                .arg(key, cert)
                .toUtf8());
  tls.close();
  // Only a taken port earns another try, three in all; any other failure ends the loop with its
  // runner kept for error() and log(). Each try asks `more` again, so its ports are fresh too.
  for (int attempt = 0; attempt < 3 && (!runner_ || runner_->portTaken()); ++attempt) {
    runner_.reset();
    port_ = freeTcpPort();
    if (more) more_ = more();
    runner_ = start();
  }
}

std::unique_ptr<KamailioRunner> WssProxy::start() const {
  KamailioRunner::Placeholders all{{QStringLiteral("@WSS_PORT@"), QString::number(port_)},
                                   {QStringLiteral("@PASSWORD@"), password_},
                                   {QStringLiteral("@ALGORITHM@"), algorithm_},
                                   {QStringLiteral("@TLS_CONFIG@"), tlsConfig_}};
  all << more_;
  return std::make_unique<KamailioRunner>(template_, all, port_);
}

bool WssProxy::restart() {
  // The old runner goes first, since the new one needs the same port.
  runner_.reset();
  runner_ = start();
  return runner_->isRunning();
}

// Members go in reverse order of declaration: runner_ ends before dir_ removes the files it was
// given.
WssProxy::~WssProxy() = default;

}  // namespace tarn::test
