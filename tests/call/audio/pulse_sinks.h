#pragma once
// A private PulseAudio server for one test program with two null sinks ("one" and "two").
// The server lives in a temporary folder and is reached through PULSE_SERVER, so nothing of the machine's own sound
// system is touched. What a sink plays is recorded by SinkRecorder (sink_recorder.h).

#include "tests/support/qt_test_support.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <memory>

namespace tarn::test {

class PulseSinks {
 public:
  // Starts the server; ready() says whether it came up (why() says why not).
  PulseSinks() {
    const QString binary = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (binary.isEmpty()) {
      why_ = "pulseaudio is not installed";
      return;
    }
    const QString socket = dir_.filePath(QStringLiteral("native"));
    QFile script(dir_.filePath(QStringLiteral("test.pa")));
    if (!script.open(QIODevice::WriteOnly)) {
      why_ = "no place for the server's script";
      return;
    }
    script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                "load-module module-null-sink sink_name=one sink_properties=device.description=One\n"
                                "load-module module-null-sink sink_name=two sink_properties=device.description=Two\n")
                     .arg(socket)
                     .toUtf8());
    script.close();
    QFile client(dir_.filePath(QStringLiteral("client.conf")));
    if (client.open(QIODevice::WriteOnly)) client.write("autospawn = no\n");
    client.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(binary,
                  {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr")});
    if (!server_.waitForStarted(5000)) {
      why_ = "pulseaudio did not start";
      return;
    }
    if (!waitUntil([&] { return QFile::exists(socket) || server_.state() == QProcess::NotRunning; },
                   std::chrono::seconds(10)) ||
        !QFile::exists(socket)) {
      why_ = "pulseaudio exited: " + server_.readAll().toStdString();
      return;
    }
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    qputenv("PULSE_CLIENTCONFIG", client.fileName().toUtf8());
    ready_ = true;
  }
  ~PulseSinks() {
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(3000)) server_.kill();
      server_.waitForFinished(1000);
    }
    qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_CLIENTCONFIG");
  }
  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }

 private:
  // A short path: the sockets in it must fit in 107 bytes.
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/s-XXXXXX")};
  QProcess server_;
  bool ready_ = false;
  std::string why_;
};

}  // namespace tarn::test
