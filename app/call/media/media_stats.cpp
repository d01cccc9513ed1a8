/*
 * Reads the engine's statistics report, a list of typed entries with loosely typed values, into
 * one flat sample of a call's media path. MediaStats::fromReport walks the entries once, adding up
 * counters and remembering the entries it needs later, then follows the ids that link a stream to
 * its codec and a transport to its candidate pair. Numbers pass through numberOf, so an unreadable
 * value arrives as an empty optional and each use decides whether that means zero or unknown. The
 * finished sample can be copied into the struct of the SIP side or printed as one line of text.
 */
#include "app/call/media/media_stats.h"

#include <cmath>

namespace tarn::call {

using platform::media::StatsEntry;
using platform::media::StatsReport;

// Booleans and other types fall to the default case and count as missing. NaN is refused here
// because the callers round, add and clamp the result.
std::optional<double> numberOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (std::isnan(d)) return std::nullopt;
      return d;
    }
    case QMetaType::QString: {
      bool ok = false;
      const double d = v.toString().trimmed().toDouble(&ok);
      if (!ok || std::isnan(d)) return std::nullopt;
      return d;
    }
    default:
      return std::nullopt;
  }
}

namespace {
std::optional<qint64> integerOf(const StatsEntry& e, const char* key) {
  auto d = numberOf(e.values.value(QLatin1String(key)));
  if (!d) return std::nullopt;
  // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3.
  return qint64(std::llround(*d));
}
std::optional<double> realOf(const StatsEntry& e, const char* key) {
  return numberOf(e.values.value(QLatin1String(key)));
}
// Unlike numberOf this doesn't check the type: a number comes back as its text.
std::optional<QString> textOf(const StatsEntry& e, const char* key) {
  const QVariant v = e.values.value(QLatin1String(key));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}
bool isKind(const StatsEntry& e, QLatin1String kind) {
  return e.values.value(QStringLiteral("kind")).toString() == kind ||
         e.values.value(QStringLiteral("mediaType")).toString() == kind;
}
// The sum stays empty until a first value comes, which keeps "nobody reported it" apart from a
// real 0. Values none, 3, none, 4 give 7.
void addTo(std::optional<qint64>& sum, std::optional<qint64> v) {
  if (v) sum = sum.value_or(0) + *v;
}
QString text(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
template <typename T>
QString text(const std::optional<T>& v) {
  return v ? QString::number(*v) : QStringLiteral("null");
}
}  // namespace

std::optional<double> localAudioLevel(const StatsReport& report) {
  for (const auto& e : report) {
    if (e.type != u"media-source" || !isKind(e, QLatin1String("audio"))) continue;
    auto level = realOf(e, "audioLevel");
    // An entry without a readable level doesn't end the search; a later audio source may have one.
    if (!level) continue;
    return std::clamp(*level, 0.0, 1.0);
  }
  return std::nullopt;
}

// Entries may come in any order, so the loop only collects and the links are resolved after it.
// The kept pointers point into the report and are good only within this call.
MediaStats MediaStats::fromReport(const StatsReport& report, const std::optional<QString>& iceConnectionState) {
  MediaStats s;
  const StatsEntry* inboundAudio = nullptr;
  const StatsEntry* transport = nullptr;
  const StatsEntry* nominated = nullptr;
  QHash<QString, const StatsEntry*> pairs;
  QHash<QString, const StatsEntry*> codecs;
  for (const auto& e : report) {
    // A call may carry several audio streams (a renegotiated or second audio transceiver): the
    // counters are their sums, jitter and codec those of the stream that received the most.
    if (e.type == u"outbound-rtp" && isKind(e, QLatin1String("audio"))) {
      s.packetsSent += integerOf(e, "packetsSent").value_or(0);
    } else if (e.type == u"inbound-rtp" && isKind(e, QLatin1String("audio"))) {
      s.packetsReceived += integerOf(e, "packetsReceived").value_or(0);
      s.packetsLost += integerOf(e, "packetsLost").value_or(0);
      // Picks the stream that jitter and codec are read from. With streams of 500 and 20 packets
      // the sum is 520 and the first is chosen; on a tie the earlier one stays.
      if (!inboundAudio ||
          integerOf(e, "packetsReceived").value_or(0) > integerOf(*inboundAudio, "packetsReceived").value_or(0))
        inboundAudio = &e;
    } else if (e.type == u"remote-inbound-rtp" && isKind(e, QLatin1String("audio"))) {
      s.remotePacketsLost += integerOf(e, "packetsLost").value_or(0);
      addTo(s.remotePacketsReceived, integerOf(e, "packetsReceived"));
    } else if (e.type == u"transport") {
      transport = &e;
    } else if (e.type == u"candidate-pair") {
      pairs.insert(e.id, &e);
      // A nominated pair counts only once its checks have succeeded; of several, the last one is
      // kept.
      if (e.values.value(QStringLiteral("nominated")).toBool() &&
          e.values.value(QStringLiteral("state")).toString() == u"succeeded")
        nominated = &e;
    } else if (e.type == u"codec") {
      codecs.insert(e.id, &e);
    } else if (e.type == u"inbound-rtp" && isKind(e, QLatin1String("video"))) {
      addTo(s.framesReceived, integerOf(e, "framesReceived"));
      addTo(s.framesDecoded, integerOf(e, "framesDecoded"));
      addTo(s.videoPacketsReceived, integerOf(e, "packetsReceived"));
      addTo(s.pliCount, integerOf(e, "pliCount"));
      addTo(s.nackCount, integerOf(e, "nackCount"));
      // Size and rate make no sense as sums, so the last video stream that reports a value sets
      // it, and one without it leaves the earlier value alone.
      if (auto w = integerOf(e, "frameWidth")) s.frameWidth = w;
      if (auto h = integerOf(e, "frameHeight")) s.frameHeight = h;
      if (auto f = realOf(e, "framesPerSecond")) s.framesPerSecond = f;
    } else if (e.type == u"outbound-rtp" && isKind(e, QLatin1String("video"))) {
      auto sent = integerOf(e, "framesSent");
      // The encoded count stands in only when framesSent is missing; a reported 0 is kept.
      addTo(s.framesSent, sent ? sent : integerOf(e, "framesEncoded"));
    }
  }
  if (inboundAudio) {
    s.jitter = realOf(*inboundAudio, "jitter");
    const QString codecId = inboundAudio->values.value(QStringLiteral("codecId")).toString();
    // A missing or unknown codecId finds a null pointer here and leaves the codec empty.
    if (const StatsEntry* c = codecs.value(codecId)) s.codec = textOf(*c, "mimeType");
  }
  s.audioLevel = localAudioLevel(report);
  if (transport) {
    s.iceState = textOf(*transport, "iceState");
    s.dtlsState = textOf(*transport, "dtlsState");
  }
  // The transport's own state comes first. Otherwise the text after the last dot is taken: in
  // "rtciceconnectionstate.connected" the dot is at 21, leaving "connected"; a text without a dot
  // is kept whole.
  if (!s.iceState && iceConnectionState) {
    QString state = iceConnectionState->toLower();
    const int dot = state.lastIndexOf(u'.');
    if (dot >= 0) state = state.mid(dot + 1);
    s.iceState = state;
  }
  if (nominated) s.roundTripTime = realOf(*nominated, "currentRoundTripTime");
  std::optional<QString> pairId;
  if (transport) pairId = textOf(*transport, "selectedCandidatePairId");
  if (!pairId && nominated) pairId = nominated->id;
  // The transport's choice goes before the nominated pair. An id with no pair entry in the report
  // leaves the id and both counters empty, so a selectedPairId comes from a pair that was really
  // reported.
  if (pairId && pairs.contains(*pairId)) {
    s.selectedPairId = pairId;
    const StatsEntry* pair = pairs.value(*pairId);
    s.requestsSent = integerOf(*pair, "requestsSent");
    s.responsesReceived = integerOf(*pair, "responsesReceived");
  }
  return s;
}

// Copies the audio, round-trip and pair fields by name and leaves empty optionals empty. ICE and
// DTLS states, the audio level and the video fields stay behind.
sip::MediaStats MediaStats::toQualitySample() const {
  sip::MediaStats q;
  q.audioPacketsSent = packetsSent;
  q.audioPacketsReceived = packetsReceived;
  q.audioPacketsLost = packetsLost;
  q.audioJitter = jitter;
  q.remotePacketsLost = remotePacketsLost;
  q.remotePacketsReceived = remotePacketsReceived;
  q.roundTripTime = roundTripTime;
  q.inboundAudioCodec = codec;
  q.selectedPairId = selectedPairId;
  q.stunRequestsSent = requestsSent;
  q.stunResponsesReceived = responsesReceived;
  return q;
}

QString MediaStats::toString() const {
  QString s = QStringLiteral("MediaStats(sent=%1 recv=%2 lost=%3 codec=%4 ice=%5 dtls=%6")
                  .arg(packetsSent)
                  .arg(packetsReceived)
                  .arg(packetsLost)
                  .arg(text(codec), text(iceState), text(dtlsState));
  // The video part appears once any inbound video stream has reported framesDecoded, even as 0;
  // values still missing then print as "null".
  if (framesDecoded) {
    s += QStringLiteral(" video: pkts=%1 recv=%2 decoded=%3 sent=%4 %5x%6 fps=%7 pli=%8 nack=%9")
             .arg(text(videoPacketsReceived), text(framesReceived), text(framesDecoded), text(framesSent),
                  text(frameWidth), text(frameHeight), text(framesPerSecond), text(pliCount), text(nackCount));
  }
  return s + u')';
}

}  // namespace tarn::call
