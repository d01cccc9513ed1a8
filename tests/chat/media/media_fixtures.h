#pragma once
// Small real media files for the tests, made when asked: a PNG through Qt's image writer and
// a two-second VP8 video in WebM through GStreamer.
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

// 30 frames at 15 per second of a moving ball, 160×120; empty when GStreamer cannot make it.
inline QByteArray webmClip() {
  gst_init(nullptr, nullptr);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.webm"));
  const QByteArray description =
      "videotestsrc num-buffers=30 pattern=ball ! video/x-raw,width=160,height=120,framerate=15/1 ! "
      "vp8enc deadline=1 ! webmmux ! filesink location=\"" +
      path.toUtf8() + "\"";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.constData(), &error);
  if (!pipeline) {
    if (error) g_error_free(error);
    return {};
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* done =
      gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  if (done) gst_message_unref(done);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace tarn::chat::test
