#pragma once
// Kamailio for peer tests: KamailioRunner starts one from a config template in its own runtime
// folder and stops it when the object goes; KamailioProcess is the registrar of the
// registration tests on a free loopback port.
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <memory>

namespace tarn::test {

quint16 freeTcpPort();
quint16 freeUdpPort();

class KamailioRunner {
 public:
  using Placeholders = QList<QPair<QString, QString>>;  // "@NAME@" -> value
  // Ready once `listenPort` accepts connections (at most 10 s).
  KamailioRunner(const QString& templatePath, const Placeholders& placeholders, quint16 listenPort);
  ~KamailioRunner();
  KamailioRunner(const KamailioRunner&) = delete;
  KamailioRunner& operator=(const KamailioRunner&) = delete;

  bool isRunning() const { return ready_; }
  // Kamailio could not bind a port that was free when probed: start again on new ports.
  bool portTaken() const { return portTaken_; }
  QString error() const { return error_; }
  QString log();

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  QString error_;
  QByteArray log_;
  bool ready_ = false;
  bool portTaken_ = false;
};

class KamailioProcess {
 public:
  struct Options {
    QString algorithm = QStringLiteral("MD5");
    bool staleOnce = false;
  };
  explicit KamailioProcess(Options options);
  ~KamailioProcess();

  bool isRunning() const { return runner_->isRunning(); }
  QString error() const { return runner_->error(); }
  quint16 port() const { return port_; }
  QUrl wsUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port_)); }
  const QString& password() const { return password_; }  // random for each run
  QString log() { return runner_->log(); }

 private:
  quint16 port_ = 0;
  QString password_;
  std::unique_ptr<KamailioRunner> runner_;
};

}  // namespace tarn::test
