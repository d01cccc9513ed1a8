#include "bench/media/bare_pair.h"

#define GST_USE_UNSTABLE_API
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

namespace bench {

namespace {
GstElement* make(GstElement* pipeline, const char* factory) {
  GstElement* e = gst_element_factory_make(factory, nullptr);
  gst_bin_add(GST_BIN(pipeline), e);
  return e;
}
GstElement* caps(GstElement* pipeline, const char* text) {
  GstElement* f = make(pipeline, "capsfilter");
  GstCaps* c = gst_caps_from_string(text);
  g_object_set(f, "caps", c, nullptr);
  gst_caps_unref(c);
  return f;
}
constexpr const char* kRaw = "audio/x-raw,format=S16LE,rate=48000,channels=1";
constexpr const char* kOpus =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";
}  // namespace

BarePair::BarePair() {
  // Run alone (a filtered run), nothing of ours has set GStreamer up yet.
  gst_init(nullptr, nullptr);
  a_.pair = b_.pair = this;
  a_.other = &b_;
  b_.other = &a_;
  buildSide(a_, 440);
  buildSide(b_, 1000);
}

BarePair::~BarePair() {
  for (Side* s : {&a_, &b_}) {
    gst_element_set_state(s->pipeline, GST_STATE_NULL);
    gst_object_unref(s->pipeline);
  }
}

void BarePair::buildSide(Side& s, double hz) {
  s.pipeline = gst_pipeline_new(nullptr);
  // No UPnP port mappings, as in the engine.
  g_signal_connect(s.pipeline, "deep-element-added", G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer) {
                     GstElementFactory* f = gst_element_get_factory(element);
                     const gchar* name = f ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)) : nullptr;
                     if (g_strcmp0(name, "nicesrc") != 0 && g_strcmp0(name, "nicesink") != 0) return;
                     GObject* agent = nullptr;
                     g_object_get(element, "agent", &agent, nullptr);
                     if (!agent) return;
                     g_object_set(agent, "upnp", FALSE, nullptr);
                     g_object_unref(agent);
                   }),
                   nullptr);
  // Playback: silence keeps the mixer running; far-end audio joins it.
  GstElement* silence = make(s.pipeline, "audiotestsrc");
  g_object_set(silence, "is-live", TRUE, "wave", 4, nullptr);
  s.mixer = make(s.pipeline, "audiomixer");
  g_object_set(s.mixer, "latency", guint64(200 * GST_MSECOND), nullptr);
  GstElement* sink = make(s.pipeline, "fakesink");
  g_object_set(sink, "sync", TRUE, "async", FALSE, nullptr);
  gst_element_link_many(silence, caps(s.pipeline, kRaw), s.mixer, make(s.pipeline, "audioconvert"),
                        caps(s.pipeline, kRaw), sink, nullptr);

  s.webrtc = make(s.pipeline, "webrtcbin");
  g_object_set(s.webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", 60, nullptr);
  GObject* ice = nullptr;
  g_object_get(s.webrtc, "ice-agent", &ice, nullptr);
  if (ice) {
    g_object_set(ice, "ice-tcp", FALSE, nullptr);
    gboolean ok = FALSE;
    g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &ok);
    g_object_unref(ice);
  }
  GstElement* tone = make(s.pipeline, "audiotestsrc");
  g_object_set(tone, "is-live", TRUE, "freq", hz, "volume", 0.3, nullptr);
  GstElement* enc = make(s.pipeline, "opusenc");
  g_object_set(enc, "frame-size", 20, "inband-fec", TRUE, "bitrate", 32000, nullptr);
  GstElement* pay = make(s.pipeline, "rtpopuspay");
  g_object_set(pay, "pt", 111, nullptr);
  gst_element_link_many(tone, make(s.pipeline, "audioconvert"), make(s.pipeline, "audioresample"),
                        caps(s.pipeline, kRaw), enc, pay, nullptr);
  GstPad* src = gst_element_get_static_pad(pay, "src");
  GstPad* in = gst_element_request_pad_simple(s.webrtc, "sink_%u");
  gst_pad_link(src, in);
  // The offer is built from the transceiver's codec preferences, else from the caps that have
  // reached its pad by then: on a busy machine none may have, and the offer then carries no
  // audio at all. Our side gives the same preferences.
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_object_get(in, "transceiver", &transceiver, nullptr);
  GstCaps* prefs = gst_caps_from_string(kOpus);
  g_object_set(transceiver, "codec-preferences", prefs, nullptr);
  gst_caps_unref(prefs);
  gst_object_unref(transceiver);
  gst_object_unref(src);
  gst_object_unref(in);
  g_signal_connect(s.webrtc, "pad-added", G_CALLBACK(onPad), &s);
  g_signal_connect(s.webrtc, "on-ice-candidate", G_CALLBACK(onCandidate), &s);
  gst_element_set_state(s.pipeline, GST_STATE_PLAYING);
}

void BarePair::onPad(GstElement*, GstPad* pad, gpointer data) {
  auto& s = *static_cast<Side*>(data);
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  GstElement* depay = make(s.pipeline, "rtpopusdepay");
  GstElement* dec = make(s.pipeline, "opusdec");
  GstElement* conv = make(s.pipeline, "audioconvert");
  GstElement* res = make(s.pipeline, "audioresample");
  GstElement* filter = caps(s.pipeline, kRaw);
  gst_element_link_many(depay, dec, conv, res, filter, nullptr);
  GstPad* out = gst_element_get_static_pad(filter, "src");
  GstPad* mix = gst_element_request_pad_simple(s.mixer, "sink_%u");
  gst_pad_link(out, mix);
  gst_object_unref(out);
  gst_object_unref(mix);
  // Downstream first, as any element joining a running pipeline must.
  for (GstElement* e : {filter, res, conv, dec, depay}) gst_element_sync_state_with_parent(e);
  GstPad* sinkPad = gst_element_get_static_pad(depay, "sink");
  gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
  // The far end hears audio once decoded samples pass into its mixer.
  GstPad* probe = gst_element_get_static_pad(dec, "src");
  gst_pad_add_probe(
      probe, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer d) -> GstPadProbeReturn {
        static_cast<BarePair*>(d)->heard_.fetch_add(1);
        return GST_PAD_PROBE_REMOVE;
      },
      s.pair, nullptr);
  gst_object_unref(probe);
}

void BarePair::onCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto& s = *static_cast<Side*>(data);
  g_signal_emit_by_name(s.other->webrtc, "add-ice-candidate", mline, candidate);
}

void BarePair::connect() {
  GstPromise* p = gst_promise_new_with_change_func(onOffer, this, nullptr);
  g_signal_emit_by_name(a_.webrtc, "create-offer", nullptr, p);
}

void BarePair::onOffer(GstPromise* promise, gpointer data) {
  auto* self = static_cast<BarePair*>(data);
  GstWebRTCSessionDescription* offer = nullptr;
  gst_structure_get(gst_promise_get_reply(promise), "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
  gst_promise_unref(promise);
  g_signal_emit_by_name(self->a_.webrtc, "set-local-description", offer, nullptr);
  g_signal_emit_by_name(self->b_.webrtc, "set-remote-description", offer, nullptr);
  gst_webrtc_session_description_free(offer);
  GstPromise* p = gst_promise_new_with_change_func(onAnswer, self, nullptr);
  g_signal_emit_by_name(self->b_.webrtc, "create-answer", nullptr, p);
}

void BarePair::onAnswer(GstPromise* promise, gpointer data) {
  auto* self = static_cast<BarePair*>(data);
  GstWebRTCSessionDescription* answer = nullptr;
  gst_structure_get(gst_promise_get_reply(promise), "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
  gst_promise_unref(promise);
  g_signal_emit_by_name(self->b_.webrtc, "set-local-description", answer, nullptr);
  g_signal_emit_by_name(self->a_.webrtc, "set-remote-description", answer, nullptr);
  gst_webrtc_session_description_free(answer);
}

}  // namespace bench
