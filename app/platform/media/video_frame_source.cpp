#include "app/platform/media/video_frame_source.h"

#include "app/platform/async/clock.h"
#include "app/platform/media/gst_relay.h"

#include <gst/gst.h>
#include <gst/video/video.h>

namespace tarn::platform::media {

namespace {
struct SinkData {
  std::shared_ptr<Relay> relay;
  VideoFrameSource* source;
  std::shared_ptr<std::atomic<qint64>> frames;
};

// A paused file shows its picture too: the prerolled frame is shown (not counted; the same
// buffer comes again as the first sample when it plays).
GstFlowReturn onFrame(GstElement* sink, gpointer data, bool preroll) {
  auto* d = static_cast<SinkData*>(data);
  GstSample* sample = nullptr;
  g_signal_emit_by_name(sink, preroll ? "pull-preroll" : "pull-sample", &sample);
  if (!sample) return GST_FLOW_OK;
  if (!preroll) d->frames->fetch_add(1);
  GstVideoInfo info;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && buffer) {
    GstVideoFrame frame;
    if (gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
      QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_FRAME_WIDTH(&frame),
                   GST_VIDEO_FRAME_HEIGHT(&frame), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGBX8888);
      QImage copy = image.copy();
      gst_video_frame_unmap(&frame);
      VideoFrameSource* source = d->source;
      d->relay->post([source, copy] {
        QMetaObject::invokeMethod(source, "deliverFrame", Qt::DirectConnection, Q_ARG(QImage, copy));
      });
    }
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}
GstFlowReturn onSample(GstElement* sink, gpointer data) { return onFrame(sink, data, false); }
GstFlowReturn onPreroll(GstElement* sink, gpointer data) { return onFrame(sink, data, true); }
}  // namespace

VideoFrameSource::VideoFrameSource(QObject* parent, Clock* clock)
    : QObject(parent), relay_(std::make_shared<Relay>(this)), clock_(clock ? *clock : systemClock()) {}

VideoFrameSource::~VideoFrameSource() { relay_->shut(); }

void VideoFrameSource::detach() { relay_->shut(); }

GstElement* VideoFrameSource::makeSink(const QString& name) {
  GstElement* sink = gst_element_factory_make("appsink", name.toUtf8().constData());
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=RGBx");
  g_object_set(sink, "caps", caps, "emit-signals", TRUE, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
  gst_caps_unref(caps);
  g_signal_connect_data(
      sink, "new-sample", G_CALLBACK(onSample), new SinkData{relay_, this, frames_},
      [](gpointer p, GClosure*) { delete static_cast<SinkData*>(p); }, GConnectFlags(0));
  g_signal_connect_data(
      sink, "new-preroll", G_CALLBACK(onPreroll), new SinkData{relay_, this, frames_},
      [](gpointer p, GClosure*) { delete static_cast<SinkData*>(p); }, GConnectFlags(0));
  return sink;
}

void VideoFrameSource::deliverFrame(const QImage& image) {
  frame_ = image;
  const qint64 now = clock_.monotonic().count();
  if (!windowStart_) windowStart_ = now;
  ++windowFrames_;
  if (now - *windowStart_ >= 1000) {
    fps_ = windowFrames_ * 1000.0 / double(now - *windowStart_);
    windowStart_ = now;
    windowFrames_ = 0;
  }
  emit frameChanged();
}

}  // namespace tarn::platform::media
