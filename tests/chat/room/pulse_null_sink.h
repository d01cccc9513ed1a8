#pragma once
// A private PulseAudio server with one null sink for the voice tests: its monitor is the
// default source, so the recorder's microphone hears what a tone played into the sink carries.
// PULSE_SERVER points at it while the object lives.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QtMath>

#include <cmath>
#include <memory>

namespace tarn::test {

class PulseNullSink {
 public:
  PulseNullSink() {
    if (!dir_.isValid()) return;
    const QString socket = dir_.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=null"), QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix socket=") + socket});
    for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i) QThread::msleep(50);
    if (!QFileInfo::exists(socket)) return;
    before_ = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    ready_ = true;
  }
  ~PulseNullSink() {
    stopTone();
    if (ready_) {
      if (before_.isEmpty())
        qunsetenv("PULSE_SERVER");
      else
        qputenv("PULSE_SERVER", before_);
    }
    server_.kill();
    server_.waitForFinished(2000);
  }
  bool ready() const { return ready_; }
  // 20 s of a 440 Hz tone into the sink (pacat plays it in real time) until stopTone().
  bool playTone() {
    constexpr int kRate = 24000;
    QByteArray samples;
    samples.resize(kRate * 20 * 2);
    auto* out = reinterpret_cast<qint16*>(samples.data());
    for (int i = 0; i < kRate * 20; ++i) out[i] = qint16(16000 * std::sin(2 * M_PI * 440 * i / kRate));
    tone_.start(QStringLiteral("pacat"), {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=24000"), QStringLiteral("--channels=1")});
    if (!tone_.waitForStarted(3000)) return false;
    tone_.write(samples);
    return true;
  }
  void stopTone() {
    if (tone_.state() == QProcess::NotRunning) return;
    tone_.kill();
    tone_.waitForFinished(2000);
  }

 private:
  // A short path: the sockets in it must fit in 107 bytes.
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/s-XXXXXX")};
  QProcess server_;
  QByteArray before_;
  bool ready_ = false;
  QProcess tone_;
};

}  // namespace tarn::test
