#include "app/platform/media/media_engine.h"

#include "app/platform/media/gst_bus.h"
#include "app/platform/media/gst_relay.h"
#include "app/platform/media/peer_connection.h"
#include "app/platform/media/video_frame_source.h"
#include "app/platform/portal/screen_cast.h"

#include <QtCore/QDebug>
#include <QtCore/QMutex>
#include <QtCore/QTimer>
#include <QtCore/QUuid>

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace tarn::platform::media {

QString mediaDeviceId(GstDevice* d) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(d), "internal-name")) {
    gchar* name = nullptr;
    g_object_get(d, "internal-name", &name, nullptr);
    QString id = QString::fromUtf8(name);
    g_free(name);
    if (!id.isEmpty()) return id;
  }
  QString id;
  if (GstStructure* props = gst_device_get_properties(d)) {
    for (const char* key : {"device.path", "node.name", "object.path", "device.name", "alsa.name"}) {
      if (const gchar* v = gst_structure_get_string(props, key)) {
        id = QString::fromUtf8(v);
        break;
      }
    }
    gst_structure_free(props);
  }
  if (id.isEmpty()) {
    gchar* name = gst_device_get_display_name(d);
    id = QString::fromUtf8(name);
    g_free(name);
  }
  return id;
}

namespace {

const char* const kRequiredElements[] = {"webrtcbin",  "opusenc",    "opusdec",      "rtpopuspay",   "rtpopusdepay",
                                         "rtpdtmfsrc", "rtpdtmfmux", "audiotestsrc", "audioconvert", "audioresample",
                                         "audiomixer", "volume",     "tee",          "queue",        "valve",
                                         "appsink",    "fakesink",   "decodebin",    "capsfilter"};

GstElement* make(const char* factory, const QString& name = {}) {
  GstElement* e = gst_element_factory_make(factory, name.isEmpty() ? nullptr : name.toUtf8().constData());
  if (!e) throw MediaError(std::string("missing GStreamer element ") + factory);
  return e;
}

GstElement* makeCaps(const char* caps) {
  GstElement* f = make("capsfilter");
  GstCaps* c = gst_caps_from_string(caps);
  g_object_set(f, "caps", c, nullptr);
  gst_caps_unref(c);
  return f;
}

// RMS of S16 samples, 0..1.
double rmsOf(GstBuffer* buffer) {
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return 0;
  const auto* s = reinterpret_cast<const qint16*>(map.data);
  const gsize n = map.size / 2;
  double sum = 0;
  for (gsize i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  gst_buffer_unmap(buffer, &map);
  return n ? std::sqrt(sum / n) / 32768.0 : 0;
}

GstPadProbeReturn levelProbe(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* cell = static_cast<std::shared_ptr<std::atomic<double>>*>(data);
  if (auto* b = GST_PAD_PROBE_INFO_BUFFER(info)) (*cell)->store(rmsOf(b));
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn frameProbe(GstPad*, GstPadProbeInfo*, gpointer data) {
  auto* cell = static_cast<std::shared_ptr<std::atomic<qint64>>*>(data);
  (*cell)->fetch_add(1);
  return GST_PAD_PROBE_OK;
}

template <typename T>
void destroyCell(gpointer data) {
  delete static_cast<std::shared_ptr<T>*>(data);
}

void addLevelProbe(GstElement* e, const char* pad, const std::shared_ptr<std::atomic<double>>& cell) {
  GstPad* p = gst_element_get_static_pad(e, pad);
  gst_pad_add_probe(p, GST_PAD_PROBE_TYPE_BUFFER, levelProbe, new std::shared_ptr<std::atomic<double>>(cell),
                    destroyCell<std::atomic<double>>);
  gst_object_unref(p);
}

void addFrameProbe(GstElement* e, const char* pad, const std::shared_ptr<std::atomic<qint64>>& cell) {
  GstPad* p = gst_element_get_static_pad(e, pad);
  gst_pad_add_probe(p, GST_PAD_PROBE_TYPE_BUFFER, frameProbe, new std::shared_ptr<std::atomic<qint64>>(cell),
                    destroyCell<std::atomic<qint64>>);
  gst_object_unref(p);
}

const char* kindOf(GstDevice* d) {
  if (gst_device_has_classes(d, "Audio/Source")) return "audioinput";
  if (gst_device_has_classes(d, "Audio/Sink")) return "audiooutput";
  if (gst_device_has_classes(d, "Video/Source")) return "videoinput";
  return nullptr;
}

// The element of a device by its id and kind; nullptr when no device has it.
GstElement* elementForDevice(const QString& id, const QString& kind) {
  if (id.isEmpty()) return nullptr;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, nullptr, nullptr);
  GstElement* element = nullptr;
  if (gst_device_monitor_start(monitor)) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* l = devices; l && !element; l = l->next) {
      auto* d = GST_DEVICE(l->data);
      const char* k = kindOf(d);
      if (k && kind == QLatin1String(k) && mediaDeviceId(d) == id) element = gst_device_create_element(d, nullptr);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return element;
}

// A device's sink may be a bin (autoaudiosink) or a plain sink (pulsesink).
void setAsyncHandling(GstElement* sink) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "async-handling"))
    g_object_set(sink, "async-handling", TRUE, nullptr);
}

}  // namespace

void ensureGstreamer() {
  static std::once_flag once;
  static std::string missing;
  std::call_once(once, [] {
    gst_init(nullptr, nullptr);
    for (const char* f : kRequiredElements) {
      GstElementFactory* factory = gst_element_factory_find(f);
      if (!factory) {
        missing += std::string(missing.empty() ? "" : ", ") + f;
        continue;
      }
      gst_object_unref(factory);
    }
  });
  if (!missing.empty()) throw MediaError("missing GStreamer elements: " + missing);
}

// ---- tracks ----

MediaStreamTrack::MediaStreamTrack(MediaKind kind, QString id, QList<GstElement*> elements, GstElement* tee,
                                   GstElement* gate)
    : kind_(kind), id_(std::move(id)), elements_(std::move(elements)), tee_(tee), gate_(gate) {}

MediaStreamTrack::~MediaStreamTrack() { stop(); }

void MediaStreamTrack::setEnabled(bool on) {
  if (ended_ || on == enabled_) return;
  enabled_ = on;
  if (kind_ == MediaKind::audio)
    g_object_set(gate_, "mute", on ? FALSE : TRUE, nullptr);
  else
    g_object_set(gate_, "drop", on ? FALSE : TRUE, nullptr);
}

void MediaStreamTrack::stop() {
  if (ended_) return;
  ended_ = true;
  GstElement* pipeline = nullptr;
  if (!elements_.isEmpty()) pipeline = GST_ELEMENT(gst_element_get_parent(elements_.first()));
  // Release the tee's branches first: their owners unlink on their own, this only ends the source.
  for (GstElement* e : elements_) {
    if (pipeline)
      removeElement(pipeline, e);
    else
      stopElement(e);
  }
  if (pipeline) gst_object_unref(pipeline);
  elements_.clear();
  tee_ = nullptr;
  held_.reset();
}

void MediaStreamTrack::replaceSource(GstElement* source) {
  if (ended_ || elements_.size() < 2) {
    gst_object_unref(source);
    return;
  }
  GstElement* old = elements_.first();
  GstElement* next = elements_.at(1);
  auto* pipeline = GST_ELEMENT(gst_element_get_parent(old));
  gst_element_unlink(old, next);
  removeElement(pipeline, old);
  // Locked until linked, as a new track's elements are (MediaEngine::startTrack).
  gst_element_set_locked_state(source, TRUE);
  gst_bin_add(GST_BIN(pipeline), source);
  gst_element_link(source, next);
  gst_element_set_locked_state(source, FALSE);
  gst_element_sync_state_with_parent(source);
  elements_[0] = source;
  gst_object_unref(pipeline);
}

QList<TrackPtr> MediaStream::audioTracks() const {
  QList<TrackPtr> out;
  for (const auto& t : tracks)
    if (t->kind() == MediaKind::audio) out << t;
  return out;
}

QList<TrackPtr> MediaStream::videoTracks() const {
  QList<TrackPtr> out;
  for (const auto& t : tracks)
    if (t->kind() == MediaKind::video) out << t;
  return out;
}

// ---- engine ----

struct MediaEngine::Tap {
  QMutex mutex;
  QByteArray samples;
  bool keepSamples = true;
  QList<GstElement*> echoes;  // app sources that send the far-end audio back (owned references)
  ~Tap() {
    for (GstElement* e : echoes) gst_object_unref(e);
  }
};

namespace {
GstFlowReturn onTapSample(GstElement* sink, gpointer data) {
  auto* tap = static_cast<std::shared_ptr<MediaEngine::Tap>*>(data);
  GstSample* sample = nullptr;
  g_signal_emit_by_name(sink, "pull-sample", &sample);
  if (!sample) return GST_FLOW_OK;
  GstBuffer* b = gst_sample_get_buffer(sample);
  GstMapInfo map;
  QMutexLocker lock(&(*tap)->mutex);
  for (GstElement* echo : (*tap)->echoes) {
    // The source stamps its own running time on the copy.
    GstBuffer* copy = b ? gst_buffer_copy(b) : nullptr;
    if (!copy) continue;
    GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
    GstFlowReturn ret = GST_FLOW_OK;
    g_signal_emit_by_name(echo, "push-buffer", copy, &ret);
    gst_buffer_unref(copy);
  }
  if ((*tap)->keepSamples && b && gst_buffer_map(b, &map, GST_MAP_READ)) {
    // Keep at most 10 s so a long run cannot grow without end.
    if ((*tap)->samples.size() > 48000 * 2 * 10) (*tap)->samples.remove(0, map.size);
    (*tap)->samples.append(reinterpret_cast<const char*>(map.data), int(map.size));
    gst_buffer_unmap(b, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

// libnice asks routers for port mappings over UPnP (SSDP multicast) unless told not to; the
// engine never wants that. Transports add their nicesrc / nicesink before they gather.
void onDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
  GstElementFactory* f = gst_element_get_factory(element);
  const gchar* name = f ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)) : nullptr;
  if (g_strcmp0(name, "nicesrc") != 0 && g_strcmp0(name, "nicesink") != 0) return;
  GObject* agent = nullptr;
  g_object_get(element, "agent", &agent, nullptr);
  if (!agent) return;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp")) g_object_set(agent, "upnp", FALSE, nullptr);
  g_object_unref(agent);
}

// The failing test microphone: its first buffer ends the capture with an error on the bus, as
// a sound server that loses its input device does; nothing gets through it afterwards.
void failOnFirstBuffer(GstElement* src) {
  GstPad* pad = gst_element_get_static_pad(src, "src");
  if (!pad) return;
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad* pad, GstPadProbeInfo*, gpointer data) {
        auto* failed = static_cast<std::atomic<bool>*>(data);
        if (!failed->exchange(true)) {
          GstElement* element = gst_pad_get_parent_element(pad);
          GError* error = g_error_new_literal(gst_resource_error_quark(), GST_RESOURCE_ERROR_READ, "the device went");
          gst_element_post_message(element, gst_message_new_error(GST_OBJECT(element), error, nullptr));
          g_error_free(error);
          gst_object_unref(element);
        }
        return GST_PAD_PROBE_DROP;
      },
      new std::atomic<bool>(false), [](gpointer data) { delete static_cast<std::atomic<bool>*>(data); });
  gst_object_unref(pad);
}

qint64 steadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// With the keepalive a live cast sends a frame at least every second, even of a still screen;
// pipewiresrc stops without a word when its stream does (the shared window closed, the node
// went) while the portal keeps the session open. A cast silent for longer than this has lost
// its stream.
constexpr qint64 kCastSilenceMillis = 3000;

// pipewiresrc answers every reconfigure from downstream by disconnecting its stream and
// connecting it again; a call adds and drops branches behind the tee (the own tile, the encoder)
// and each sends one. Such a reconnect can leave the producer's buffers with the stream that went,
// after which no frame comes again. The capture's format never has to follow downstream (the
// converter, `next`, does), so once it has caps the reconfigures stop in front of the capture.
void keepCastFormat(GstElement* next) {
  GstPad* pad = gst_element_get_static_pad(next, "sink");
  if (!pad) return;
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
      [](GstPad* pad, GstPadProbeInfo* info, gpointer) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_RECONFIGURE || !gst_pad_has_current_caps(pad))
          return GST_PAD_PROBE_OK;
        return GST_PAD_PROBE_DROP;
      },
      nullptr, nullptr);
  gst_object_unref(pad);
}

void watchCastStream(GstElement* src, const std::shared_ptr<portal::ScreenCast>& cast) {
  using Last = std::shared_ptr<std::atomic<qint64>>;
  Last last = std::make_shared<std::atomic<qint64>>(0);
  GstPad* pad = gst_element_get_static_pad(src, "src");
  if (!pad) return;
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        (*static_cast<Last*>(data))->store(steadyMillis());
        return GST_PAD_PROBE_OK;
      },
      new Last(last), [](gpointer data) { delete static_cast<Last*>(data); });
  gst_object_unref(pad);
  auto* check = new QTimer(cast.get());  // goes with the cast
  check->setInterval(1000);
  portal::ScreenCast* watched = cast.get();
  QObject::connect(check, &QTimer::timeout, watched, [check, last, watched] {
    const qint64 at = last->load();
    if (at == 0 || steadyMillis() - at <= kCastSilenceMillis) return;  // not started yet, or live
    check->stop();
    watched->streamLost();
  });
  check->start();
}

}  // namespace

MediaEngine::MediaEngine(EngineOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), relay_(std::make_shared<Relay>(this)) {
  ensureGstreamer();
  pipeline_ = gst_pipeline_new(nextName("media").toUtf8().constData());
  // Every message is let go once read: a kept message holds its element, and an element never
  // freed keeps its threads (webrtcbin's ICE loop outlived each call).
  watchBus(pipeline_, relay_, [this](GstMessage* msg, Relay& relay) {
    if (GST_MESSAGE_TYPE(msg) != GST_MESSAGE_ERROR) return;
    std::shared_ptr<GstObject> source(GST_OBJECT(gst_object_ref(msg->src)), [](GstObject* o) { gst_object_unref(o); });
    relay.post(
        [this, source,
         target = QString(QString::fromUtf8(GST_OBJECT_NAME(msg->src)) + QStringLiteral(": ") + gstErrorText(msg))] {
          qWarning().noquote() << "[media]" << target;
          onSourceError(source.get());
        });
  });
  g_signal_connect(pipeline_, "deep-element-added", G_CALLBACK(onDeepElementAdded), nullptr);
  buildPlayback();
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
}

MediaEngine::~MediaEngine() {
  relay_->shut();
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  gst_object_unref(pipeline_);
}

QString MediaEngine::nextName(const char* prefix) {
  static std::atomic<int> global{0};
  return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(++global);
}

void MediaEngine::buildPlayback() {
  // A silent live source keeps the mixer running before and between far-end streams.
  GstElement* silence = make("audiotestsrc");
  g_object_set(silence, "is-live", TRUE, "wave", 4 /* silence */, nullptr);
  GstElement* silenceCaps = makeCaps(kRawAudioCaps);
  mixer_ = make("audiomixer");
  // Far-end streams come through jitter buffers; leave them time instead of dropping them as late.
  g_object_set(mixer_, "latency", guint64(200 * GST_MSECOND), nullptr);
  GstElement* convert = make("audioconvert");
  GstElement* caps = makeCaps(kRawAudioCaps);
  gst_bin_add_many(GST_BIN(pipeline_), silence, silenceCaps, mixer_, convert, caps, nullptr);
  gst_element_link_many(silence, silenceCaps, mixer_, convert, caps, nullptr);
  addLevelProbe(caps, "src", playbackLevel_);

  // The sink plays on the mixer's own thread: a queue in between would only add a thread that
  // wakes for every buffer. Only a tap branches off, behind a queue of its own.
  GstElement* tail = caps;
  if (options_.playbackTap || options_.echoFarEnd) {
    GstElement* tee = make("tee");
    g_object_set(tee, "allow-not-linked", TRUE, nullptr);
    tap_ = std::make_shared<Tap>();
    tap_->keepSamples = options_.playbackTap;
    GstElement* tq = make("queue");
    GstElement* sink = make("appsink");
    g_object_set(sink, "emit-signals", TRUE, "sync", FALSE, "async", FALSE, nullptr);
    g_signal_connect_data(
        sink, "new-sample", G_CALLBACK(onTapSample), new std::shared_ptr<Tap>(tap_),
        [](gpointer d, GClosure*) { delete static_cast<std::shared_ptr<Tap>*>(d); }, GConnectFlags(0));
    gst_bin_add_many(GST_BIN(pipeline_), tee, tq, sink, nullptr);
    gst_element_link(caps, tee);
    gst_element_link_many(tee, tq, sink, nullptr);
    tail = tee;
  }

  // What is played is what the echo canceller of the capture takes out again.
  // Only a processed capture reads the probe; test sources are processed only when asked.
  const bool processed = options_.sources == EngineOptions::Sources::devices || options_.processTestSources;
  if (GstElementFactory* f = processed ? gst_element_factory_find("webrtcechoprobe") : nullptr) {
    gst_object_unref(f);
    echoProbe_ = nextName("echoprobe");
    GstElement* probe = make("webrtcechoprobe", echoProbe_);
    gst_bin_add(GST_BIN(pipeline_), probe);
    gst_element_link(tail, probe);
    tail = probe;
  }
  if (options_.sources == EngineOptions::Sources::test && !options_.devicePlayback) {
    playbackSink_ = make("fakesink");
    g_object_set(playbackSink_, "sync", TRUE, "async", FALSE, nullptr);
  } else {
    playbackSink_ = elementForDevice(outputId_, QStringLiteral("audiooutput"));
    if (!playbackSink_) playbackSink_ = make("autoaudiosink");
    setAsyncHandling(playbackSink_);
  }
  gst_bin_add(GST_BIN(pipeline_), playbackSink_);
  gst_element_link(tail, playbackSink_);
}

QByteArray MediaEngine::takePlaybackSamples() {
  if (!tap_) return {};
  QMutexLocker lock(&tap_->mutex);
  return std::exchange(tap_->samples, {});
}

GstPad* MediaEngine::requestPlaybackPad() { return gst_element_request_pad_simple(mixer_, "sink_%u"); }

void MediaEngine::releasePlaybackPad(GstPad* pad) {
  gst_element_release_request_pad(mixer_, pad);
  gst_object_unref(pad);
}

GstElement* MediaEngine::makeSilentSource() {
  GstElement* src = make("audiotestsrc");
  g_object_set(src, "is-live", TRUE, "wave", 4 /* silence */, nullptr);
  return src;
}

void MediaEngine::onSourceError(GstObject* source) {
  microphones_.removeIf([](const std::weak_ptr<MediaStreamTrack>& w) { return w.expired() || w.lock()->ended(); });
  for (const auto& w : microphones_) {
    const TrackPtr t = w.lock();
    GstElement* src = t ? t->source() : nullptr;
    if (!src || t->silent() || (source != GST_OBJECT(src) && !gst_object_has_as_ancestor(source, GST_OBJECT(src))))
      continue;
    qWarning("[media] the microphone failed; the call sends silence");
    t->replaceSource(makeSilentSource());
    t->setSilent(true);
    emit microphoneLost();
  }
}

GstElement* MediaEngine::makeAudioSource(const AudioConstraints& c) {
  if (options_.sources == EngineOptions::Sources::test && options_.echoFarEnd && tap_) {
    GstElement* src = make("appsrc");
    GstCaps* caps = gst_caps_from_string(kRawAudioCaps);
    g_object_set(src, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "caps", caps, "max-bytes",
                 guint64(48000 * 2), "block", FALSE, nullptr);
    gst_caps_unref(caps);
    QMutexLocker lock(&tap_->mutex);
    tap_->echoes << GST_ELEMENT(gst_object_ref(src));
    return src;
  }
  if (options_.sources == EngineOptions::Sources::test) {
    if (options_.testMicrophone == EngineOptions::TestMicrophone::missing) return nullptr;
    GstElement* src = make("audiotestsrc");
    g_object_set(src, "is-live", TRUE, "freq", options_.testToneHz, "volume", 0.3, nullptr);
    if (options_.testMicrophone == EngineOptions::TestMicrophone::failing) failOnFirstBuffer(src);
    return src;
  }
  const QString id = c.deviceId.isEmpty() ? inputId_ : c.deviceId;
  if (GstElement* e = elementForDevice(id, QStringLiteral("audioinput"))) return e;
  return make("autoaudiosrc");
}

TrackPtr MediaEngine::startTrack(MediaKind kind, QList<GstElement*> chain) {
  const bool audio = kind == MediaKind::audio;
  GstElement* gate = make(audio ? "volume" : "valve");
  GstElement* tee = make("tee");
  g_object_set(tee, "allow-not-linked", TRUE, nullptr);
  chain << gate << tee;
  // Locked until linked: a state change of the pipeline still under way (finished on a
  // streaming thread) would start the source before its link exists, and it stops for good.
  for (GstElement* e : chain) {
    gst_element_set_locked_state(e, TRUE);
    gst_bin_add(GST_BIN(pipeline_), e);
  }
  for (int i = 0; i + 1 < chain.size(); ++i) gst_element_link(chain[i], chain[i + 1]);
  for (GstElement* e : chain) gst_element_set_locked_state(e, FALSE);
  auto track =
      std::make_shared<MediaStreamTrack>(kind, QUuid::createUuid().toString(QUuid::WithoutBraces), chain, tee, gate);
  // The probes are in place before anything flows: the level in front of the gate, frames after it.
  if (audio)
    addLevelProbe(chain[chain.size() - 3], "src", track->levelCell());
  else
    addFrameProbe(gate, "src", track->frameCell());
  // Downstream first: a source that runs before the elements after it pushes into a flushing
  // pad and stops for good (seen as a call whose first audio never arrives).
  for (auto it = chain.crbegin(); it != chain.crend(); ++it) gst_element_sync_state_with_parent(*it);
  return track;
}

MediaStream MediaEngine::getUserMedia(const std::optional<AudioConstraints>& audio,
                                      const std::optional<VideoConstraints>& video) {
  MediaStream stream;
  stream.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  auto opened = [&](GstElement* src) {
    if (gst_element_set_state(src, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
      gst_element_set_state(src, GST_STATE_NULL);
      gst_object_unref(src);
      return false;
    }
    return true;
  };
  if (audio) {
    GstElement* src = makeAudioSource(*audio);
    const bool silent = !src || !opened(src);
    if (silent) {
      qWarning("[media] no microphone could be opened; the call sends silence");
      src = makeSilentSource();
    }
    QList<GstElement*> chain{src, make("audioconvert"), make("audioresample"), makeCaps(kRawAudioCaps)};
    const bool anyProcessing = audio->echoCancellation || audio->noiseSuppression || audio->autoGainControl;
    if (anyProcessing && (options_.sources == EngineOptions::Sources::devices || options_.processTestSources)) {
      if (GstElementFactory* f = gst_element_factory_find("webrtcdsp")) {
        gst_object_unref(f);
        GstElement* dsp = make("webrtcdsp");
        // Echo cancelling needs the playback's probe; without one it only suppresses and levels.
        const bool echo = audio->echoCancellation && !echoProbe_.isEmpty();
        g_object_set(dsp, "echo-cancel", gboolean(echo), "noise-suppression", gboolean(audio->noiseSuppression),
                     "gain-control", gboolean(audio->autoGainControl), nullptr);
        if (echo) g_object_set(dsp, "probe", echoProbe_.toUtf8().constData(), nullptr);
        chain << dsp;
      }
    }
    auto track = startTrack(MediaKind::audio, chain);
    track->setSilent(silent);
    stream.tracks << track;
    microphones_ << track;
  }
  if (video) {
    GstElement* src = nullptr;
    if (options_.sources == EngineOptions::Sources::test || video->deviceId == QLatin1String(kTestPictureCamera)) {
      src = make("videotestsrc");
      g_object_set(src, "is-live", TRUE, "pattern", 18 /* ball */, nullptr);
    } else {
      src = elementForDevice(video->deviceId, QStringLiteral("videoinput"));
      if (!src) src = make("v4l2src");
    }
    if (!opened(src)) {
      for (const auto& t : stream.tracks) t->stop();
      throw MediaError("the camera could not be opened");
    }
    const int w = options_.sources == EngineOptions::Sources::test ? 320 : video->width;
    const int h = options_.sources == EngineOptions::Sources::test ? 240 : video->height;
    const QByteArray caps = QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
                                .arg(w)
                                .arg(h)
                                .arg(video->frameRate)
                                .toUtf8();
    const QList<GstElement*> chain{src, make("videoconvert"), make("videoscale"), make("videorate"),
                                   makeCaps(caps.constData())};
    stream.tracks << startTrack(MediaKind::video, chain);
  }
  return stream;
}

MediaStream MediaEngine::getDisplayMedia(const DisplayConstraints& c) {
  MediaStream stream;
  stream.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  GstElement* src = nullptr;
  std::shared_ptr<portal::ScreenCast> cast;
  if (portal::isCastSource(c.sourceId)) {
    // What the user chose in the portal's prompt, as its PipeWire stream.
    cast = portal::castForSource(c.sourceId);
    if (!cast) throw MediaError("the shared screen has ended");
    GstElementFactory* f = gst_element_factory_find("pipewiresrc");
    if (!f) throw MediaError("no PipeWire capture element");
    gst_object_unref(f);
    src = make("pipewiresrc");
    // pipewiresrc connects through its own copy of the descriptor.
    g_object_set(src, "fd", cast->remoteFd(), "path", QByteArray::number(cast->node()).constData(), "do-timestamp",
                 TRUE, nullptr);
    // A still screen sends no new frames; the last one is repeated so the far end keeps a picture.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(src), "keepalive-time")) {
      g_object_set(src, "keepalive-time", 1000, nullptr);
      watchCastStream(src, cast);
    }
  } else if (options_.sources == EngineOptions::Sources::test && !options_.displayCapture) {
    src = make("videotestsrc");
    g_object_set(src, "is-live", TRUE, "pattern", 0, nullptr);
  } else {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) throw MediaError("no screen to capture");
    GstElementFactory* f = gst_element_factory_find("ximagesrc");
    if (!f) throw MediaError("no screen capture element");
    gst_object_unref(f);
    src = make("ximagesrc");
    g_object_set(src, "use-damage", FALSE, nullptr);
    if (!c.sourceId.isEmpty()) {
      bool ok = false;
      const qulonglong xid = c.sourceId.toULongLong(&ok, 0);
      if (!ok) {
        gst_object_unref(src);
        throw MediaError("unknown screen source");
      }
      g_object_set(src, "xid", gulong(xid), nullptr);
    }
  }
  if (gst_element_set_state(src, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(src, GST_STATE_NULL);
    gst_object_unref(src);
    throw MediaError("the screen could not be captured");
  }
  const QByteArray caps = QStringLiteral("video/x-raw,format=I420,framerate=%1/1").arg(c.frameRate).toUtf8();
  const QList<GstElement*> chain{src, make("videoconvert"), make("videorate"), makeCaps(caps.constData())};
  if (cast) keepCastFormat(chain[1]);
  TrackPtr track = startTrack(MediaKind::video, chain);
  track->keepWhileCapturing(cast);
  stream.tracks << track;
  return stream;
}

std::shared_ptr<VideoFrameSource> MediaEngine::preview(const TrackPtr& track) {
  if (!track || track->kind() != MediaKind::video || track->ended()) return {};
  if (auto existing = previews_.value(track->id())) return existing;
  auto frames = std::make_shared<VideoFrameSource>();
  GstElement* q = make("queue");
  g_object_set(q, "leaky", 2, "max-size-buffers", 2, nullptr);
  GstElement* convert = make("videoconvert");
  GstElement* sink = frames->makeSink(nextName("preview"));
  gst_bin_add_many(GST_BIN(pipeline_), q, convert, sink, nullptr);
  gst_element_link_many(q, convert, sink, nullptr);
  for (GstElement* e : {sink, convert, q}) gst_element_sync_state_with_parent(e);
  gst_element_link(track->tee(), q);
  track->adopt({q, convert, sink});
  previews_.insert(track->id(), frames);
  return frames;
}

bool MediaEngine::switchCamera(const TrackPtr& track) {
  if (!track || track->kind() != MediaKind::video || track->ended()) throw MediaError("no camera track");
  if (options_.sources == EngineOptions::Sources::test) return true;
  QList<MediaDeviceInfo> cams;
  for (const auto& d : enumerateDevices())
    if (d.kind == QLatin1String("videoinput")) cams << d;
  if (cams.size() < 2) return true;
  static int next = 0;
  next = (next + 1) % cams.size();
  GstElement* src = elementForDevice(cams[next].deviceId, QStringLiteral("videoinput"));
  if (!src) throw MediaError("the camera could not be opened");
  track->replaceSource(src);
  return next == 0;
}

QList<MediaDeviceInfo> MediaEngine::enumerateDevices() {
  ensureGstreamer();
  QList<MediaDeviceInfo> out;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
  gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  if (gst_device_monitor_start(monitor)) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* l = devices; l; l = l->next) {
      auto* d = GST_DEVICE(l->data);
      const char* kind = kindOf(d);
      if (!kind) continue;
      gchar* label = gst_device_get_display_name(d);
      out << MediaDeviceInfo{mediaDeviceId(d), QLatin1String(kind), QString::fromUtf8(label)};
      g_free(label);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return out;
}

bool MediaEngine::selectAudioInput(const QString& id) {
  if (options_.sources == EngineOptions::Sources::test) {
    inputId_ = id;
    return true;
  }
  if (!id.isEmpty()) {
    GstElement* probe = elementForDevice(id, QStringLiteral("audioinput"));
    if (!probe) return false;
    gst_object_unref(probe);
  }
  inputId_ = id;
  // Open captures move to the chosen device.
  microphones_.removeIf([](const std::weak_ptr<MediaStreamTrack>& w) { return w.expired() || w.lock()->ended(); });
  for (const auto& w : microphones_) {
    if (auto t = w.lock()) {
      GstElement* src = id.isEmpty() ? make("autoaudiosrc") : elementForDevice(id, QStringLiteral("audioinput"));
      if (!src) continue;
      t->replaceSource(src);
      t->setSilent(false);  // the new device tries again; its failure goes silent once more
    }
  }
  return true;
}

bool MediaEngine::selectAudioOutput(const QString& id) {
  if (options_.sources == EngineOptions::Sources::test && !options_.devicePlayback) {
    outputId_ = id;
    return true;
  }
  GstElement* sink = id.isEmpty() ? make("autoaudiosink") : elementForDevice(id, QStringLiteral("audiooutput"));
  if (!sink) return false;
  outputId_ = id;
  GstPad* sinkPad = gst_element_get_static_pad(playbackSink_, "sink");
  GstPad* peer = gst_pad_get_peer(sinkPad);
  gst_object_unref(sinkPad);
  if (!peer) {
    gst_object_unref(sink);
    return true;
  }
  setAsyncHandling(sink);
  gst_bin_add(GST_BIN(pipeline_), sink);
  gst_element_sync_state_with_parent(sink);
  // The mixer's thread must never push into an unlinked pad (that stops its task for good), so
  // the links change over while the pad before the sink is idle, between two buffers.
  struct Swap {
    GstElement* from;
    GstElement* to;
    std::mutex mutex;
    std::condition_variable done;
    bool swapped = false;
  };
  auto swap = std::make_shared<Swap>();
  swap->from = playbackSink_;
  swap->to = sink;
  gst_pad_add_probe(
      peer, GST_PAD_PROBE_TYPE_IDLE,
      [](GstPad* pad, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
        auto& s = **static_cast<std::shared_ptr<Swap>*>(data);
        GstPad* oldPad = gst_element_get_static_pad(s.from, "sink");
        GstPad* newPad = gst_element_get_static_pad(s.to, "sink");
        gst_pad_unlink(pad, oldPad);
        gst_pad_link(pad, newPad);
        gst_object_unref(oldPad);
        gst_object_unref(newPad);
        {
          std::lock_guard lock(s.mutex);
          s.swapped = true;
        }
        s.done.notify_all();
        return GST_PAD_PROBE_REMOVE;
      },
      new std::shared_ptr<Swap>(swap), [](gpointer data) { delete static_cast<std::shared_ptr<Swap>*>(data); });
  {
    std::unique_lock lock(swap->mutex);
    swap->done.wait_for(lock, std::chrono::seconds(2), [&] { return swap->swapped; });
  }
  gst_object_unref(peer);
  if (!swap->swapped) {
    // The stream is stuck downstream: keep the old sink rather than leave the mixer unlinked.
    removeElement(pipeline_, sink);
    return false;
  }
  removeElement(pipeline_, playbackSink_);
  playbackSink_ = sink;
  return true;
}

bool MediaEngine::setSpeakerphone(bool) { return false; }

std::unique_ptr<PeerConnection> MediaEngine::createPeerConnection(const RtcConfiguration& configuration) {
  RtcConfiguration c = configuration;
  if (!options_.localAddresses.isEmpty()) c.localAddresses = options_.localAddresses;
  if (!options_.iceTransportPolicy.isEmpty()) c.iceTransportPolicy = options_.iceTransportPolicy;
  return std::make_unique<PeerConnection>(this, c);
}

}  // namespace tarn::platform::media
