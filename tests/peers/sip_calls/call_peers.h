#pragma once
// The real peers of the call tests: one Kamailio proxy (WebSocket for our agents, UDP for SIPp)
// and SIPp runs, each on free loopback ports with a temporary folder, killed when they go.
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <chrono>
#include <memory>

#include "tests/peers/kamailio/kamailio_process.h"

namespace tarn::test {

class ProxyProcess {
 public:
  // algorithm: the digest algorithm of the challenges ("MD5", "SHA-256").
  explicit ProxyProcess(const QString& algorithm = QStringLiteral("MD5"));
  ~ProxyProcess();
  bool isRunning() const { return runner_ && runner_->isRunning(); }
  QString error() const { return runner_ ? runner_->error() : QStringLiteral("not started"); }
  QUrl wsUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(wsPort_)); }
  quint16 udpPort() const { return udpPort_; }
  quint16 sippPort() const { return sippPort_; }  // where users named sipp* are sent
  const QString& password() const { return password_; }
  QString log() { return runner_ ? runner_->log() : QString(); }

 private:
  quint16 wsPort_ = 0;
  quint16 udpPort_ = 0;
  quint16 sippPort_ = 0;
  QString password_;
  std::unique_ptr<KamailioRunner> runner_;
};

// One SIPp run of a scenario from scenarios/, one call, bounded by a global time-out.
class SippProcess {
 public:
  // With a remote ("127.0.0.1:5060") SIPp is the caller; without it it waits for a call.
  // extra: more options (a twin's "-3pcc" address).
  SippProcess(const QString& scenario, quint16 port, const QString& remote = {}, const QString& service = {},
              const QStringList& extra = {});
  ~SippProcess();
  bool started() const { return started_; }
  // Waits for SIPp to end; true when it ended with every call successful.
  bool succeeded(std::chrono::milliseconds limit = std::chrono::seconds(30));
  QString log();

 private:
  QTemporaryDir dir_;
  QProcess process_;
  bool started_ = false;
};

}  // namespace tarn::test
