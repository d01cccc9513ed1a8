#pragma once
// A private PulseAudio server for one test program with two null sinks ("one" and "two"),
// and a recorder of what a sink plays (from its monitor source). The server lives in a
// temporary folder and is reached through PULSE_SERVER, so nothing of the machine's own sound
// system is touched.

#include "tests/support/qt_test_support.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gst/gst.h>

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
  QTemporaryDir dir_;
  QProcess server_;
  bool ready_ = false;
  std::string why_;
};

// Records what a sink plays, as 48 kHz mono S16 samples, from its monitor source.
class SinkRecorder {
 public:
  explicit SinkRecorder(const QString& sinkName) {
    const QByteArray description = QStringLiteral(
                                       "pulsesrc device=%1.monitor ! audioconvert ! audioresample ! "
                                       "audio/x-raw,format=S16LE,rate=48000,channels=1 ! appsink name=out "
                                       "sync=false emit-signals=false max-buffers=0 drop=false")
                                       .arg(sinkName)
                                       .toUtf8();
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(description.constData(), &error);
    if (error) g_error_free(error);
    if (!pipeline_) return;
    sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    // The monitor delivers once the source runs.
    gst_element_get_state(pipeline_, nullptr, nullptr, 5 * GST_SECOND);
  }
  ~SinkRecorder() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (sink_) gst_object_unref(sink_);
    gst_object_unref(pipeline_);
  }
  // Drops what was recorded so far.
  void drain() { (void)take(); }
  // What the sink played since the last take or drain.
  QByteArray take() {
    QByteArray out;
    if (!sink_) return out;
    while (GstSample* sample = pullSample()) {
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      GstMapInfo map;
      if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        out.append(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
    }
    return out;
  }
  // Records for `d` of loop time (the event loop keeps running meanwhile).
  QByteArray record(std::chrono::milliseconds d) {
    drain();
    spin(d);
    return take();
  }

 private:
  GstSample* pullSample() {
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink_, "try-pull-sample", GstClockTime(0), &sample);
    return sample;
  }
  GstElement* pipeline_ = nullptr;
  GstElement* sink_ = nullptr;
};

// RMS of S16 samples, 0..1.
inline double rms(const QByteArray& pcm) {
  const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
  const qsizetype n = pcm.size() / 2;
  if (n == 0) return 0;
  double sum = 0;
  for (qsizetype i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(n)) / 32768.0;
}

}  // namespace tarn::test
