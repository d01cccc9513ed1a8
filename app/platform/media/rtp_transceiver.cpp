// A transceiver and its sender branch: the encoder chain from a track to webrtcbin, its codec and gate.
#include "app/platform/media/peer_connection.h"
#include "app/platform/media/peer_connection_parts.h"

#include "app/platform/media/gst_bus.h"

#include <QtCore/QDebug>

#include <gst/rtp/gstrtpbuffer.h>

namespace tarn::platform::media {

using namespace detail;

// ---- sender branch ----

namespace {
// The webrtcbin pad must keep the audio codec's caps: its offer is built from them.
GstPadProbeReturn dropEventCaps(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info);
  if (ev && GST_EVENT_TYPE(ev) == GST_EVENT_CAPS) {
    GstCaps* caps = nullptr;
    gst_event_parse_caps(ev, &caps);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const gchar* name = s ? gst_structure_get_string(s, "encoding-name") : nullptr;
    if (name && g_ascii_strcasecmp(name, "TELEPHONE-EVENT") == 0) return GST_PAD_PROBE_DROP;
  }
  return GST_PAD_PROBE_OK;
}

// The DTMF mux intersects the caps of both its inputs, which have nothing in common: answer
// webrtcbin's caps query with the codec's caps.
GstPadProbeReturn answerCapsQuery(GstPad*, GstPadProbeInfo* info, gpointer data) {
  GstQuery* q = GST_PAD_PROBE_INFO_QUERY(info);
  if (!q || GST_QUERY_TYPE(q) != GST_QUERY_CAPS) return GST_PAD_PROBE_OK;
  GstCaps* filter = nullptr;
  gst_query_parse_caps(q, &filter);
  const auto& format = *static_cast<std::shared_ptr<SenderBranch::AudioFormat>*>(data);
  GstCaps* caps = gst_caps_from_string(audioCaps(format->pt.load(), format->pcmu.load()).constData());
  if (filter) {
    GstCaps* both = gst_caps_intersect(caps, filter);
    gst_caps_unref(caps);
    caps = both;
  }
  gst_query_set_caps_result(q, caps);
  gst_caps_unref(caps);
  return GST_PAD_PROBE_HANDLED;
}

// The codec's packets carry the payload number the peer last offered (RFC 3264 5.1: the numbers
// the offerer expects to receive); telephone events keep theirs.
GstPadProbeReturn renumberSentPayload(GstPad*, GstPadProbeInfo* info, gpointer data) {
  const auto& format = *static_cast<std::shared_ptr<SenderBranch::AudioFormat>*>(data);
  const int wire = format->wirePt.load();
  if (wire < 0 || format->pcmu.load()) return GST_PAD_PROBE_OK;
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!buffer) return GST_PAD_PROBE_OK;
  {
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) return GST_PAD_PROBE_OK;
    const int pt = gst_rtp_buffer_get_payload_type(&rtp);
    gst_rtp_buffer_unmap(&rtp);
    if (pt != format->pt.load()) return GST_PAD_PROBE_OK;
  }
  buffer = gst_buffer_make_writable(buffer);
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
  if (gst_rtp_buffer_map(buffer, GST_MAP_WRITE, &rtp)) {
    gst_rtp_buffer_set_payload_type(&rtp, guint8(wire));
    gst_rtp_buffer_unmap(&rtp);
  }
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn countFrames(GstPad*, GstPadProbeInfo*, gpointer data) {
  (*static_cast<std::shared_ptr<std::atomic<qint64>>*>(data))->fetch_add(1);
  return GST_PAD_PROBE_OK;
}
void freeCounter(gpointer data) { delete static_cast<std::shared_ptr<std::atomic<qint64>>*>(data); }
void freeFormat(gpointer data) { delete static_cast<std::shared_ptr<SenderBranch::AudioFormat>*>(data); }

// The audio encoder from the resampler to the DTMF mux's pad: Opus, or PCMU at 8 kHz mono.
void linkAudioCodec(SenderBranch& b, bool pcmu) {
  QList<GstElement*> added;
  if (pcmu) {
    b.rawCaps = make("capsfilter");
    GstCaps* raw = gst_caps_from_string("audio/x-raw,rate=8000,channels=1");
    g_object_set(b.rawCaps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    b.encoder = make("mulawenc");
    b.payloader = make("rtppcmupay");
    g_object_set(b.payloader, "pt", 0, nullptr);
    added = {b.rawCaps, b.encoder, b.payloader};
  } else {
    b.rawCaps = nullptr;
    b.encoder = make("opusenc");
    g_object_set(b.encoder, "frame-size", 20, "inband-fec", TRUE, "bitrate", 32000, nullptr);
    b.payloader = make("rtpopuspay");
    g_object_set(b.payloader, "pt", b.format->pt.load(), nullptr);
    added = {b.encoder, b.payloader};
  }
  // In the list before the mux: destroy() stops them in order.
  const qsizetype at = b.elements.indexOf(b.resample) + 1;
  for (qsizetype i = 0; i < added.size(); ++i) {
    gst_bin_add(GST_BIN(b.pipeline), added[i]);
    b.elements.insert(at + i, added[i]);
  }
  GstElement* previous = b.resample;
  for (GstElement* e : added) {
    gst_element_link(previous, e);
    previous = e;
  }
  GstPad* src = gst_element_get_static_pad(b.payloader, "src");
  if (gst_pad_link(src, b.muxSink) != GST_PAD_LINK_OK) qWarning() << "[media] audio codec link failed";
  gst_object_unref(src);
  b.format->pcmu.store(pcmu);
  if (b.dtmf) g_object_set(b.dtmf, "clock-rate", pcmu ? 8000 : 48000, nullptr);
}

// Before the first negotiation only, while the valve still drops: nothing flows through the
// elements swapped.
void switchAudioCodec(SenderBranch& b, bool pcmu) {
  if (b.format->pcmu.load() == pcmu) return;
  GstPad* src = gst_element_get_static_pad(b.payloader, "src");
  gst_pad_unlink(src, b.muxSink);
  gst_object_unref(src);
  for (GstElement* e : {b.rawCaps, b.encoder, b.payloader}) {
    if (!e) continue;
    b.elements.removeOne(e);
    removeElement(b.pipeline, e);
  }
  linkAudioCodec(b, pcmu);
  for (GstElement* e : {b.payloader, b.encoder, b.rawCaps})
    if (e) gst_element_sync_state_with_parent(e);
}
}  // namespace

// Builds the encoder chain of a transceiver up to its webrtcbin pad.
std::unique_ptr<SenderBranch> detail::buildBranch(GstElement* pipeline, GstElement* webrtc, MediaKind kind,
                                                  GstPad* webrtcPad, int audioPt, bool pcmu) {
  auto b = std::make_unique<SenderBranch>();
  b->pipeline = pipeline;
  b->webrtcPad = webrtcPad;
  b->valve = make("valve");
  GstElement* last = nullptr;
  if (kind == MediaKind::audio) {
    // No queue: Opus encodes on the capture's own thread (a thread hop for each 20 ms buffer
    // cost a tenth of a call's CPU). What would stall or stop that thread, and with it the meter
    // and every other call it feeds, is kept away: the valve drops until a negotiation has
    // given the sender a direction (webrtcbin holds a new pad before that), and a sender leaves
    // the tee between two buffers (unlinkInput) before anything of it stops.
    b->input = b->valve;
    // Tracks come in the engine's format (kRawAudioCaps), which Opus takes as it is; only PCMU's
    // 8 kHz needs the resampler to do anything.
    b->resample = make("audioresample");
    b->dtmf = make("rtpdtmfsrc");
    g_object_set(b->dtmf, "pt", kEventPt, "clock-rate", 48000, nullptr);
    GstElement* mux = make("rtpdtmfmux");
    b->elements = {b->valve, b->resample, b->dtmf, mux};
    for (GstElement* e : b->elements) gst_bin_add(GST_BIN(pipeline), e);
    gst_element_link_many(b->valve, b->resample, nullptr);
    b->muxSink = gst_element_request_pad_simple(mux, "sink_%u");
    b->format->pt.store(audioPt);
    linkAudioCodec(*b, pcmu);
    gst_element_link_pads(b->dtmf, "src", mux, "priority_sink_%u");
    GstPad* muxSrc = gst_element_get_static_pad(mux, "src");
    gst_pad_add_probe(muxSrc, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, dropEventCaps, nullptr, nullptr);
    gst_pad_add_probe(muxSrc, GST_PAD_PROBE_TYPE_QUERY_UPSTREAM, answerCapsQuery,
                      new std::shared_ptr<SenderBranch::AudioFormat>(b->format), freeFormat);
    gst_pad_add_probe(muxSrc, GST_PAD_PROBE_TYPE_BUFFER, renumberSentPayload,
                      new std::shared_ptr<SenderBranch::AudioFormat>(b->format), freeFormat);
    gst_object_unref(muxSrc);
    last = mux;
  } else {
    // The encoder is heavy: a queue of its own, leaky, so the camera and the own tile never wait for it.
    b->input = make("queue");
    g_object_set(b->input, "leaky", 2 /* downstream */, "max-size-time", guint64(200 * GST_MSECOND), nullptr);
    GstElement* convert = make("videoconvert");
    b->encoder = make("vp8enc");
    g_object_set(b->encoder, "deadline", gint64(1), "cpu-used", 8, "target-bitrate", 1000000, "keyframe-max-dist", 60,
                 "error-resilient", 1, nullptr);
    b->payloader = make("rtpvp8pay");
    g_object_set(b->payloader, "pt", kVp8Pt, "picture-id-mode", 2, nullptr);
    b->elements = {b->input, b->valve, convert, b->encoder, b->payloader};
    for (GstElement* e : b->elements) gst_bin_add(GST_BIN(pipeline), e);
    gst_element_link_many(b->input, b->valve, convert, b->encoder, b->payloader, nullptr);
    GstPad* src = gst_element_get_static_pad(b->encoder, "src");
    gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, countFrames,
                      new std::shared_ptr<std::atomic<qint64>>(b->framesSent), freeCounter);
    gst_object_unref(src);
    last = b->payloader;
  }
  GstPad* src = gst_element_get_static_pad(last, "src");
  if (gst_pad_link(src, webrtcPad) != GST_PAD_LINK_OK) qWarning() << "[media] sender link failed";
  gst_object_unref(src);
  // Downstream first, so no thread (the video queue's, the DTMF source's) pushes into a flushing pad.
  for (auto it = b->elements.crbegin(); it != b->elements.crend(); ++it) gst_element_sync_state_with_parent(*it);
  (void)webrtc;
  return b;
}

// ---- transceiver ----

RtpTransceiver::RtpTransceiver(PeerConnection* pc, MediaKind kind, GstWebRTCRTPTransceiver* t)
    : pc_(pc), kind_(kind), t_(GST_WEBRTC_RTP_TRANSCEIVER(gst_object_ref(t))) {
  GstWebRTCRTPTransceiverDirection d;
  g_object_get(t_, "direction", &d, nullptr);
  switch (d) {
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY:
      direction_ = Direction::sendonly;
      break;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY:
      direction_ = Direction::recvonly;
      break;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE:
      direction_ = Direction::inactive;
      break;
    default:
      direction_ = Direction::sendrecv;
  }
}

RtpTransceiver::~RtpTransceiver() {
  detach();
  gst_object_unref(t_);
}

void RtpTransceiver::detach() {
  if (branch_) {
    branch_->destroy(pc_->webrtc());
    branch_.reset();
  }
  track_.reset();
}

QString RtpTransceiver::mid() const {
  gchar* mid = nullptr;
  g_object_get(t_, "mid", &mid, nullptr);
  QString out = QString::fromUtf8(mid);
  g_free(mid);
  return out;
}

std::optional<int> RtpTransceiver::mlineIndex() const {
  guint index = 0;
  g_object_get(t_, "mlineindex", &index, nullptr);
  if (index == G_MAXUINT) return std::nullopt;
  return int(index);
}

void RtpTransceiver::setDirection(Direction d) {
  direction_ = d;
  if (!negotiated_) g_object_set(t_, "direction", toGst(d), nullptr);
}

void RtpTransceiver::setCurrentDirection(std::optional<Direction> d) {
  current_ = d;
  updateGate();
}

void RtpTransceiver::updateGate() {
  if (!branch_) return;
  // Nothing flows before a direction is agreed: caps that reached webrtcbin early would carry
  // the payload number from before the offer, and webrtcbin answers from them.
  const bool sends = current_ && (*current_ == Direction::sendrecv || *current_ == Direction::sendonly);
  g_object_set(branch_->valve, "drop", (sends && active_) ? FALSE : TRUE, nullptr);
}

void RtpTransceiver::ensureBranchWithPad(GstPad* pad) {
  if (branch_ || pc_->isClosed()) {
    gst_element_release_request_pad(pc_->webrtc(), pad);
    gst_object_unref(pad);
    return;
  }
  branch_ = buildBranch(pc_->engine()->pipeline(), pc_->webrtc(), kind_, pad, audioPayload_, pcmu_);
  adoptPayload();
  updateGate();
}

void RtpTransceiver::ensureBranch() {
  if (branch_ || pc_->isClosed()) return;
  GstPad* pad = nullptr;
  if (auto index = mlineIndex()) {
    const QByteArray name = QStringLiteral("sink_%1").arg(*index).toUtf8();
    GstCaps* caps = gst_caps_from_string(kind_ == MediaKind::audio ? (pcmu_ ? kPcmuCaps : kAudioPadCaps) : kVideoCaps);
    pad = gst_element_request_pad(pc_->webrtc(),
                                  gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(pc_->webrtc()), "sink_%u"),
                                  name.constData(), caps);
    gst_caps_unref(caps);
  }
  if (!pad) return;
  branch_ = buildBranch(pc_->engine()->pipeline(), pc_->webrtc(), kind_, pad, audioPayload_, pcmu_);
  adoptPayload();
  updateGate();
}

bool RtpTransceiver::replaceTrack(const TrackPtr& track) {
  if (pc_->isClosed()) return false;
  if (track && track->kind() != kind_) return false;
  if (track) ensureBranch();
  track_ = track;
  if (!branch_) return !track;
  branch_->linkInput(track ? track->tee() : nullptr);
  if (kind_ == MediaKind::video && track) {
    GstPad* pad = gst_element_get_static_pad(branch_->encoder, "sink");
    gst_pad_send_event(
        pad, gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM,
                                  gst_structure_new("GstForceKeyUnit", "all-headers", G_TYPE_BOOLEAN, TRUE, nullptr)));
    gst_object_unref(pad);
  }
  return true;
}

void RtpTransceiver::setMaxBitrate(int bps) {
  if (!branch_ || kind_ != MediaKind::video) return;
  // vp8enc takes the target; the ceiling bounds it.
  g_object_set(branch_->encoder, "target-bitrate", std::min(bps, 2500000), nullptr);
}

void RtpTransceiver::adoptPayload() {
  if (!branch_ || kind_ != MediaKind::audio) return;
  switchAudioCodec(*branch_, pcmu_);
  branch_->format->wirePt.store(wirePayload_ == audioPayload_ ? -1 : wirePayload_);
  if (branch_->format->pt.load() == audioPayload_) return;
  branch_->format->pt.store(audioPayload_);
  g_object_set(branch_->payloader, "pt", guint(audioPayload_), nullptr);
}

void RtpTransceiver::useOnlyPcmu() {
  if (kind_ != MediaKind::audio || pcmu_) return;
  pcmu_ = true;
  audioPayload_ = 0;
  GstCaps* prefs = gst_caps_from_string(kPcmuCaps);
  g_object_set(t_, "codec-preferences", prefs, nullptr);
  gst_caps_unref(prefs);
  adoptPayload();
}

void RtpTransceiver::setWirePayload(int pt) {
  if (kind_ != MediaKind::audio) return;
  wirePayload_ = pt;
  if (branch_) branch_->format->wirePt.store(pt == audioPayload_ ? -1 : pt);
}

void RtpTransceiver::setAudioPayload(int pt) {
  if (kind_ != MediaKind::audio || pt == audioPayload_) return;
  audioPayload_ = pt;
  wirePayload_ = pt;
  // webrtcbin answers with the formats its codec preferences share with the offer, payload
  // numbers included: a transceiver numbered otherwise would not take the offered audio.
  GstCaps* prefs = gst_caps_from_string(audioCaps(pt).constData());
  g_object_set(t_, "codec-preferences", prefs, nullptr);
  gst_caps_unref(prefs);
  adoptPayload();
}

void RtpTransceiver::setActive(bool active) {
  active_ = active;
  updateGate();
  if (active && branch_ && kind_ == MediaKind::video) {
    GstPad* pad = gst_element_get_static_pad(branch_->encoder, "sink");
    gst_pad_send_event(
        pad, gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM,
                                  gst_structure_new("GstForceKeyUnit", "all-headers", G_TYPE_BOOLEAN, TRUE, nullptr)));
    gst_object_unref(pad);
  }
}

}  // namespace tarn::platform::media
