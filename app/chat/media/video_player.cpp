/*
 * Plays one local file at a time through a GStreamer playbin whose pictures end up in frames_.
 * open() only starts the preroll; the bus messages are posted through relay_ to onBus(), which
 * moves the ready, completed and failed flags. While playing, a timer calls poll() every 200 ms to
 * refresh position and length. Without a pipeline, play(), pause(), seek() and poll() do nothing.
 */
#include "app/chat/public/video_player.h"

#include "app/platform/media/gst_bus.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QDebug>
#include <QtCore/QUrl>

#include <gst/gst.h>

namespace tarn::chat::media {

namespace {

enum BusKind { kEos = 1, kError = 2, kPrerolled = 3 };

}  // namespace

ChatVideoPlayer::ChatVideoPlayer(QObject* parent)
    : QObject(parent),
      frames_(std::make_unique<platform::media::VideoFrameSource>()),
      relay_(std::make_shared<platform::media::Relay>(this)) {
  poll_.setInterval(200);
  connect(&poll_, &QTimer::timeout, this, &ChatVideoPlayer::poll);
}

// The posted bus calls hold a bare pointer to this player, so the relay is shut before the rest is
// taken down.
ChatVideoPlayer::~ChatVideoPlayer() {
  relay_->shut();
  close();
}

// True means only that the preroll has begun: ready_ follows with kPrerolled, and a file that
// cannot be decoded may still fail later through kError.
bool ChatVideoPlayer::open(const QString& path) {
  close();
  platform::media::initGst();
  failed_ = false;
  GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
  if (!pipeline) {
    failed_ = true;
    emit changed();
    return false;
  }
  // playbin takes a URI, not a path: a space in the name goes in as %20.
  const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
  GstElement* sink = frames_->makeSink(QStringLiteral("chat-video"));
  g_object_set(sink, "sync", TRUE, nullptr);  // a file plays at its own pace
  g_object_set(pipeline, "uri", uri.constData(), "video-sink", sink, nullptr);
  platform::media::watchBus(pipeline, relay_, [self = this](GstMessage* message, platform::media::Relay& relay) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS:
        relay.post([self] { self->onBus(kEos, {}); });
        break;
      case GST_MESSAGE_ERROR: {
        const QString text = platform::media::gstErrorText(message);
        relay.post([self, text] { self->onBus(kError, text); });
        break;
      }
      case GST_MESSAGE_ASYNC_DONE:
        relay.post([self] { self->onBus(kPrerolled, {}); });
        break;
      default:
        break;
    }
  });
  pipeline_ = pipeline;
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    close();
    failed_ = true;
    emit changed();
    return false;
  }
  return true;
}

void ChatVideoPlayer::onBus(int type, const QString& text) {
  if (!pipeline_) return;
  if (type == kError) {
    qInfo().noquote() << "[chat video] not played:" << text;
    close();
    failed_ = true;
  } else if (type == kEos) {
    // The pipeline stays open at the end. completed_ keeps poll() from overwriting the full
    // position and tells play() to start again from 0.
    completed_ = true;
    playing_ = false;
    poll_.stop();
    positionMs_ = durationMs_;
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  } else if (type == kPrerolled && !ready_) {
    // Flushing seeks end in ASYNC_DONE too, so only the first one marks the player ready.
    ready_ = true;
    poll();
  }
  emit changed();
}

void ChatVideoPlayer::poll() {
  if (!pipeline_) return;
  // A failed query keeps the last value. GStreamer counts in nanoseconds: 12,500,000,000 becomes
  // 12500 ms.
  gint64 value = 0;
  if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &value) && value > 0) durationMs_ = value / GST_MSECOND;
  if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &value) && value >= 0 && !completed_)
    positionMs_ = value / GST_MSECOND;
  emit changed();
}

void ChatVideoPlayer::play() {
  if (!pipeline_) return;
  if (completed_) {
    completed_ = false;
    seek(0);
  }
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  playing_ = true;
  poll_.start();
  emit changed();
}

void ChatVideoPlayer::pause() {
  if (!pipeline_) return;
  gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  playing_ = false;
  poll_.stop();
  poll();
}

void ChatVideoPlayer::seek(qint64 ms) {
  if (!pipeline_) return;
  // With a length of 8000 ms a request for 9500 goes to 8000. The seek lands on a key frame, so
  // the next poll() may correct positionMs_.
  const qint64 to = std::clamp<qint64>(ms, 0, durationMs_ > 0 ? durationMs_ : ms);
  completed_ = false;
  gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                          to * GST_MSECOND);
  positionMs_ = to;
  emit changed();
}

// Leaves failed_ alone and emits nothing; callers do both.
void ChatVideoPlayer::close() {
  poll_.stop();
  platform::media::stopPipeline(pipeline_);
  ready_ = playing_ = completed_ = false;
  positionMs_ = durationMs_ = 0;
}

}  // namespace tarn::chat::media
