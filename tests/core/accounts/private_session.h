#pragma once
// A private D-Bus session for one test process: a dbus-daemon of our own with HOME and
// XDG_RUNTIME_DIR in a temporary folder, and either a gnome-keyring-daemon serving the Secret
// Service on it, or no services at all. The bus starts nothing on demand. The process's DBUS_SESSION_BUS_ADDRESS
// points at it; set it up before anything in the process talks to D-Bus.

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace tarn::test {

class PrivateSession {
 public:
  enum class Mode { keyring, bareBus };
  // Empty when it worked, else why not.
  QString start(Mode mode) {
    const bool withKeyring = mode == Mode::keyring;
    if (!dir_.isValid()) return "no temporary folder";
    const QString home = dir_.filePath("home"), runtime = dir_.filePath("runtime");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) qunsetenv(var);

    const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
    if (dbus.isEmpty()) return "dbus-daemon is not installed";
    bus_ = std::make_unique<QProcess>();
    QStringList args{"--nofork", "--print-address=1"};
    {
      // The session bus's rules without its service folders: nothing is activated when a name is
      // asked for. With activation, a client call made before our unlocked keyring owns the name
      // would start a second, locked daemon that takes it.
      QFile config(dir_.filePath("bare-bus.conf"));
      if (!config.open(QIODevice::WriteOnly)) return "cannot write the bus configuration";
      config.write(
          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
          "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
          "<busconfig><type>session</type><listen>unix:tmpdir=" +
          runtime.toUtf8() +
          "</listen><auth>EXTERNAL</auth>"
          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
          "</busconfig>\n");
      config.close();
      args << ("--config-file=" + config.fileName());
    }
    bus_->start(dbus, args);
    if (!bus_->waitForStarted(5000)) return "dbus-daemon did not start";
    if (!bus_->waitForReadyRead(5000)) return "dbus-daemon printed no address";
    const QByteArray address = bus_->readLine().trimmed();
    if (address.isEmpty()) return "dbus-daemon printed no address";
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    if (!withKeyring) return {};

    const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
    if (keyring.isEmpty()) return "gnome-keyring-daemon is not installed";
    keyring_ = std::make_unique<QProcess>();
    keyring_->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    keyring_->setProcessChannelMode(QProcess::MergedChannels);
    keyring_->start(keyring, {"--foreground", "--unlock", "--components=secrets"});
    if (!keyring_->waitForStarted(5000)) return "gnome-keyring-daemon did not start";
    keyring_->write("pw");
    keyring_->waitForBytesWritten(5000);
    keyring_->closeWriteChannel();
    return {};
  }

  QString keyringOutput() const { return keyring_ ? QString::fromUtf8(keyring_->readAll()) : QString(); }
  bool keyringRunning() const { return keyring_ && keyring_->state() == QProcess::Running; }

  ~PrivateSession() {
    for (auto* p : {keyring_.get(), bus_.get()}) {
      if (p && p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) p->kill();
        p->waitForFinished(1000);
      }
    }
  }

 private:
  // A short path: the sockets in it must fit in 107 bytes.
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/s-XXXXXX")};
  std::unique_ptr<QProcess> bus_;
  std::unique_ptr<QProcess> keyring_;
};

}  // namespace tarn::test
