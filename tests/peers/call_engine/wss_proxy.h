#pragma once
// Kamailio as registrar and proxy over secure WebSocket on loopback, with a self-signed
// certificate for 127.0.0.1 made for the run; the agents trust exactly that certificate.
#include "tests/peers/kamailio/kamailio_process.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <functional>
#include <memory>

namespace tarn::test {

class WssProxy {
 public:
  // The configuration template has the placeholders of kamailio_wss.cfg.in (the default), and
  // those `more` gives for each start on new ports (more listening ports, say).
  using MorePlaceholders = std::function<KamailioRunner::Placeholders()>;
  explicit WssProxy(const QString& algorithm, QString templatePath = {}, MorePlaceholders more = {});
  ~WssProxy();
  bool isRunning() const { return runner_ && runner_->isRunning(); }
  QString error() const { return error_.isEmpty() && runner_ ? runner_->error() : error_; }
  QUrl wssUrl() const { return QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(port_)); }
  const QString& password() const { return password_; }
  const QByteArray& certificate() const { return certificate_; }  // PEM
  QString log() { return runner_ ? runner_->log() : QString(); }
  // Stops Kamailio and starts it again on the same port: every flow and binding is gone.
  bool restart();

 private:
  QTemporaryDir dir_;
  quint16 port_ = 0;
  QString password_;
  QByteArray certificate_;
  QString error_;
  QString tlsConfig_;
  QString algorithm_;
  QString template_;
  KamailioRunner::Placeholders more_;
  std::unique_ptr<KamailioRunner> runner_;
  std::unique_ptr<KamailioRunner> start() const;
};

}  // namespace tarn::test
