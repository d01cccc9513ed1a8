#pragma once
// A private PulseAudio server with one null sink for the voice tests: its monitor is the
// default source, so the recorder's microphone hears what a tone played into the sink carries.
// PULSE_SERVER points at it while the object lives.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gst/gst.h>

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
  // A 440 Hz tone into the sink until stopTone().
  bool playTone() {
    gst_init(nullptr, nullptr);
    tone_ = gst_parse_launch("audiotestsrc is-live=true freq=440 volume=0.5 ! audioconvert ! pulsesink", nullptr);
    return tone_ && gst_element_set_state(tone_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  }
  void stopTone() {
    if (!tone_) return;
    gst_element_set_state(tone_, GST_STATE_NULL);
    gst_object_unref(tone_);
    tone_ = nullptr;
  }

 private:
  QTemporaryDir dir_;
  QProcess server_;
  QByteArray before_;
  bool ready_ = false;
  GstElement* tone_ = nullptr;
};

}  // namespace tarn::test
