// The peer connection's receiving side: a decoding chain for each stream webrtcbin hands over.
#include "app/platform/media/peer_connection.h"
#include "app/platform/media/peer_connection_parts.h"

#include "app/platform/media/video_frame_source.h"

#include <QtCore/QDebug>

namespace tarn::platform::media {

using namespace detail;

namespace {
GstPadProbeReturn answerAnyCaps(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstQuery* q = GST_PAD_PROBE_INFO_QUERY(info);
  if (!q || GST_QUERY_TYPE(q) != GST_QUERY_CAPS) return GST_PAD_PROBE_OK;
  GstCaps* filter = nullptr;
  gst_query_parse_caps(q, &filter);
  GstCaps* caps = filter ? gst_caps_ref(filter) : gst_caps_new_any();
  gst_query_set_caps_result(q, caps);
  gst_caps_unref(caps);
  return GST_PAD_PROBE_HANDLED;
}
}  // namespace

// ---- receiving ----

namespace {
struct Chain {
  QList<const char*> factories;
};
Chain decoderFor(const QString& media, const QString& encoding) {
  const QString e = encoding.toUpper();
  if (media == u"audio") {
    if (e == u"OPUS") return {{"rtpopusdepay", "opusdec"}};
    if (e == u"PCMU") return {{"rtppcmudepay", "mulawdec"}};
    if (e == u"PCMA") return {{"rtppcmadepay", "alawdec"}};
    if (e == u"G722") return {{"rtpg722depay", "avdec_g722"}};
  } else if (media == u"video") {
    if (e == u"VP8") return {{"rtpvp8depay", "vp8dec"}};
    if (e == u"H264") return {{"rtph264depay", "openh264dec"}};
  }
  return {};
}
}  // namespace

void PeerConnection::handlePad(GstPad* pad) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  const QString media = s ? QString::fromUtf8(gst_structure_get_string(s, "media")) : QString();
  const QString encoding = s ? QString::fromUtf8(gst_structure_get_string(s, "encoding-name")) : QString();
  if (caps) gst_caps_unref(caps);

  GstWebRTCRTPTransceiver* gt = nullptr;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "transceiver"))
    g_object_get(pad, "transceiver", &gt, nullptr);
  TransceiverPtr transceiver = gt ? transceiverFor(gt) : TransceiverPtr();
  if (gt && !transceiver) {
    transceiver = std::make_shared<RtpTransceiver>(this, media == u"video" ? MediaKind::video : MediaKind::audio, gt);
    transceivers_ << transceiver;
  }
  if (gt) gst_object_unref(gt);
  // With one bundled transport webrtcbin files an SSRC it cannot place yet (its RTP came before
  // the description naming it) under the first m-line's transceiver, so a video stream can sit
  // on the audio transceiver. webrtcbin then asks this pad's chain for the transceiver's caps
  // on every later offer or answer; a video decoder takes no audio, the offer fails and the
  // answer refuses the audio. The chain decodes what really arrives, so it answers for any caps.
  if (transceiver && transceiver->kind() != (media == u"video" ? MediaKind::video : MediaKind::audio)) {
    qWarning().noquote() << "[media] a" << media << "stream arrived on the" << transceiver->mid() << "transceiver";
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, answerAnyCaps, nullptr, nullptr);
  }

  ReceiveChain chain;
  chain.kind = media == u"video" ? MediaKind::video : MediaKind::audio;
  chain.mid = transceiver ? transceiver->mid() : QString();
  chain.encoding = encoding.toUpper();
  GstElement* pipeline = engine_->pipeline();
  QList<GstElement*> elements;
  const Chain decode = decoderFor(media, encoding);
  bool usable = !decode.factories.isEmpty();
  for (const char* f : decode.factories) {
    GstElement* e = gst_element_factory_make(f, nullptr);
    if (!e) {
      usable = false;
      break;
    }
    elements << e;
  }
  if (!usable) {
    for (GstElement* e : elements) gst_object_unref(e);
    elements = {make("fakesink")};
    qWarning().noquote() << "[media] no decoder for" << media << encoding;
  } else if (chain.kind == MediaKind::audio) {
    GstElement* caps2 = make("capsfilter");
    GstCaps* c = gst_caps_from_string(kRawAudioCaps);
    g_object_set(caps2, "caps", c, nullptr);
    gst_caps_unref(c);
    elements << make("audioconvert") << make("audioresample") << caps2;
  } else {
    chain.frames = std::make_shared<VideoFrameSource>();
    elements << make("videoconvert") << chain.frames->makeSink(engine_->nextName("remotevideo"));
  }
  for (GstElement* e : elements) gst_bin_add(GST_BIN(pipeline), e);
  for (int i = 0; i + 1 < elements.size(); ++i) gst_element_link(elements[i], elements[i + 1]);
  if (usable && chain.kind == MediaKind::audio) {
    chain.mixerPad = engine_->requestPlaybackPad();
    GstPad* out = gst_element_get_static_pad(elements.last(), "src");
    gst_pad_link(out, chain.mixerPad);
    gst_object_unref(out);
  }
  for (GstElement* e : elements) gst_element_sync_state_with_parent(e);
  GstPad* in = gst_element_get_static_pad(elements.first(), "sink");
  if (gst_pad_link(pad, in) != GST_PAD_LINK_OK) qWarning() << "[media] receive link failed";
  gst_object_unref(in);
  chain.elements = elements;
  receive_ << chain;

  if (transceiver) transceiver->setRemoteTrack();
  RemoteTrack remote;
  remote.kind = chain.kind;
  remote.mid = chain.mid;
  remote.frames = chain.frames;
  remote.transceiver = transceiver;
  emit track(remote);
}

}  // namespace tarn::platform::media
