#pragma once
// One Kamailio registrar on a free loopback port with its own runtime folder, started from the
// config template beside this file and killed when the object goes.
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <memory>

namespace tarn::test {

class KamailioProcess {
 public:
  struct Options {
    QString algorithm = QStringLiteral("MD5");
    bool staleOnce = false;
  };
  explicit KamailioProcess(Options options);
  ~KamailioProcess();

  bool isRunning() const { return ready_; }
  QString error() const { return error_; }
  quint16 port() const { return port_; }
  QUrl wsUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port_)); }
  const QString& password() const { return password_; }  // random for each run
  QString log();

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  quint16 port_ = 0;
  QString password_;
  QString error_;
  QByteArray log_;
  bool ready_ = false;
};

}  // namespace tarn::test
