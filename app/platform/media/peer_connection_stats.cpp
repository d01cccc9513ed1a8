// The peer connection's statistics: webrtcbin's report completed with what the chains count.
#include "app/platform/media/peer_connection.h"
#include "app/platform/media/peer_connection_parts.h"

#include "app/platform/async/clock.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QDateTime>

namespace tarn::platform::media {

using namespace detail;

namespace {

// Turns webrtcbin's field names into W3C style: each '-' or '_' is dropped and raises the
// character after it, so "packets-lost" becomes "packetsLost". Several separators in a row act as
// one, and a trailing one just disappears. The pointer must not be null.
QString camelCase(const char* hyphenated) {
  QString out;
  bool up = false;
  for (const char* p = hyphenated; *p; ++p) {
    if (*p == '-' || *p == '_') {
      up = true;
      continue;
    }
    out += up ? QChar(QLatin1Char(*p)).toUpper() : QChar(QLatin1Char(*p));
    up = false;
  }
  return out;
}

// Yields an invalid QVariant for a type it does not handle, which convertStats takes as the sign
// to skip the field. 32-bit unsigned values are widened to qint64, so 4000000000 stays positive.
QVariant toVariant(const GValue* v) {
  GType t = G_VALUE_TYPE(v);
  if (t == G_TYPE_STRING) return QString::fromUtf8(g_value_get_string(v));
  if (t == G_TYPE_INT) return g_value_get_int(v);
  if (t == G_TYPE_UINT) return qint64(g_value_get_uint(v));
  if (t == G_TYPE_INT64) return qint64(g_value_get_int64(v));
  if (t == G_TYPE_UINT64) return qint64(g_value_get_uint64(v));
  if (t == G_TYPE_DOUBLE) return g_value_get_double(v);
  if (t == G_TYPE_FLOAT) return double(g_value_get_float(v));
  if (t == G_TYPE_BOOLEAN) return bool(g_value_get_boolean(v));
  if (G_TYPE_IS_ENUM(t)) {
    // The class reference keeps the enum's table alive while the nick is looked up; the nick is
    // copied into a QString before the reference goes. An enum value without an entry gives an
    // empty string, which is still a valid QVariant and so is kept.
    GEnumClass* k = G_ENUM_CLASS(g_type_class_ref(t));
    GEnumValue* ev = g_enum_get_value(k, g_value_get_enum(v));
    QString nick = ev ? QString::fromUtf8(ev->value_nick) : QString();
    g_type_class_unref(k);
    return nick;
  }
  return {};
}

// Flattens the reply, a structure whose fields are structures themselves, into one entry per inner
// structure. Everything is copied into Qt values, so the report does not depend on the reply's
// lifetime.
StatsReport convertStats(const GstStructure* reply) {
  StatsReport report;
  const int n = gst_structure_n_fields(reply);
  for (int i = 0; i < n; ++i) {
    const gchar* name = gst_structure_nth_field_name(reply, i);
    const GValue* v = gst_structure_get_value(reply, name);
    // The type's function, not GST_TYPE_STRUCTURE: that macro reads a variable of the library,
    // which the app's own entries to it (functions only) cannot stand in for.
    if (!v || G_VALUE_TYPE(v) != gst_structure_get_type()) continue;
    const GstStructure* s = gst_value_get_structure(v);
    StatsEntry e;
    e.id = QString::fromUtf8(name);
    const int m = gst_structure_n_fields(s);
    for (int j = 0; j < m; ++j) {
      const gchar* key = gst_structure_nth_field_name(s, j);
      const GValue* fv = gst_structure_get_value(s, key);
      QVariant value = toVariant(fv);
      if (!value.isValid()) continue;
      e.values.insert(camelCase(key), value);
    }
    // take() moves type, timestamp and id out of the map, so they exist only as the entry's own
    // members. The enum nick from toVariant makes the type the hyphenated text that
    // synthesiseStats compares with.
    e.type = e.values.take(QStringLiteral("type")).toString();
    e.timestamp = e.values.take(QStringLiteral("timestamp")).toDouble();
    // The outer field name is only a fallback: references such as codecId and localId are matched
    // against this id.
    if (e.values.contains(QStringLiteral("id"))) e.id = e.values.take(QStringLiteral("id")).toString();
    report << e;
  }
  return report;
}

}  // namespace

// ---- statistics ----

QCoro::Task<StatsReport> PeerConnection::getStats() {
  if (closed_) throw MediaError("the peer connection is closed");
  Promise<std::shared_ptr<StatsReport>> result;
  // Registers a way to reject the promise as closed, so the coroutine can end even if no reply
  // comes.
  watch(result);
  emitWithReply("get-stats", nullptr, [result](const GstStructure* reply) mutable {
    if (!reply) {
      result.reject(std::make_exception_ptr(MediaError("no statistics")));
      return;
    }
    // The conversion runs inside the callback, while the reply is at hand; only the finished
    // report crosses to the coroutine.
    result.resolve(std::make_shared<StatsReport>(convertStats(reply)));
  });
  auto raw = co_await result;
  // The connection may have closed while the coroutine was suspended, and the next step reads its
  // transceivers and receive chains.
  if (closed_) throw MediaError("the peer connection is closed");
  co_return synthesiseStats(*raw);
}

// Works on its own copy of the report. The order of steps matters: kinds are filled in first
// because the codec naming and the video steps below select entries by kind.
StatsReport PeerConnection::synthesiseStats(StatsReport report) const {
  // A report is stamped with the wall-clock time it was taken (epoch ms, as WebRTC stats are).
  const double now = double(platform::systemClock().now().toMSecsSinceEpoch());
  // Kinds: webrtcbin names the codec of each RTP entry; the codec's caps tell its media.
  QHash<QString, QString> codecKind;
  // A separate pass, so an RTP entry finds its codec even when the codec comes later in the list.
  for (auto& e : report) {
    if (e.type != u"codec") continue;
    const QString mime = e.values.value(QStringLiteral("mimeType")).toString();
    if (mime.startsWith(u"audio/")) codecKind.insert(e.id, QStringLiteral("audio"));
    if (mime.startsWith(u"video/")) codecKind.insert(e.id, QStringLiteral("video"));
  }
  for (auto& e : report) {
    // The suffix covers the local and the remote entries alike, such as "inbound-rtp" and
    // "remote-inbound-rtp". A kind already present is kept, and an unknown codec leaves it absent.
    if (!e.type.endsWith(u"-rtp")) continue;
    if (!e.values.contains(QStringLiteral("kind"))) {
      const QString k = codecKind.value(e.values.value(QStringLiteral("codecId")).toString());
      if (!k.isEmpty()) e.values.insert(QStringLiteral("kind"), k);
    }
  }
  // Codec entries of received streams come empty: name them after the receive chains.
  for (auto& e : report) {
    if (e.type != u"codec" || e.values.contains(QStringLiteral("mimeType"))) continue;
    QString kind;
    // The codec has no mime type to tell its media, so the kind is taken from an inbound stream
    // that refers to it. Without one the entry stays unnamed.
    for (const auto& r : report)
      if (r.type == u"inbound-rtp" && r.values.value(QStringLiteral("codecId")).toString() == e.id)
        kind = r.values.value(QStringLiteral("kind")).toString();
    if (kind.isEmpty()) continue;
    for (const auto& c : receive_) {
      if ((c.kind == MediaKind::audio) == (kind == u"audio") && !c.encoding.isEmpty()) {
        e.values.insert(QStringLiteral("mimeType"), kind + u'/' + c.encoding);
        break;
      }
    }
  }
  // What the peer received of ours, from its receiver reports: sent less reported lost.
  for (auto& e : report) {
    if (e.type != u"remote-inbound-rtp" || e.values.contains(QStringLiteral("packetsReceived"))) continue;
    const QString localId = e.values.value(QStringLiteral("localId")).toString();
    for (const auto& o : report) {
      if (o.type != u"outbound-rtp" || o.id != localId) continue;
      const qint64 sent = o.values.value(QStringLiteral("packetsSent")).toLongLong();
      // A receiver report's loss can be negative when duplicates arrive, so it counts as at least
      // 0. With 1000 sent and 12 lost the result is 988; with -3 lost it is 1000.
      const qint64 lost = std::max<qint64>(0, e.values.value(QStringLiteral("packetsLost")).toLongLong());
      e.values.insert(QStringLiteral("packetsReceived"), std::max<qint64>(0, sent - lost));
    }
  }
  // Local microphone level.
  for (const auto& t : transceivers_) {
    if (t->kind() != MediaKind::audio || !t->senderTrack()) continue;
    StatsEntry m;
    m.id = QStringLiteral("media-source-") + t->senderTrack()->id();
    m.type = QStringLiteral("media-source");
    // Entries made here are stamped with the common time above; those from webrtcbin keep their
    // own timestamp.
    m.timestamp = now;
    m.values.insert(QStringLiteral("kind"), QStringLiteral("audio"));
    m.values.insert(QStringLiteral("trackIdentifier"), t->senderTrack()->id());
    m.values.insert(QStringLiteral("audioLevel"), t->senderTrack()->level());
    report << m;
  }
  // Video frames from the pad probes.
  qint64 framesSent = 0;
  // Kept apart from the count, so a sender that has not encoded a frame yet still reports 0
  // instead of nothing.
  bool sendsVideo = false;
  for (const auto& t : transceivers_) {
    if (t->kind() != MediaKind::video || !t->branch() || !t->senderTrack()) continue;
    // Counted by a probe on the encoder's output on a streaming thread, hence the atomic. The
    // probe sees encoded buffers, which is why one number serves as both framesSent and
    // framesEncoded.
    framesSent += t->branch()->framesSent->load();
    sendsVideo = true;
  }
  if (sendsVideo) {
    bool placed = false;
    for (auto& e : report) {
      if (e.type == u"outbound-rtp" && e.values.value(QStringLiteral("kind")).toString() == u"video") {
        e.values.insert(QStringLiteral("framesSent"), framesSent);
        e.values.insert(QStringLiteral("framesEncoded"), framesSent);
        placed = true;
        break;
      }
    }
    if (!placed)
      report << StatsEntry{
          QStringLiteral("outbound-rtp-video"),
          QStringLiteral("outbound-rtp"),
          now,
          {{QStringLiteral("kind"), QStringLiteral("video")}, {QStringLiteral("framesSent"), framesSent}}};
  }
  // These pointers lead into the report's own storage, which an append may move. The loop below
  // appends only once i has passed the end of this list, and i never goes back, so no pointer is
  // used after an append. Keep that order when changing it.
  QList<StatsEntry*> videoIn;
  for (auto& e : report)
    if (e.type == u"inbound-rtp" && e.values.value(QStringLiteral("kind")).toString() == u"video") videoIn << &e;
  // Chains and entries are paired by position, and only video chains with a frame source advance
  // i. With two such chains and one inbound entry, the first chain fills the entry and the second
  // gets a new one named after its mid.
  int i = 0;
  for (const auto& c : receive_) {
    if (c.kind != MediaKind::video || !c.frames) continue;
    QVariantMap v;
    v.insert(QStringLiteral("framesDecoded"), c.frames->frames());
    v.insert(QStringLiteral("framesReceived"), c.frames->frames());
    if (!c.frames->size().isEmpty()) {
      v.insert(QStringLiteral("frameWidth"), c.frames->size().width());
      v.insert(QStringLiteral("frameHeight"), c.frames->size().height());
    }
    v.insert(QStringLiteral("framesPerSecond"), c.frames->framesPerSecond());
    if (i < videoIn.size()) {
      // Values from the chain replace webrtcbin's under the same key; its other values stay.
      for (auto it = v.begin(); it != v.end(); ++it) videoIn[i]->values.insert(it.key(), it.value());
    } else {
      v.insert(QStringLiteral("kind"), QStringLiteral("video"));
      report << StatsEntry{QStringLiteral("inbound-rtp-video-") + c.mid, QStringLiteral("inbound-rtp"), now, v};
    }
    ++i;
  }
  // Transport: ICE and DTLS states from the elements, the selected pair with its round trip.
  StatsEntry* transport = nullptr;
  for (auto& e : report)
    if (e.type == u"transport") transport = &e;
  if (!transport) {
    report << StatsEntry{QStringLiteral("transport"), QStringLiteral("transport"), now, {}};
    transport = &report.last();
  }
  transport->values.insert(QStringLiteral("iceState"), iceConnectionState());
  QString dtls = QStringLiteral("new");
  // The first transceiver whose sender has a transport decides the state; with none it stays
  // "new". g_object_get returns a new reference to each object, so both are released here.
  for (const auto& t : transceivers_) {
    GstWebRTCRTPSender* sender = nullptr;
    g_object_get(t->gst(), "sender", &sender, nullptr);
    if (!sender) continue;
    GstWebRTCDTLSTransport* dt = nullptr;
    g_object_get(sender, "transport", &dt, nullptr);
    gst_object_unref(sender);
    if (!dt) continue;
    GstWebRTCDTLSTransportState ds;
    g_object_get(dt, "state", &ds, nullptr);
    gst_object_unref(dt);
    static const char* const names[] = {"new", "closed", "failed", "connecting", "connected"};
    // The table follows the numeric order of GstWebRTCDTLSTransportState, so 4 reads "connected".
    // The range check keeps an unknown value from reading past its end.
    if (int(ds) >= 0 && int(ds) < 5) dtls = QLatin1String(names[int(ds)]);
    break;
  }
  transport->values.insert(QStringLiteral("dtlsState"), dtls);
  // Optional, so that a round trip nobody has reported yet is left out instead of shown as 0.
  std::optional<double> rtt;
  for (const auto& e : report)
    if (e.type == u"remote-inbound-rtp" && e.values.contains(QStringLiteral("roundTripTime")))
      rtt = e.values.value(QStringLiteral("roundTripTime")).toDouble();
  const QString ice = iceConnectionState();
  // In any other ICE state candidate pairs stay as they came and no selected pair is named.
  if (ice == u"connected" || ice == u"completed") {
    StatsEntry* pair = nullptr;
    for (auto& e : report)
      if (e.type == u"candidate-pair") pair = &e;
    if (!pair) {
      report << StatsEntry{QStringLiteral("candidate-pair-selected"), QStringLiteral("candidate-pair"), now, {}};
      pair = &report.last();
    }
    pair->values.insert(QStringLiteral("nominated"), true);
    pair->values.insert(QStringLiteral("state"), QStringLiteral("succeeded"));
    // This round trip comes from the peer's RTCP reports on our streams, not from ICE's own
    // checks.
    if (rtt) pair->values.insert(QStringLiteral("currentRoundTripTime"), *rtt);
    const QString pairId = pair->id;
    transport->values.insert(QStringLiteral("selectedCandidatePairId"), pairId);
  }
  return report;
}

}  // namespace tarn::platform::media
