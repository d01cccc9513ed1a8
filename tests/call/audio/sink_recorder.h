#pragma once
// Records what a PulseAudio sink plays, from its monitor source, as 48 kHz mono S16 samples.

#include "tests/support/qt_test_support.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <gst/gst.h>

#include <chrono>
#include <cmath>

namespace tarn::test {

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
