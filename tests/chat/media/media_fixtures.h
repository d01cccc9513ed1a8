#pragma once
// Small real media files for the tests, made when asked: a PNG through Qt's image writer and
// short VP8 videos in WebM (with or without sound) through GStreamer, and what a file holds.
#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gst/gst.h>

namespace tarn::chat::test {

inline QByteArray pngPicture(int w = 64, int h = 48, QColor colour = QColor(40, 120, 200)) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QPainter(&image).fillRect(QRect(w / 4, h / 4, w / 2, h / 2), Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Runs a pipeline description to its end (20 s at most); false when it cannot be made or fails.
inline bool runPipeline(const QByteArray& description) {
  gst_init(nullptr, nullptr);
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.constData(), &error);
  if (error) g_error_free(error);
  if (!pipeline) return false;
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* done =
      gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ended = done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
  if (done) gst_message_unref(done);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ended;
}

// `frames` frames at 15 per second of a moving ball, 160×120 (30: two seconds), with a tone in
// Opus when `sound`; empty when GStreamer cannot make it.
inline QByteArray webmClip(int frames = 30, bool sound = false) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.webm"));
  QByteArray description = "videotestsrc num-buffers=" + QByteArray::number(frames) +
                           " pattern=ball ! video/x-raw,width=160,height=120,framerate=15/1 ! "
                           "vp8enc deadline=1 ! webmmux name=mux ! filesink location=\"" +
                           path.toUtf8() + "\"";
  if (sound)
    description += " audiotestsrc num-buffers=" + QByteArray::number(frames * 10 / 15) +
                   " samplesperbuffer=4800 ! audio/x-raw,rate=48000,channels=1 ! opusenc ! mux.";
  if (!runPipeline(description)) return {};
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The length of a media file in milliseconds and whether it has sound; -1 when it cannot be read.
struct ClipFacts {
  qint64 durationMs = -1;
  bool sound = false;
  QString container;
};
inline ClipFacts clipFacts(const QString& path) {
  gst_init(nullptr, nullptr);
  ClipFacts facts;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray head = file.read(12);
    facts.container = head.mid(4, 4) == "ftyp" ? QStringLiteral("mp4") : QStringLiteral("other");
  }
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* video = gst_element_factory_make("fakesink", nullptr);
  GstElement* audio = gst_element_factory_make("fakesink", nullptr);
  const QByteArray uri = "file://" + QFile::encodeName(path);
  g_object_set(playbin, "uri", uri.constData(), "video-sink", video, "audio-sink", audio, nullptr);
  gst_element_set_state(playbin, GST_STATE_PAUSED);
  if (gst_element_get_state(playbin, nullptr, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS) {
    gint64 d = 0;
    if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &d)) facts.durationMs = d / GST_MSECOND;
    gint audioStreams = 0;
    g_object_get(playbin, "n-audio", &audioStreams, nullptr);
    facts.sound = audioStreams > 0;
  }
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  return facts;
}

}  // namespace tarn::chat::test
