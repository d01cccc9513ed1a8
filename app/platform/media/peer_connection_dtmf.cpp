// The peer connection's RFC 4733 telephone events: the tones it sends and the events it receives.
#include "app/platform/media/peer_connection_dtmf.h"
#include "app/platform/media/peer_connection.h"
#include "app/platform/media/peer_connection_parts.h"

#include <gst/rtp/gstrtpbuffer.h>

namespace tarn::platform::media {

using namespace detail;

// ---- RFC 4733 receive tap ----

namespace {

// Detects telephone events in incoming RTP and plays queued tones on the audio sender. A pad probe
// on rtpbin's receive pads checks packets, alone or in lists, against payload masks and posts each
// finished event to the event loop. Sending is a small state machine: insertDtmf fills a queue,
// and playDtmf takes one step per call and sets the timer for the next. The tap works on streaming
// threads, hence its atomics and mutex, while the queue belongs to the event loop.
void inspectRtp(GstBuffer* buffer, EventTap* tap) {
  GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
  if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) return;
  const int pt = gst_rtp_buffer_get_payload_type(&rtp);
  // The 128 payload types are split over two 64-bit masks: type 101 is bit 37 of `high`.
  const bool isEvent = pt < 64 ? (tap->low->load() >> pt) & 1 : (tap->high->load() >> (pt - 64)) & 1;
  // An RFC 4733 event takes four bytes: the code, the end bit with the volume, and a two-byte
  // duration.
  if (isEvent && gst_rtp_buffer_get_payload_len(&rtp) >= 4) {
    const auto* p = static_cast<const guint8*>(gst_rtp_buffer_get_payload(&rtp));
    const bool end = p[1] & 0x80;
    const quint32 ts = gst_rtp_buffer_get_timestamp(&rtp);
    const int event = p[0];
    if (end) {
      std::lock_guard lock(tap->mutex);
      // Senders repeat the end packet against loss, and all packets of one event share a
      // timestamp, so only the first end seen is reported.
      if (!tap->ended.contains(ts)) {
        tap->ended.insert(ts);
        PeerConnection* pc = tap->pc;
        tap->relay->post([pc, event] { emit pc->telephoneEvent(event); });
      }
    }
  }
  gst_rtp_buffer_unmap(&rtp);
}

GstPadProbeReturn eventTapProbe(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* tap = static_cast<EventTap*>(data);
  if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
    inspectRtp(GST_PAD_PROBE_INFO_BUFFER(info), tap);
  } else if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
    GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
    for (guint i = 0; i < gst_buffer_list_length(list); ++i) inspectRtp(gst_buffer_list_get(list, i), tap);
  }
  return GST_PAD_PROBE_OK;
}

}  // namespace

void detail::onRtpBinPad(GstElement*, GstPad* pad, gpointer data) {
  gchar* name = gst_pad_get_name(pad);
  const bool recv = g_str_has_prefix(name, "recv_rtp_sink");
  g_free(name);
  if (!recv) return;
  // No destroy callback is given, so `data` must outlive the probe.
  gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), eventTapProbe,
                    data, nullptr);
}

// ---- DTMF ----

bool PeerConnectionDtmf::insertDtmf(const QString& tones, int durationMs, int gapMs) {
  if (pc_.closed_) return false;
  bool hasSender = false;
  for (const auto& t : pc_.transceivers_)
    if (t->kind() == MediaKind::audio && t->branch() && t->senderTrack()) hasSender = true;
  if (!hasSender) return false;
  static const QString digits = QStringLiteral("0123456789*#ABCD");
  for (QChar c : tones) {
    if (c == u',') {
      dtmfQueue_ << DtmfStep{-1, 2000, 0};
      continue;
    }
    // The position in `digits` is the event code itself: `*` is 10, `#` is 11 and `D` is 15. Other
    // characters are skipped without failing the call.
    const int event = digits.indexOf(c.toUpper());
    if (event >= 0) dtmfQueue_ << DtmfStep{event, durationMs, gapMs};
  }
  if (!dtmfPlaying_) playDtmf();
  return true;
}

// A tone needs two calls. For 100 ms with a 70 ms gap, the first starts it and sets the timer to
// 100, the second ends it and sets 70.
void PeerConnectionDtmf::playDtmf() {
  GstElement* dtmf = nullptr;
  for (const auto& t : pc_.transceivers_)
    if (t->kind() == MediaKind::audio && t->branch() && t->senderTrack()) dtmf = t->branch()->dtmf;
  // Takes ownership of `s`: the event consumes it, or it is freed here when there is no generator.
  auto send = [dtmf](GstStructure* s) {
    if (!dtmf) {
      gst_structure_free(s);
      return;
    }
    GstPad* pad = gst_element_get_static_pad(dtmf, "src");
    gst_pad_send_event(pad, gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, s));
    gst_object_unref(pad);
  };
  if (dtmfPlaying_) {
    // The tone in progress ends; its gap follows.
    dtmfPlaying_ = false;
    send(gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "start", G_TYPE_BOOLEAN, FALSE, nullptr));
    // The playing tone stays at the head of the queue until it ends, so its gap can be read here.
    // The queue may have been cleared by stop in the meantime, hence the empty test.
    const int gap = dtmfQueue_.isEmpty() ? 0 : dtmfQueue_.takeFirst().gapMs;
    if (!dtmfQueue_.isEmpty() || gap > 0) dtmfTimer_.start(gap);
    return;
  }
  if (pc_.closed_ || dtmfQueue_.isEmpty()) return;
  const DtmfStep step = dtmfQueue_.first();
  if (step.event < 0) {
    // A pause has no end to signal, so it leaves the queue at once and only the timer runs.
    dtmfQueue_.removeFirst();
    dtmfTimer_.start(step.durationMs);
    return;
  }
  dtmfPlaying_ = true;
  send(gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "number", G_TYPE_INT, step.event, "volume", G_TYPE_INT,
                         10, "start", G_TYPE_BOOLEAN, TRUE, nullptr));
  dtmfTimer_.start(step.durationMs);
}

void PeerConnectionDtmf::stop() {
  dtmfTimer_.stop();
  dtmfQueue_.clear();
}

}  // namespace tarn::platform::media
