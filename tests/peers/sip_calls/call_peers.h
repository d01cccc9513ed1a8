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

namespace tarn::test {

quint16 freeTcpPort();
quint16 freeUdpPort();

class ProxyProcess {
 public:
  ProxyProcess();
  ~ProxyProcess();
  bool isRunning() const { return ready_; }
  QString error() const { return error_; }
  QUrl wsUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(wsPort_)); }
  quint16 udpPort() const { return udpPort_; }
  quint16 sippPort() const { return sippPort_; }  // where users named sipp* are sent
  const QString& password() const { return password_; }
  QString log();

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  quint16 wsPort_ = 0;
  quint16 udpPort_ = 0;
  quint16 sippPort_ = 0;
  QString password_;
  QString error_;
  QByteArray log_;
  bool ready_ = false;
};

// One SIPp run of a scenario from scenarios/, one call, bounded by a global time-out.
class SippProcess {
 public:
  // With a remote ("127.0.0.1:5060") SIPp is the caller; without it it waits for a call.
  SippProcess(const QString& scenario, quint16 port, const QString& remote = {}, const QString& service = {});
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
