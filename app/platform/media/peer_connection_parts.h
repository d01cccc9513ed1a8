#pragma once
// What the peer connection's files share: the codecs' caps, the sender branch of a transceiver,
// the receive tap of RFC 4733 events and the promises awaited on the event loop.
// Threading: the event loop; pad probes and rtpbin's pad callback run on streaming threads.

#include "app/platform/async/promise.h"
#include "app/platform/media/gst_bus.h"
#include "app/platform/media/gst_relay.h"
#include "app/platform/media/peer_connection.h"

#include <QtCore/QByteArray>
#include <QtCore/QSet>

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tarn::platform::media {

namespace detail {

constexpr int kOpusPt = 111;
constexpr int kEventPt = 101;
constexpr int kVp8Pt = 96;
// webrtcbin loses Opus from its offer when telephone-event is among the codec preferences (the
// DTMF mux answers caps queries with the event caps only), so events are added to the text.
const char* const kAudioCaps =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";
const char* const kAudioPadCaps =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";
// PCMU (G.711 mu-law) for a peer that offers nothing better: a plain SIP phone without a
// transcoding relay.
const char* const kPcmuCaps = "application/x-rtp,media=audio,encoding-name=PCMU,payload=0,clock-rate=8000";
// The audio codec's caps with the payload number a peer chose for Opus, or PCMU's.
inline QByteArray audioCaps(int pt, bool pcmu = false) {
  if (pcmu) return QByteArray(kPcmuCaps);
  return QByteArray(kAudioCaps).replace("payload=111", "payload=" + QByteArray::number(pt));
}
const char* const kVideoCaps =
    "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000,"
    "rtcp-fb-nack-pli=(boolean)true,rtcp-fb-nack=(boolean)true,rtcp-fb-ccm-fir=(boolean)true";

inline GstElement* make(const char* factory) {
  GstElement* e = gst_element_factory_make(factory, nullptr);
  if (!e) throw MediaError(std::string("missing GStreamer element ") + factory);
  return e;
}

inline GstWebRTCRTPTransceiverDirection toGst(Direction d) {
  switch (d) {
    case Direction::sendrecv:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
    case Direction::sendonly:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
    case Direction::recvonly:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
    case Direction::inactive:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
  }
  return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
}

// Builds the encoder chain of a transceiver up to its webrtcbin pad.
std::unique_ptr<SenderBranch> buildBranch(GstElement* pipeline, GstElement* webrtc, MediaKind kind, GstPad* webrtcPad,
                                          int audioPt, bool pcmu);

struct EventTap {
  std::shared_ptr<Relay> relay;
  std::shared_ptr<std::atomic<quint64>> low, high;
  PeerConnection* pc;
  std::mutex mutex;
  QSet<quint32> ended;  // timestamps of events already reported
};

// rtpbin's "pad-added" (streaming thread): taps each received RTP stream for telephone events.
void onRtpBinPad(GstElement*, GstPad* pad, gpointer data);

}  // namespace detail

struct SenderBranch {
  GstElement* pipeline = nullptr;
  QList<GstElement*> elements;
  GstElement* input = nullptr;  // linked to a track's tee
  GstElement* valve = nullptr;  // closed while the direction or parameters forbid sending
  GstElement* encoder = nullptr;
  GstElement* payloader = nullptr;
  GstElement* dtmf = nullptr;  // rtpdtmfsrc (audio)
  GstPad* teePad = nullptr;
  GstElement* tee = nullptr;
  GstPad* webrtcPad = nullptr;
  std::shared_ptr<std::atomic<qint64>> framesSent = std::make_shared<std::atomic<qint64>>(0);
  // Audio: the raw format, encoder and payloader between the resampler and the DTMF mux.
  GstElement* resample = nullptr;
  GstElement* rawCaps = nullptr;  // PCMU only: 8 kHz mono
  GstPad* muxSink = nullptr;
  // The payload number the encoder's packets carry (audio: Opus as the peer numbered it), and
  // whether the encoder is PCMU's.
  struct AudioFormat {
    std::atomic<int> pt{detail::kOpusPt};
    std::atomic<bool> pcmu{false};
    // The number the peer's latest offer gave Opus, when it differs from `pt` (webrtcbin keeps a
    // session's first numbers): the codec's packets leave with it. -1: as `pt`.
    std::atomic<int> wirePt{-1};
  };
  std::shared_ptr<AudioFormat> format = std::make_shared<AudioFormat>();

  void unlinkInput() {
    if (!teePad) return;
    // Unlink only between two buffers: a push cut short would stop the capture's thread.
    struct Idle {
      std::mutex m;
      std::condition_variable cv;
      bool done = false;
    };
    auto idle = std::make_shared<Idle>();
    gst_pad_add_probe(
        teePad, GST_PAD_PROBE_TYPE_IDLE,
        [](GstPad* pad, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
          auto& x = **static_cast<std::shared_ptr<Idle>*>(data);
          if (GstPad* peer = gst_pad_get_peer(pad)) {
            gst_pad_unlink(pad, peer);
            gst_object_unref(peer);
          }
          {
            std::lock_guard lock(x.m);
            x.done = true;
          }
          x.cv.notify_all();
          return GST_PAD_PROBE_REMOVE;
        },
        new std::shared_ptr<Idle>(idle), [](gpointer d) { delete static_cast<std::shared_ptr<Idle>*>(d); });
    {
      std::unique_lock lock(idle->m);
      idle->cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return idle->done; });
    }
    gst_element_release_request_pad(tee, teePad);
    gst_object_unref(teePad);
    gst_object_unref(tee);
    teePad = nullptr;
    tee = nullptr;
  }
  void linkInput(GstElement* newTee) {
    unlinkInput();
    if (!newTee) return;
    tee = GST_ELEMENT(gst_object_ref(newTee));
    teePad = gst_element_request_pad_simple(tee, "src_%u");
    // The tee copies its sticky events (stream start, caps, segment) to a new pad before the pad
    // is in its list: one that arrives in between (the source just starting) reaches neither, and
    // the branch then gets buffers without a segment and sends nothing. Hand them over again.
    if (GstPad* teeSink = gst_element_get_static_pad(tee, "sink")) {
      gst_pad_sticky_events_foreach(
          teeSink,
          [](GstPad*, GstEvent** event, gpointer pad) -> gboolean {
            gst_pad_store_sticky_event(static_cast<GstPad*>(pad), *event);
            return TRUE;
          },
          teePad);
      gst_object_unref(teeSink);
    }
    GstPad* sink = gst_element_get_static_pad(input, "sink");
    gst_pad_link(teePad, sink);
    gst_object_unref(sink);
  }
  void destroy(GstElement* webrtc) {
    unlinkInput();
    for (GstElement* e : elements) stopElement(e);
    if (webrtcPad) {
      gst_element_release_request_pad(webrtc, webrtcPad);
      gst_object_unref(webrtcPad);
      webrtcPad = nullptr;
    }
    for (GstElement* e : elements) gst_bin_remove(GST_BIN(pipeline), e);
    elements.clear();
  }
};

template <typename T>
void PeerConnection::watch(Promise<T> p) {
  cancelPending_.removeIf([](const PendingOp& op) { return op.settled(); });
  cancelPending_ << PendingOp{
      [p] { return p.isSettled(); },
      [p]() mutable { p.reject(std::make_exception_ptr(MediaError("the peer connection is closed"))); }};
}

}  // namespace tarn::platform::media
