/*
 * Plays one tone at a time through a GStreamer pipeline of appsrc, converter, resampler and output
 * sink. play() renders one period into a Feed, from which onNeedData pushes buffers whenever
 * appsrc asks. The end of the stream or an error reaches onBus on a GStreamer thread, which queues
 * finished() to the player's thread. generation_ rises with every play() and stop(), so a late
 * notice about an earlier tone is ignored.
 */
#include "app/call/audio/tone_player.h"

#include "app/call/audio/tone_plan.h"
#include "app/platform/media/media_engine.h"

#include <QtCore/QDebug>
#include <QtCore/QMetaObject>

#include <gst/gst.h>

#include <atomic>
#include <memory>

namespace tarn::call {

namespace {

// What the streaming thread feeds from: one period of samples, repeated while looping.
struct Feed {
  // Filled in before the pipeline starts and only read afterwards, so period and loop need no
  // lock.
  QByteArray period;
  bool loop = false;
  std::atomic<quint64> offset{0};  // samples pushed so far
};

// Pushes a whole period per call. For the eu busy tone, 48000 samples long, the third call finds
// offset 96000 and stamps the buffer at 2 s.
void onNeedData(GstElement* src, guint, gpointer data) {
  auto* feed = static_cast<Feed*>(data);
  const quint64 offset = feed->offset.load();
  const quint64 frames = quint64(feed->period.size() / 2);
  // A tone that plays once is pushed by the first call; the next one finds the offset at the end
  // and closes the stream, which later brings the EOS message to onBus.
  if (!feed->loop && offset >= frames) {
    GstFlowReturn ret;
    g_signal_emit_by_name(src, "end-of-stream", &ret);
    return;
  }
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(feed->period.size()), nullptr);
  gst_buffer_fill(buffer, 0, feed->period.constData(), gsize(feed->period.size()));
  // Computed from the running sample count rather than by adding durations, so rounding does not
  // build up over a long loop.
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(offset, GST_SECOND, kToneSampleRate);
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(frames, GST_SECOND, kToneSampleRate);
  feed->offset.store(offset + frames);
  GstFlowReturn ret;
  g_signal_emit_by_name(src, "push-buffer", buffer, &ret);
  // The push-buffer action signal takes its own reference, unlike gst_app_src_push_buffer, so this
  // one has to be released here.
  gst_buffer_unref(buffer);
}

struct BusTarget {
  QPointer<TonePlayer> player;
  quint64 generation;
  std::function<void(TonePlayer*, quint64)> done;
};

// Runs on the thread that posts the message. Nothing else reads the bus, so every message is
// dropped, and with GST_BUS_DROP the handler releases it itself.
GstBusSyncReply onBus(GstBus*, GstMessage* message, gpointer data) {
  auto* target = static_cast<BusTarget*>(data);
  const auto type = GST_MESSAGE_TYPE(message);
  if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
    if (type == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      qWarning().noquote() << "[tones] playback failed:" << (error ? error->message : "unknown");
      if (error) g_error_free(error);
    }
    // Copied, because the target may be freed before the queued call runs. The call is queued
    // because a pipeline set to NULL from its own streaming thread can deadlock.
    QPointer<TonePlayer> player = target->player;
    const quint64 generation = target->generation;
    auto done = target->done;
    if (player)
      QMetaObject::invokeMethod(
          player.data(),
          [player, generation, done] {
            if (player) done(player.data(), generation);
          },
          Qt::QueuedConnection);
  }
  gst_message_unref(message);
  return GST_BUS_DROP;
}

}  // namespace

// An empty id, a device that is no longer there or a monitor that does not start all end in
// autoaudiosink. The result may be null; otherwise its reference is floating, for a bin to take.
GstElement* makeAudioOutputElement(const QString& deviceId) {
  platform::media::ensureGstreamer();
  GstElement* element = nullptr;
  if (!deviceId.isEmpty()) {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    if (gst_device_monitor_start(monitor)) {
      GList* devices = gst_device_monitor_get_devices(monitor);
      for (GList* l = devices; l && !element; l = l->next)
        if (platform::media::mediaDeviceId(GST_DEVICE(l->data)) == deviceId)
          element = gst_device_create_element(GST_DEVICE(l->data), nullptr);
      g_list_free_full(devices, gst_object_unref);
      gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
  }
  if (!element) element = gst_element_factory_make("autoaudiosink", nullptr);
  return element;
}

TonePlayer::TonePlayer(QString playerId, std::function<QString()> outputDevice, QObject* parent)
    : QObject(parent), playerId_(std::move(playerId)), outputDevice_(std::move(outputDevice)) {}

TonePlayer::~TonePlayer() { teardown(); }

void TonePlayer::play(const QString& assetPath, bool loop) {
  // Raised before the teardown, so a notice already queued by the old pipeline is stale when it
  // arrives.
  const quint64 generation = ++generation_;
  teardown();
  const QList<ToneSegment> cadence = toneCadence(assetPath);
  if (cadence.isEmpty()) {
    qWarning().noquote() << "[tones] no tone" << assetPath;
    emit playingChanged();
    return;
  }
  try {
    platform::media::ensureGstreamer();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[tones] no audio:" << e.what();
    emit playingChanged();
    return;
  }
  GstElement* pipeline = gst_pipeline_new(playerId_.toUtf8().constData());
  GstElement* src = gst_element_factory_make("appsrc", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  // The device is asked for at each play, so a new speaker choice applies from the next tone on.
  GstElement* sink = makeAudioOutputElement(outputDevice_ ? outputDevice_() : QString());
  if (!pipeline || !src || !convert || !resample || !sink) {
    // No bin owns the elements yet, so each one that was made is released by itself.
    for (GstElement* e : {pipeline, src, convert, resample, sink})
      if (e) gst_object_unref(e);
    qWarning().noquote() << "[tones] the player could not be made";
    emit playingChanged();
    return;
  }
  GstCaps* caps =
      gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, kToneSampleRate,
                          "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
  // Time format goes with the timestamps set in onNeedData. The longest table period, na ringback
  // with 6 s, takes 576000 bytes and fits the 1 MiB queue.
  g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, "max-bytes", guint64(1 << 20), nullptr);
  gst_caps_unref(caps);
  auto* feed = new Feed;
  feed->period = synthesiseCadence(cadence);
  feed->loop = loop;
  // The connection owns the feed: it is deleted with the closure when the source goes away.
  g_signal_connect_data(
      src, "need-data", G_CALLBACK(onNeedData), feed, [](gpointer d, GClosure*) { delete static_cast<Feed*>(d); },
      GConnectFlags(0));
  gst_bin_add_many(GST_BIN(pipeline), src, convert, resample, sink, nullptr);
  gst_element_link_many(src, convert, resample, sink, nullptr);
  GstBus* bus = gst_element_get_bus(pipeline);
  auto* target = new BusTarget{this, generation, [](TonePlayer* p, quint64 g) { p->finished(g); }};
  gst_bus_set_sync_handler(bus, onBus, target, [](gpointer d) { delete static_cast<BusTarget*>(d); });
  gst_object_unref(bus);
  // Stored before the start, so that teardown() finds the pipeline if the device refuses.
  pipeline_ = pipeline;
  asset_ = assetPath;
  loop_ = loop;
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    qWarning().noquote() << "[tones] the output device refused the tone";
    teardown();
  }
  emit playingChanged();
}

// Signals only when something was playing.
void TonePlayer::stop() {
  ++generation_;
  const bool was = pipeline_ != nullptr;
  teardown();
  if (was) emit playingChanged();
}

void TonePlayer::finished(quint64 generation) {
  // If tone 1 is replaced by tone 2, the queued end of tone 1 carries generation 1 and must not
  // tear down tone 2.
  if (generation != generation_) return;
  teardown();
  emit playingChanged();
}

void TonePlayer::teardown() {
  if (!pipeline_) return;
  GstElement* pipeline = std::exchange(pipeline_, nullptr);
  // GStreamer wants the NULL state before the last reference goes. The change also ends the
  // streaming threads, so onNeedData no longer runs when its feed is deleted.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

}  // namespace tarn::call
