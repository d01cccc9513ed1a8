/*
 * Runs short-lived GStreamer pipelines that take still pictures from a video or cut a range out of
 * it. Each coroutine hands its pipeline to a GstRun and awaits the bus messages as signals, so the
 * event loop goes on meanwhile. videoFrames() stays paused and reads the sink's last sample after
 * the preroll and after each seek. trimVideo() plays the source through while onDecodedPad()
 * builds an encoder branch per stream and clip() bounds it.
 */
#include "app/chat/media/video_tools.h"

#include "app/platform/media/gst_bus.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <QCoro/QCoroSignal>

#include <gst/gst.h>

#include <chrono>
#include <memory>

namespace tarn::chat::media {
namespace {

using namespace std::chrono_literals;

using platform::media::initGst;

// The kinds start at 1 because kindOf() returns 0 for messages that are not passed on.
enum BusKind { kPrerolled = 1, kEnded = 2, kFailed = 3 };

// One pipeline and the messages of its bus, handed to the event loop. Destroying it stops the
// pipeline first; messages still queued for it are dropped with it.
class GstRun : public QObject {
  Q_OBJECT
 public:
  explicit GstRun(GstElement* pipeline) : pipeline_(pipeline), relay_(std::make_shared<platform::media::Relay>(this)) {
    platform::media::watchBus(pipeline_, relay_, [owner = this](GstMessage* message, platform::media::Relay& relay) {
      if (const int kind = kindOf(message)) relay.post([owner, kind] { emit owner->bus(kind); });
    });
  }
  ~GstRun() override {
    // Posted calls hold a bare pointer to this object, so the relay must be shut before anything
    // else goes.
    relay_->shut();
    platform::media::stopPipeline(pipeline_);
  }
  GstElement* pipeline() const { return pipeline_; }

  // Sets the state and waits for the next message of interest: kFailed also when the state
  // cannot be set or nothing came within `wait`.
  QCoro::Task<int> setState(GstState state, std::chrono::milliseconds wait) {
    // The answer arrives through the event loop, which does not run between setting the state and
    // starting the wait, so a quick preroll is not missed.
    if (gst_element_set_state(pipeline_, state) == GST_STATE_CHANGE_FAILURE) co_return kFailed;
    co_return co_await next(wait);
  }
  QCoro::Task<int> next(std::chrono::milliseconds wait) {
    // The signal stores nothing: a message that arrives while no one waits is lost. A timeout
    // yields an empty optional, which counts as kFailed.
    const std::optional<int> kind = co_await qCoro(this, &GstRun::bus, wait);
    co_return kind.value_or(kFailed);
  }

 signals:
  void bus(int kind);

 private:
  static int kindOf(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ASYNC_DONE:
        return kPrerolled;
      case GST_MESSAGE_EOS:
        return kEnded;
      case GST_MESSAGE_ERROR:
        qInfo().noquote() << "[chat video tools]" << platform::media::gstErrorText(message);
        return kFailed;
      default:
        return 0;
    }
  }

  GstElement* pipeline_;
  std::shared_ptr<platform::media::Relay> relay_;
};

GstElement* make(const char* factory) { return gst_element_factory_make(factory, nullptr); }

// Returns a null image when the size, the buffer or the mapping is missing; the sample stays the
// caller's. With maxSide 160 a 1920 × 1080 picture becomes 160 × 90.
QImage imageOf(GstSample* sample, int maxSide) {
  if (!sample) return {};
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  int w = 0;
  int h = 0;
  if (!s || !buffer || !gst_structure_get_int(s, "width", &w) || !gst_structure_get_int(s, "height", &h) || w <= 0 ||
      h <= 0)
    return {};
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return {};
  QImage image;
  const qsizetype stride = qsizetype(w) * 4;  // BGRx rows are whole words
  // A 640 × 360 picture needs 2560 × 360 = 921600 bytes; a smaller buffer gives a null image
  // instead of a read past its end.
  if (map.size >= gsize(stride * h))
    image = QImage(map.data, w, h, stride, QImage::Format_RGB32)
                .copy()  // the buffer is given back below
                .scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  gst_buffer_unmap(buffer, &map);
  return image;
}

// Frames of the video only, converted to 32-bit pixels of square shape, kept by the sink.
GstElement* pictureSink() {
  GError* error = nullptr;
  // TRUE exposes the open input of the chain as the bin's own pad, so playbin can use the bin as a
  // sink. sync=false spares waiting for the clock, and videoFrames() finds the fakesink by the
  // name "pictures".
  GstElement* bin = gst_parse_bin_from_description(
      "videoconvert ! videoscale ! video/x-raw,format=BGRx,pixel-aspect-ratio=1/1 ! "
      "fakesink name=pictures sync=false enable-last-sample=true",
      TRUE, &error);
  if (error) g_error_free(error);
  return bin;
}

// Parts of the cut, per stream: what lies before the start is dropped, the first buffer at the
// end ends the stream (later ones then meet the end and stop the reading of that stream).
struct CutWindow {
  // Nanoseconds, compared with the buffers' own timestamps: start is included, end is not.
  guint64 start = 0;
  guint64 end = 0;
  bool ended = false;
};

// With a window from 2 s to 5 s, a buffer at 1.9 s is dropped, one at 2 s passes and one at 5 s
// ends the stream. Buffers are kept or dropped whole, by the time they begin, and those without a
// timestamp pass.
GstPadProbeReturn clip(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* window = static_cast<CutWindow*>(data);
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) return GST_PAD_PROBE_OK;
  const guint64 pts = GST_BUFFER_PTS(buffer);
  if (pts >= window->end) {
    if (!window->ended) {
      window->ended = true;
      if (GstPad* peer = gst_pad_get_peer(pad)) {
        // The end is sent to the linked encoder branch, so the muxer can finish the file without
        // the source being read to its own end.
        gst_pad_send_event(peer, gst_event_new_eos());
        gst_object_unref(peer);
      }
    }
    return GST_PAD_PROBE_OK;
  }
  return pts < window->start ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

// Shared by trimVideo() on the event loop and onDecodedPad() on GStreamer's threads. The mutex
// guards the two flags; the other fields are set before the signal is connected. The element
// pointers are borrowed from the pipeline.
struct CutPlan {
  GstElement* pipeline = nullptr;
  GstElement* mux = nullptr;
  guint64 start = 0;
  guint64 end = 0;
  std::mutex mutex;
  bool video = false;
  bool audio = false;
};

// Encodes one decoded stream into the muxer: H.264 for the first picture stream, AAC for the
// first sound stream; others are left out.
void onDecodedPad(GstElement*, GstPad* pad, gpointer data) {
  auto* plan = static_cast<CutPlan*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  // A new pad may have no fixed format yet; then the formats it could carry tell its kind.
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const QByteArray kind = caps ? QByteArray(gst_structure_get_name(gst_caps_get_structure(caps, 0))) : QByteArray();
  if (caps) gst_caps_unref(caps);
  const bool isVideo = kind.startsWith("video/x-raw");
  const bool isAudio = kind.startsWith("audio/x-raw");
  // Held to the end, so two pads that appear together cannot both become the video stream.
  std::lock_guard lock(plan->mutex);
  if ((!isVideo && !isAudio) || (isVideo && plan->video) || (isAudio && plan->audio)) return;
  QList<GstElement*> chain;
  if (isVideo)
    chain = {make("queue"), make("videoconvert"), make("openh264enc"), make("h264parse"), make("queue")};
  else
    chain = {make("queue"), make("audioconvert"), make("audioresample"), make("voaacenc"), make("queue")};
  for (GstElement* e : chain)
    if (!e) {
      // No bin owns these elements yet, so they are released one by one. Without the picture
      // encoder plan->video stays false and the whole cut fails; without the sound encoder only
      // the sound is missing.
      for (GstElement* made : chain)
        if (made) gst_object_unref(made);
      return;
    }
  for (GstElement* e : chain) gst_bin_add(GST_BIN(plan->pipeline), e);
  for (int i = 0; i + 1 < chain.size(); ++i) gst_element_link(chain[i], chain[i + 1]);
  GstPad* muxPad = gst_element_request_pad_simple(plan->mux, isVideo ? "video_%u" : "audio_%u");
  GstPad* tail = gst_element_get_static_pad(chain.last(), "src");
  GstPad* head = gst_element_get_static_pad(chain.first(), "sink");
  bool linked = muxPad && gst_pad_link(tail, muxPad) == GST_PAD_LINK_OK;
  // The cut's time starts at 0 in the file.
  gst_pad_set_offset(head, -gint64(plan->start));
  // The decoder is joined last, so data reaches the branch only when it already leads to the
  // muxer.
  linked = linked && gst_pad_link(pad, head) == GST_PAD_LINK_OK;
  if (tail) gst_object_unref(tail);
  if (head) gst_object_unref(head);
  if (muxPad) gst_object_unref(muxPad);
  if (!linked) return;
  // Each stream gets its own window, since streams reach their end separately; the probe owns it
  // and deletes it when it is removed.
  auto* window = new CutWindow{plan->start, plan->end, false};
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, clip, window,
                    [](gpointer data) { delete static_cast<CutWindow*>(data); });
  // The pipeline is already running, while newly added elements start out stopped and would not
  // accept data.
  for (GstElement* e : chain) gst_element_sync_state_with_parent(e);
  (isVideo ? plan->video : plan->audio) = true;
}

}  // namespace

// The arguments are taken by value because the coroutine outlives the call that started it.
QCoro::Task<QList<QImage>> videoFrames(QString path, int count, int maxSide) {
  initGst();
  QList<QImage> frames;
  if (count <= 0 || !QFileInfo(path).isFile()) co_return frames;
  GstElement* playbin = make("playbin");
  GstElement* sink = pictureSink();
  if (!playbin || !sink) {
    if (playbin) gst_object_unref(playbin);
    if (sink) gst_object_unref(sink);
    co_return frames;
  }
  const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
  g_object_set(playbin, "uri", uri.constData(), "video-sink", sink, "flags", 0x1 /* video only */, nullptr);
  // From here on, leaving by any return destroys run and so stops the pipeline.
  auto run = std::make_unique<GstRun>(playbin);
  if (co_await run->setState(GST_STATE_PAUSED, 10s) != kPrerolled) co_return frames;
  gint64 duration = 0;
  if (!gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) || duration <= 0) co_return frames;
  GstElement* pictures = gst_bin_get_by_name(GST_BIN(sink), "pictures");
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // The first picture comes from the preroll. For 80 s and 8 pictures, i = 3 seeks to 30 s;
      // the last is at 70 s, never at the very end. A flushing seek while paused prerolls again,
      // which is what next() waits for.
      const gint64 at = duration * i / count;
      if (!gst_element_seek_simple(playbin, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                   at) ||
          co_await run->next(10s) != kPrerolled)
        break;
    }
    GstSample* sample = nullptr;
    // This hands out a reference of its own, released below once the picture is copied.
    g_object_get(pictures, "last-sample", &sample, nullptr);
    QImage image = imageOf(sample, maxSide);
    if (sample) gst_sample_unref(sample);
    if (image.isNull()) break;
    frames.append(image);
  }
  gst_object_unref(pictures);
  // All or nothing: a seek or picture that failed midway leaves an empty list, not a short one.
  if (frames.size() < count) frames.clear();
  co_return frames;
}

QCoro::Task<std::optional<QString>> trimVideo(QString source, QString target, qint64 startMs, qint64 endMs) {
  initGst();
  if (startMs < 0 || endMs <= startMs || !QFileInfo(source).isFile()) co_return std::nullopt;
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* src = make("filesrc");
  GstElement* decode = make("decodebin");
  GstElement* mux = make("mp4mux");
  GstElement* out = make("filesink");
  if (!pipeline || !src || !decode || !mux || !out) {
    // Nothing has been added to the pipeline yet, so each element is released by itself.
    for (GstElement* e : {pipeline, src, decode, mux, out})
      if (e) gst_object_unref(e);
    co_return std::nullopt;
  }
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(target);
  g_object_set(src, "location", from.constData(), nullptr);
  g_object_set(out, "location", to.constData(), nullptr);
  gst_bin_add_many(GST_BIN(pipeline), src, decode, mux, out, nullptr);
  // decodebin has no outputs until it has looked at the data, so only the two ends are linked
  // here; onDecodedPad() fills in the middle.
  gst_element_link(src, decode);
  gst_element_link(mux, out);
  // The pad callback gets a bare pointer to the plan. It is declared before run so that it is
  // destroyed after it, even if the coroutine is dropped while waiting.
  auto plan = std::make_unique<CutPlan>();
  plan->pipeline = pipeline;
  plan->mux = mux;
  plan->start = guint64(startMs) * GST_MSECOND;
  plan->end = guint64(endMs) * GST_MSECOND;
  g_signal_connect(decode, "pad-added", G_CALLBACK(onDecodedPad), plan.get());
  auto run = std::make_unique<GstRun>(pipeline);
  // After a preroll message the end must come within 5 minutes, else the wait gives kFailed and
  // the cut is given up.
  int kind = co_await run->setState(GST_STATE_PLAYING, 30s);
  // Prerolling finishes first; the end of the written file comes after the whole cut.
  while (kind == kPrerolled) kind = co_await run->next(std::chrono::minutes(5));
  bool wrote = false;
  {
    std::lock_guard lock(plan->mutex);
    // Reaching the end is not enough: a file with sound but no picture stream counts as failed.
    wrote = kind == kEnded && plan->video;
  }
  run.reset();  // stops the pipeline: the plan is no longer read
  // The size is read only after the pipeline has stopped, when the sink no longer writes to the
  // file.
  if (!wrote || QFileInfo(target).size() <= 0) {
    QFile::remove(target);
    co_return std::nullopt;
  }
  co_return target;
}

}  // namespace tarn::chat::media

#include "video_tools.moc"
