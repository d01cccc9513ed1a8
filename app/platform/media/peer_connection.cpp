#include "app/platform/media/peer_connection.h"

#include "app/platform/async/clock.h"
#include "app/platform/media/gst_bus.h"
#include "app/platform/media/gst_relay.h"
#include "app/platform/media/gst_reply.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tarn::platform::media {

QString sdpTypeName(SdpType type) {
  switch (type) {
    case SdpType::offer:
      return QStringLiteral("offer");
    case SdpType::pranswer:
      return QStringLiteral("pranswer");
    case SdpType::answer:
      return QStringLiteral("answer");
    case SdpType::rollback:
      return QStringLiteral("rollback");
  }
  return {};
}

QString directionName(Direction d) {
  switch (d) {
    case Direction::sendrecv:
      return QStringLiteral("sendrecv");
    case Direction::sendonly:
      return QStringLiteral("sendonly");
    case Direction::recvonly:
      return QStringLiteral("recvonly");
    case Direction::inactive:
      return QStringLiteral("inactive");
  }
  return {};
}

QString peerConnectionStateName(PeerConnectionState s) {
  switch (s) {
    case PeerConnectionState::new_:
      return QStringLiteral("new");
    case PeerConnectionState::connecting:
      return QStringLiteral("connecting");
    case PeerConnectionState::connected:
      return QStringLiteral("connected");
    case PeerConnectionState::disconnected:
      return QStringLiteral("disconnected");
    case PeerConnectionState::failed:
      return QStringLiteral("failed");
    case PeerConnectionState::closed:
      return QStringLiteral("closed");
  }
  return {};
}

namespace {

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
QByteArray audioCaps(int pt, bool pcmu = false) {
  if (pcmu) return QByteArray(kPcmuCaps);
  return QByteArray(kAudioCaps).replace("payload=111", "payload=" + QByteArray::number(pt));
}
const char* const kVideoCaps =
    "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000,"
    "rtcp-fb-nack-pli=(boolean)true,rtcp-fb-nack=(boolean)true,rtcp-fb-ccm-fir=(boolean)true";

GstElement* make(const char* factory) {
  GstElement* e = gst_element_factory_make(factory, nullptr);
  if (!e) throw MediaError(std::string("missing GStreamer element ") + factory);
  return e;
}

GstWebRTCRTPTransceiverDirection toGst(Direction d) {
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

GstWebRTCSDPType toGst(SdpType t) {
  switch (t) {
    case SdpType::offer:
      return GST_WEBRTC_SDP_TYPE_OFFER;
    case SdpType::pranswer:
      return GST_WEBRTC_SDP_TYPE_PRANSWER;
    case SdpType::answer:
      return GST_WEBRTC_SDP_TYPE_ANSWER;
    case SdpType::rollback:
      return GST_WEBRTC_SDP_TYPE_ROLLBACK;
  }
  return GST_WEBRTC_SDP_TYPE_OFFER;
}

SdpType fromGst(GstWebRTCSDPType t) {
  switch (t) {
    case GST_WEBRTC_SDP_TYPE_PRANSWER:
      return SdpType::pranswer;
    case GST_WEBRTC_SDP_TYPE_ANSWER:
      return SdpType::answer;
    case GST_WEBRTC_SDP_TYPE_ROLLBACK:
      return SdpType::rollback;
    default:
      return SdpType::offer;
  }
}

std::optional<RtcSessionDescription> readDescription(GstElement* webrtc, const char* property) {
  GstWebRTCSessionDescription* d = nullptr;
  g_object_get(webrtc, property, &d, nullptr);
  if (!d) return std::nullopt;
  gchar* text = gst_sdp_message_as_text(d->sdp);
  RtcSessionDescription out{fromGst(d->type), QString::fromUtf8(text)};
  g_free(text);
  gst_webrtc_session_description_free(d);
  return out;
}

// Media sections of an SDP text, without the session part.
QStringList mediaSections(const QString& sdp) {
  static const QRegularExpression split(QStringLiteral("\r?\n(?=m=)"));
  QStringList parts = sdp.split(split);
  if (!parts.isEmpty()) parts.removeFirst();
  return parts;
}

std::optional<Direction> directionOfSection(const QString& section) {
  std::optional<Direction> d;
  for (QString line : section.split(u'\n')) {
    line = line.trimmed();
    if (line == u"a=sendrecv")
      d = Direction::sendrecv;
    else if (line == u"a=sendonly")
      d = Direction::sendonly;
    else if (line == u"a=recvonly")
      d = Direction::recvonly;
    else if (line == u"a=inactive")
      d = Direction::inactive;
  }
  if (!d && !section.isEmpty()) d = Direction::sendrecv;
  static const QRegularExpression rejected(QStringLiteral("^m=\\S+ 0 "));
  if (rejected.match(section).hasMatch()) d = Direction::inactive;
  return d;
}

// Payload numbers of a codec ("telephone-event") in an SDP text.
quint64 payloadsOf(const QString& sdp, const QString& codec, bool high) {
  static const QRegularExpression rtpmap(QStringLiteral("^a=rtpmap:(\\d+) ([^/\\s]+)"),
                                         QRegularExpression::MultilineOption);
  quint64 bits = 0;
  auto it = rtpmap.globalMatch(sdp);
  while (it.hasNext()) {
    auto m = it.next();
    if (m.captured(2).compare(codec, Qt::CaseInsensitive) != 0) continue;
    const int pt = m.captured(1).toInt();
    if (high && pt >= 64 && pt < 128) bits |= quint64(1) << (pt - 64);
    if (!high && pt < 64) bits |= quint64(1) << pt;
  }
  return bits;
}

// The telephone-event payload at the clock rate (48 kHz beside Opus, 8 kHz beside PCMU).
std::optional<int> eventPayload(const QString& sdp, int clockRate = 48000) {
  const QRegularExpression re(QStringLiteral("^a=rtpmap:(\\d+) telephone-event/%1\\s*$").arg(clockRate),
                              QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(sdp);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

// Adds telephone-event with the given payload to every audio section that has Opus (48 kHz),
// or only PCMU (8 kHz).
QString withTelephoneEvent(const QString& sdp, std::optional<int> opusEventPt, std::optional<int> pcmuEventPt = {}) {
  const QString eol = sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QStringList lines = sdp.split(eol);
  QStringList out;
  int i = 0;
  auto flushSection = [&](int from, int to) {
    QStringList section = lines.mid(from, to - from);
    const bool audio = !section.isEmpty() && section.first().startsWith(u"m=audio ");
    const bool opus = section.join(u'\n').contains(QStringLiteral("opus/48000"), Qt::CaseInsensitive);
    const bool pcmu = section.join(u'\n').contains(QStringLiteral(" PCMU/8000"), Qt::CaseInsensitive);
    const bool hasEvent = section.join(u'\n').contains(QStringLiteral("telephone-event/"), Qt::CaseInsensitive);
    const std::optional<int> ptOf = opus ? opusEventPt : pcmu ? pcmuEventPt : std::nullopt;
    if (audio && ptOf && !hasEvent) {
      const int pt = *ptOf;
      section[0] += u' ' + QString::number(pt);
      int last = 0;
      for (int k = 0; k < section.size(); ++k)
        if (section[k].startsWith(u"a=rtpmap:") || section[k].startsWith(u"a=fmtp:") ||
            section[k].startsWith(u"a=rtcp-fb:"))
          last = k;
      section.insert(last + 1, QStringLiteral("a=rtpmap:%1 telephone-event/%2").arg(pt).arg(opus ? 48000 : 8000));
      section.insert(last + 2, QStringLiteral("a=fmtp:%1 0-15").arg(pt));
    }
    out << section;
  };
  int start = 0;
  for (i = 0; i < lines.size(); ++i) {
    if (lines[i].startsWith(u"m=")) {
      if (start == 0) {
        out << lines.mid(0, i);
      } else {
        flushSection(start, i);
      }
      start = i;
    }
  }
  if (start == 0) return sdp;
  flushSection(start, lines.size());
  return out.join(eol);
}

// Sets the direction attribute of media section `index` (0-based), keeping line ends.
QString withSectionDirection(const QString& sdp, int index, Direction d) {
  const QString eol = sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QStringList lines = sdp.split(eol);
  int section = -1;
  int insertAt = -1;
  bool done = false;
  for (int i = 0; i < lines.size() && !done; ++i) {
    if (lines[i].startsWith(u"m=")) {
      if (section == index && insertAt >= 0) break;
      ++section;
      if (section == index) insertAt = i + 1;
      continue;
    }
    if (section != index) continue;
    const QString l = lines[i].trimmed();
    if (l == u"a=sendrecv" || l == u"a=sendonly" || l == u"a=recvonly" || l == u"a=inactive") {
      lines[i] = QStringLiteral("a=") + directionName(d);
      done = true;
    } else if (!l.isEmpty()) {
      insertAt = i + 1;
    }
  }
  if (!done && insertAt >= 0) lines.insert(insertAt, QStringLiteral("a=") + directionName(d));
  return lines.join(eol);
}

// RFC 8839 5.1: a description that carries its candidates names the default one in each section's
// c= and m= lines (a relayed candidate before a server reflexive one before a host one, component
// 1 over UDP). Peers that do no ICE send there; 0.0.0.0 there reads as hold to older ones.
QString withDefaultCandidates(const QString& sdp) {
  const QString eol = sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QStringList lines = sdp.split(eol);
  static const QRegularExpression candidate(QStringLiteral("^a=candidate:\\S+ 1 udp (\\d+) (\\S+) (\\d+) typ (\\S+)"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression mline(QStringLiteral("^(m=\\S+ )(\\d+)( .*)$"));
  const auto rank = [](const QString& type) {
    return type == u"relay" ? 3 : type == u"srflx" ? 2 : type == u"prflx" ? 1 : 0;
  };
  for (int start = 0; start < lines.size(); ++start) {
    const auto m = mline.match(lines[start]);
    if (!m.hasMatch()) continue;
    int end = start + 1;
    while (end < lines.size() && !lines[end].startsWith(u"m=")) ++end;
    if (m.captured(2) == u"0") continue;  // rejected, or bundled into another section
    QString address, port;
    int bestRank = -1;
    qint64 bestPriority = -1;
    int connection = -1;
    for (int k = start + 1; k < end; ++k) {
      if (lines[k].startsWith(u"c=")) connection = k;
      const auto c = candidate.match(lines[k]);
      if (!c.hasMatch()) continue;
      const int r = rank(c.captured(4).toLower());
      const qint64 priority = c.captured(1).toLongLong();
      if (r < bestRank || (r == bestRank && priority <= bestPriority)) continue;
      bestRank = r;
      bestPriority = priority;
      address = c.captured(2);
      port = c.captured(3);
    }
    if (address.isEmpty()) continue;
    lines[start] = m.captured(1) + port + m.captured(3);
    const QString c = QStringLiteral("c=IN %1 %2").arg(address.contains(u':') ? u"IP6" : u"IP4", address);
    if (connection >= 0)
      lines[connection] = c;
    else
      lines.insert(start + 1, c);
  }
  return lines.join(eol);
}

// The payload number of Opus in one media section.
std::optional<int> opusPayload(const QString& section) {
  static const QRegularExpression re(QStringLiteral("^a=rtpmap:(\\d+) opus/48000"),
                                     QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(section);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

// Media section `index` with payload numbers `from` and `to` swapped (m= formats, rtpmap, fmtp,
// rtcp-fb), line ends kept.
QString withPayloadsSwapped(const QString& sdp, int index, int from, int to) {
  const QString eol = sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QStringList lines = sdp.split(eol);
  const QString a = QString::number(from), b = QString::number(to);
  const auto swapped = [&](const QString& pt) { return pt == a ? b : pt == b ? a : pt; };
  static const QRegularExpression attribute(QStringLiteral("^(a=(?:rtpmap|fmtp|rtcp-fb):)(\\d+)(.*)$"));
  int section = -1;
  for (QString& line : lines) {
    if (line.startsWith(u"m=")) {
      if (++section != index) continue;
      QStringList parts = line.split(u' ');
      for (qsizetype k = 3; k < parts.size(); ++k) parts[k] = swapped(parts[k]);
      line = parts.join(u' ');
    } else if (section == index) {
      const auto m = attribute.match(line);
      if (m.hasMatch()) line = m.captured(1) + swapped(m.captured(2)) + m.captured(3);
    }
  }
  return lines.join(eol);
}

// Media section `index` offering payload `from` a second time as `to` (its rtpmap and fmtp
// copied), where `to` is free in that section; else the two swapped.
QString withPayloadAlias(const QString& sdp, int index, int from, int to) {
  const QString eol = sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QStringList lines = sdp.split(eol);
  const QString a = QString::number(from), b = QString::number(to);
  int section = -1, mline = -1;
  QStringList copies;
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].startsWith(u"m=")) {
      if (section == index) break;
      if (++section == index) mline = i;
      continue;
    }
    if (section != index) continue;
    for (const QString& prefix : {QStringLiteral("a=rtpmap:"), QStringLiteral("a=fmtp:")}) {
      if (lines[i].startsWith(prefix + b + u' ')) return withPayloadsSwapped(sdp, index, from, to);
      if (lines[i].startsWith(prefix + a + u' ')) copies << prefix + b + lines[i].mid(prefix.size() + a.size());
    }
  }
  if (mline < 0) return sdp;
  QStringList formats = lines[mline].split(u' ');
  if (formats.mid(3).contains(b)) return withPayloadsSwapped(sdp, index, from, to);
  lines[mline] += u' ' + b;
  for (int k = 0; k < copies.size(); ++k) lines.insert(mline + 1 + k, copies[k]);
  return lines.join(eol);
}

// Media section `index` without payload `pt` (its m= format, rtpmap, fmtp and rtcp-fb lines).
QString withoutPayload(const QString& sdp, int index, int pt) {
  const QString eol = sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  const QString number = QString::number(pt);
  QStringList out;
  int section = -1;
  for (QString line : sdp.split(eol)) {
    if (line.startsWith(u"m=")) {
      if (++section == index) {
        QStringList parts = line.split(u' ');
        for (qsizetype k = parts.size() - 1; k >= 3; --k)
          if (parts[k] == number) parts.removeAt(k);
        line = parts.join(u' ');
      }
    } else if (section == index) {
      bool attribute = false;
      for (const char* name : {"a=rtpmap:", "a=fmtp:", "a=rtcp-fb:"})
        attribute = attribute || line.startsWith(QLatin1String(name) + number + u' ');
      if (attribute) continue;
    }
    out << line;
  }
  return out.join(eol);
}

// PCMU among the formats of one media section: its static number 0 or an rtpmap naming it.
bool offersPcmu(const QString& section) {
  const QStringList mline = section.section(u'\n', 0, 0).trimmed().split(u' ', Qt::SkipEmptyParts);
  if (mline.mid(3).contains(QStringLiteral("0"))) return true;
  static const QRegularExpression re(QStringLiteral("^a=rtpmap:\\d+ PCMU/8000"),
                                     QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  return re.match(section).hasMatch();
}

// An offer as webrtcbin is given it: webrtcbin turns Opus parameters into caps fields and takes
// no offer whose fields differ from its encoder's, but those that describe only what the offerer
// sends (sprop-stereo, sprop-maxcapturerate) bind nobody else (RFC 7587 7.1).
QString withoutSenderOpusParameters(const QString& sdp) {
  const QString eol = sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QSet<QString> opus;
  static const QRegularExpression rtpmap(
      QStringLiteral("^a=rtpmap:(\\d+) opus/"),
      QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  for (auto it = rtpmap.globalMatch(sdp); it.hasNext();) opus.insert(it.next().captured(1));
  if (opus.isEmpty()) return sdp;
  static const QRegularExpression fmtp(QStringLiteral("^a=fmtp:(\\d+) (.*)$"));
  QStringList lines = sdp.split(eol);
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    const auto m = fmtp.match(lines[i]);
    if (!m.hasMatch() || !opus.contains(m.captured(1))) continue;
    QStringList kept;
    for (const QString& p : m.captured(2).split(u';', Qt::SkipEmptyParts))
      if (!p.trimmed().startsWith(u"sprop-", Qt::CaseInsensitive)) kept << p.trimmed();
    if (kept.isEmpty())
      lines.removeAt(i);
    else
      lines[i] = QStringLiteral("a=fmtp:%1 %2").arg(m.captured(1), kept.join(u';'));
  }
  return lines.join(eol);
}

// webrtcbin wants a DTLS fingerprint and ICE credentials in every section, a rejected one (port
// 0) included, where RFC 3264 6 asks for nothing but the m-line: those webrtcbin is given borrow
// the lines of the description's first section that has them (or of `donor`'s).
QString withFilledRejectedSections(const QString& sdp, const QString& donor = {}) {
  const QString eol = sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  static const QRegularExpression rejected(QStringLiteral("^m=\\S+ 0 "));
  const QStringList keys{QStringLiteral("a=fingerprint:"), QStringLiteral("a=setup:"), QStringLiteral("a=ice-ufrag:"),
                         QStringLiteral("a=ice-pwd:")};
  const QStringList lines = sdp.split(eol);
  QMap<QString, QString> borrowed;
  for (const QStringList& from : {lines, donor.split(eol)})
    for (const QString& line : from)
      for (const QString& k : keys)
        if (line.startsWith(k) && !borrowed.contains(k)) borrowed.insert(k, line);
  QStringList out;
  QStringList missing;
  auto flush = [&] {
    for (const QString& k : missing)
      if (borrowed.contains(k)) out << borrowed.value(k);
    missing.clear();
  };
  for (const QString& line : lines) {
    if (line.startsWith(u"m=")) {
      flush();
      if (rejected.match(line).hasMatch()) missing = keys;
    } else {
      for (const QString& k : keys)
        if (line.startsWith(k)) missing.removeAll(k);
    }
    if (line.isEmpty() && !missing.isEmpty()) flush();
    out << line;
  }
  flush();
  return out.join(eol);
}

// RFC 3264 6: a stream the offer rejects (port 0) is rejected in the answer too; webrtcbin answers
// it as a live one.
QString withOfferedRejections(const QString& answer, const QString& offer) {
  const QString eol = answer.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  static const QRegularExpression mline(QStringLiteral("^(m=\\S+ )(\\d+)( .*)$"));
  QList<bool> rejected;
  for (const QString& line : offer.split(u'\n'))
    if (const auto m = mline.match(line.trimmed()); m.hasMatch()) rejected << (m.captured(2) == u"0");
  QStringList lines = answer.split(eol);
  int section = -1;
  for (QString& line : lines) {
    const auto m = mline.match(line);
    if (!m.hasMatch()) continue;
    ++section;
    if (section < rejected.size() && rejected[section]) line = m.captured(1) + u'0' + m.captured(3);
  }
  return lines.join(eol);
}

// webrtcbin rejects a section it cannot take by copying the offer's section with port 0: the
// offerer's ICE credentials, fingerprint and setup then look like ours. A rejected section says
// only what RFC 3264 6 asks: port 0, the formats, and its mid. `audio` tells whether any audio
// section of the answer is still accepted.
QString withOwnRejections(const QString& answer, bool& audio) {
  const QString eol = answer.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  static const QRegularExpression rejected(QStringLiteral("^m=\\S+ 0 "));
  QStringList out;
  QStringList section;
  audio = false;
  auto flush = [&] {
    // A bundled section (port 0 with bundle-only) is no rejection: it keeps its attributes.
    const bool isRejected = !section.isEmpty() && rejected.match(section.first()).hasMatch() &&
                            !section.contains(QStringLiteral("a=bundle-only"));
    if (!section.isEmpty() && !isRejected && section.first().startsWith(u"m=audio ")) audio = true;
    for (const QString& line : section)
      if (!isRejected || line.startsWith(u"m=") || line.startsWith(u"a=mid:") || line.isEmpty()) out << line;
    section.clear();
  };
  for (const QString& line : answer.split(eol)) {
    if (line.startsWith(u"m=")) flush();
    (section.isEmpty() && !line.startsWith(u"m=") ? out : section) << line;
  }
  flush();
  return out.join(eol);
}

Direction reversed(Direction d) {
  switch (d) {
    case Direction::sendonly:
      return Direction::recvonly;
    case Direction::recvonly:
      return Direction::sendonly;
    default:
      return d;
  }
}

Direction intersect(Direction a, Direction b) {
  const bool send =
      (a == Direction::sendrecv || a == Direction::sendonly) && (b == Direction::sendrecv || b == Direction::sendonly);
  const bool recv =
      (a == Direction::sendrecv || a == Direction::recvonly) && (b == Direction::sendrecv || b == Direction::recvonly);
  return send && recv ? Direction::sendrecv
         : send       ? Direction::sendonly
         : recv       ? Direction::recvonly
                      : Direction::inactive;
}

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
    GEnumClass* k = G_ENUM_CLASS(g_type_class_ref(t));
    GEnumValue* ev = g_enum_get_value(k, g_value_get_enum(v));
    QString nick = ev ? QString::fromUtf8(ev->value_nick) : QString();
    g_type_class_unref(k);
    return nick;
  }
  return {};
}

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
    e.type = e.values.take(QStringLiteral("type")).toString();
    e.timestamp = e.values.take(QStringLiteral("timestamp")).toDouble();
    if (e.values.contains(QStringLiteral("id"))) e.id = e.values.take(QStringLiteral("id")).toString();
    report << e;
  }
  return report;
}

// ---- RFC 4733 receive tap ----

struct EventTap {
  std::shared_ptr<Relay> relay;
  std::shared_ptr<std::atomic<quint64>> low, high;
  PeerConnection* pc;
  std::mutex mutex;
  QSet<quint32> ended;  // timestamps of events already reported
};

void inspectRtp(GstBuffer* buffer, EventTap* tap) {
  GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
  if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) return;
  const int pt = gst_rtp_buffer_get_payload_type(&rtp);
  const bool isEvent = pt < 64 ? (tap->low->load() >> pt) & 1 : (tap->high->load() >> (pt - 64)) & 1;
  if (isEvent && gst_rtp_buffer_get_payload_len(&rtp) >= 4) {
    const auto* p = static_cast<const guint8*>(gst_rtp_buffer_get_payload(&rtp));
    const bool end = p[1] & 0x80;
    const quint32 ts = gst_rtp_buffer_get_timestamp(&rtp);
    const int event = p[0];
    if (end) {
      std::lock_guard lock(tap->mutex);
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

void onRtpBinPad(GstElement*, GstPad* pad, gpointer data) {
  gchar* name = gst_pad_get_name(pad);
  const bool recv = g_str_has_prefix(name, "recv_rtp_sink");
  g_free(name);
  if (!recv) return;
  gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), eventTapProbe,
                    data, nullptr);
}

GstElement* findChildByFactory(GstElement* bin, const char* factory) {
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
  GValue item = G_VALUE_INIT;
  GstElement* found = nullptr;
  while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    auto* e = GST_ELEMENT(g_value_get_object(&item));
    GstElementFactory* f = gst_element_get_factory(e);
    if (f && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)), factory) == 0)
      found = GST_ELEMENT(gst_object_ref(e));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return found;
}

QString turnUri(const QString& url, const IceServer& s) {
  // turn:host:port?transport=udp -> turn://user:pass@host:port?transport=udp
  const int colon = url.indexOf(u':');
  const QString scheme = url.left(colon);
  const QString rest = url.mid(colon + 1);
  const QString user = QString::fromUtf8(QUrl::toPercentEncoding(s.username));
  const QString pass = QString::fromUtf8(QUrl::toPercentEncoding(s.credential));
  return scheme + QStringLiteral("://") + user + u':' + pass + u'@' + rest;
}

}  // namespace

// ---- sender branch ----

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
    std::atomic<int> pt{kOpusPt};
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
static std::unique_ptr<SenderBranch> buildBranch(GstElement* pipeline, GstElement* webrtc, MediaKind kind,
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

// ---- peer connection ----

struct PcSignals {
  static void connection(GstElement* webrtc, GParamSpec*, gpointer data);
  static void gathering(GstElement* webrtc, GParamSpec*, gpointer data);
  static void candidate(GstElement*, guint mline, gchar* candidate, gpointer data);
  static void padAdded(GstElement*, GstPad* pad, gpointer data);
};

// The relay of a peer connection knows its target's type; the callbacks reach it through this.
struct PcRelay : Relay {
  explicit PcRelay(PeerConnection* pc) : Relay(pc), pc(pc) {}
  PeerConnection* pc;

  // Receive pads held by a blocking probe until the event loop has built their chain. A held
  // streaming thread keeps its pad's stream lock, so stopping webrtcbin with a probe still in
  // place would wait for it forever: close() lets them all go first.
  struct Held {
    GstPad* pad;
    gulong probe;
  };
  // False (and nothing held) once released.
  bool keepHeld(GstPad* pad, gulong probe) {
    std::lock_guard lock(heldMutex);
    if (released) return false;
    held.push_back({pad, probe});
    return true;
  }
  // Removes the probe unless close() already did; true when it was still held.
  bool letGo(GstPad* pad, gulong probe) {
    std::lock_guard lock(heldMutex);
    for (auto it = held.begin(); it != held.end(); ++it)
      if (it->pad == pad && it->probe == probe) {
        held.erase(it);
        gst_pad_remove_probe(pad, probe);
        return true;
      }
    return false;
  }
  void releaseAll() {
    std::lock_guard lock(heldMutex);
    released = true;
    for (const Held& h : std::exchange(held, {})) gst_pad_remove_probe(h.pad, h.probe);
  }

  std::mutex heldMutex;
  std::vector<Held> held;
  bool released = false;
};

void PcSignals::connection(GstElement* webrtc, GParamSpec*, gpointer data) {
  GstWebRTCPeerConnectionState s;
  g_object_get(webrtc, "connection-state", &s, nullptr);
  auto& relay = static_cast<PcRelay&>(Relay::of(data));
  PeerConnection* pc = relay.pc;
  relay.post([pc, s] {
    static const PeerConnectionState map[] = {PeerConnectionState::new_,      PeerConnectionState::connecting,
                                              PeerConnectionState::connected, PeerConnectionState::disconnected,
                                              PeerConnectionState::failed,    PeerConnectionState::closed};
    if (pc->isClosed()) return;
    pc->setConnectionState((int(s) >= 0 && int(s) < 6) ? map[int(s)] : PeerConnectionState::failed);
  });
}

void PcSignals::gathering(GstElement* webrtc, GParamSpec*, gpointer data) {
  GstWebRTCICEGatheringState s;
  g_object_get(webrtc, "ice-gathering-state", &s, nullptr);
  auto& relay = static_cast<PcRelay&>(Relay::of(data));
  PeerConnection* pc = relay.pc;
  const auto state = s == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE    ? IceGatheringState::complete
                     : s == GST_WEBRTC_ICE_GATHERING_STATE_GATHERING ? IceGatheringState::gathering
                                                                     : IceGatheringState::new_;
  relay.post([pc, state] {
    if (!pc->isClosed()) emit pc->iceGatheringStateChanged(state);
  });
}

void PcSignals::candidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto& relay = static_cast<PcRelay&>(Relay::of(data));
  PeerConnection* pc = relay.pc;
  QString text = QString::fromUtf8(candidate);
  relay.post([pc, text, mline] {
    if (pc->isClosed()) return;
    pc->addGatheredCandidate(int(mline), text);
    emit pc->iceCandidate(text, int(mline));
  });
}

namespace {
struct PadHandoff {
  GstPad* pad;
  gulong probe;
};
GstPadProbeReturn holdPad(GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }

// Whether an interface is up with an address the ICE agent gathers by itself: IPv4, or IPv6
// that is not link-local (it leaves loopback out).
bool hasGatheredInterface() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return true;  // unknown: leave the gathering to the agent
  bool found = false;
  for (const ifaddrs* i = list; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    if (i->ifa_addr->sa_family == AF_INET) found = true;
    if (i->ifa_addr->sa_family == AF_INET6)
      found = !IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr);
  }
  ::freeifaddrs(list);
  return found;
}

// The agent's own gathering, except on a machine with nothing but loopback: there it would
// offer no candidate at all, while peers on the same machine are still reachable.
QStringList addressesToGather(const QStringList& configured) {
  if (!configured.isEmpty() || hasGatheredInterface()) return configured;
  return {QStringLiteral("127.0.0.1")};
}
}  // namespace

void PcSignals::padAdded(GstElement*, GstPad* pad, gpointer data) {
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  auto& relay = static_cast<PcRelay&>(Relay::of(data));
  PeerConnection* pc = relay.pc;
  // Hold the data until the event loop has built the receive chain.
  const gulong probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, holdPad, nullptr, nullptr);
  if (!relay.keepHeld(pad, probe)) {
    gst_pad_remove_probe(pad, probe);  // closing: nothing will build a chain for it
    return;
  }
  gst_object_ref(pad);
  auto shared = std::static_pointer_cast<PcRelay>(*static_cast<std::shared_ptr<Relay>*>(data));
  relay.post([pc, pad, probe, shared] {
    if (!pc->isClosed()) pc->handlePad(pad);
    shared->letGo(pad, probe);
    gst_object_unref(pad);
  });
}

PeerConnection::PeerConnection(MediaEngine* engine, const RtcConfiguration& configuration)
    : engine_(engine), config_(configuration) {
  relay_ = std::make_shared<PcRelay>(this);
  eventPts_[0] = std::make_shared<std::atomic<quint64>>(0);
  eventPts_[1] = std::make_shared<std::atomic<quint64>>(0);
  webrtc_ = gst_element_factory_make("webrtcbin", engine->nextName("pc").toUtf8().constData());
  if (!webrtc_) throw MediaError("webrtcbin is not available");
  const QString bp = config_.bundlePolicy;
  // webrtcbin has no balanced policy; max-compat also gives every section its own transport.
  const int bundle = bp == u"max-bundle" ? GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE : GST_WEBRTC_BUNDLE_POLICY_MAX_COMPAT;
  g_object_set(webrtc_, "bundle-policy", bundle, "latency", 60, nullptr);
  if (config_.iceTransportPolicy == u"relay")
    g_object_set(webrtc_, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
  GObject* ice = nullptr;
  g_object_get(webrtc_, "ice-agent", &ice, nullptr);
  if (ice) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "ice-tcp")) g_object_set(ice, "ice-tcp", FALSE, nullptr);
    for (const QString& a : addressesToGather(config_.localAddresses)) {
      gboolean ok = FALSE;
      g_signal_emit_by_name(ice, "add-local-ip-address", a.toUtf8().constData(), &ok);
    }
    g_object_unref(ice);
  }
  applyIceServers();

  auto hold = [this] { return Relay::hold(relay_); };
  auto notify = reinterpret_cast<GClosureNotify>(&Relay::releaseClosure);
  g_signal_connect_data(webrtc_, "notify::connection-state", G_CALLBACK(PcSignals::connection), hold(), notify,
                        GConnectFlags(0));
  g_signal_connect_data(webrtc_, "notify::ice-gathering-state", G_CALLBACK(PcSignals::gathering), hold(), notify,
                        GConnectFlags(0));
  g_signal_connect_data(webrtc_, "on-ice-candidate", G_CALLBACK(PcSignals::candidate), hold(), notify,
                        GConnectFlags(0));
  g_signal_connect_data(webrtc_, "pad-added", G_CALLBACK(PcSignals::padAdded), hold(), notify, GConnectFlags(0));

  if (GstElement* rtpbin = findChildByFactory(webrtc_, "rtpbin")) {
    auto* tap = new EventTap{relay_, eventPts_[0], eventPts_[1], this, {}, {}};
    g_signal_connect_data(
        rtpbin, "pad-added", G_CALLBACK(onRtpBinPad), tap,
        [](gpointer d, GClosure*) { delete static_cast<EventTap*>(d); }, GConnectFlags(0));
    gst_object_unref(rtpbin);
  }
  connect(this, &PeerConnection::telephoneEvent, this, [this](int e) { receivedEvents_ << e; });

  gst_bin_add(GST_BIN(engine->pipeline()), webrtc_);
  gst_element_sync_state_with_parent(webrtc_);
  dtmfTimer_.setSingleShot(true);
  connect(&dtmfTimer_, &QTimer::timeout, this, &PeerConnection::playDtmf);
}

PeerConnection::~PeerConnection() { close(); }

void PeerConnection::applyIceServers() {
  bool stunSet = false;
  bool turnSet = false;
  refusedIceServers_.clear();
  for (const IceServer& s : config_.iceServers) {
    for (const QString& url : s.urls) {
      if (url.startsWith(u"turns:")) {
        // The ICE agent opens no TLS session for these: the TURN requests, the credentials'
        // message integrity and the relayed media would go to the server in the clear.
        const RefusedIceServer refused{url, QStringLiteral("TURN over TLS is not supported by the ICE agent")};
        qWarning().noquote() << "[media] ICE server refused:" << refused.url << "-" << refused.reason;
        refusedIceServers_ << refused;
      } else if (url.startsWith(u"stun:")) {
        if (stunSet) continue;
        const QString uri = QStringLiteral("stun://") + url.mid(5);
        g_object_set(webrtc_, "stun-server", uri.toUtf8().constData(), nullptr);
        stunSet = true;
      } else if (url.startsWith(u"turn:")) {
        const QByteArray uri = turnUri(url, s).toUtf8();
        if (!turnSet) {
          g_object_set(webrtc_, "turn-server", uri.constData(), nullptr);
          turnSet = true;
        } else {
          gboolean ok = FALSE;
          g_signal_emit_by_name(webrtc_, "add-turn-server", uri.constData(), &ok);
        }
      }
    }
  }
}

void PeerConnection::setConfiguration(const RtcConfiguration& c) {
  if (closed_) return;
  config_.iceServers = c.iceServers;
  applyIceServers();
}

TransceiverPtr PeerConnection::transceiverFor(GstWebRTCRTPTransceiver* t) {
  for (const auto& x : transceivers_)
    if (x->gst() == t) return x;
  return {};
}

TransceiverPtr PeerConnection::addTrack(const TrackPtr& track, const QString& streamId) {
  // A transceiver of the same kind that sends nothing yet takes the track (as after an offer).
  for (const auto& t : transceivers_) {
    if (t->kind() == track->kind() && !t->senderTrack() && t->direction() != Direction::inactive) {
      if (t->direction() == Direction::recvonly) t->setDirection(Direction::sendrecv);
      t->replaceTrack(track);
      return t;
    }
  }
  return addTransceiver(track->kind(), Direction::sendrecv, track, streamId);
}

TransceiverPtr PeerConnection::addTransceiver(MediaKind kind, Direction direction, const TrackPtr& track,
                                              const QString&) {
  if (closed_) throw MediaError("the peer connection is closed");
  GstCaps* caps = gst_caps_from_string(kind == MediaKind::audio ? kAudioPadCaps : kVideoCaps);
  GstPad* pad = gst_element_request_pad(
      webrtc_, gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(webrtc_), "sink_%u"), nullptr, caps);
  gst_caps_unref(caps);
  if (!pad) throw MediaError("no transceiver could be added");
  GstWebRTCRTPTransceiver* gt = nullptr;
  g_object_get(pad, "transceiver", &gt, nullptr);
  if (!gt) {
    gst_element_release_request_pad(webrtc_, pad);
    gst_object_unref(pad);
    throw MediaError("no transceiver could be added");
  }
  GstCaps* prefs = gst_caps_from_string(kind == MediaKind::audio ? kAudioCaps : kVideoCaps);  // NOLINT
  g_object_set(gt, "codec-preferences", prefs, nullptr);
  gst_caps_unref(prefs);
  if (kind == MediaKind::video) g_object_set(gt, "do-nack", TRUE, nullptr);
  auto t = std::make_shared<RtpTransceiver>(this, kind, gt);
  gst_object_unref(gt);
  t->setDirection(direction);
  transceivers_ << t;
  // The branch owns the pad from here on.
  t->ensureBranchWithPad(pad);
  if (track) t->replaceTrack(track);
  return t;
}

namespace {
// A GstPromise whose reply is handed to the event loop; closing the connection rejects it.
struct Pending {
  std::shared_ptr<Relay> relay;
  std::function<void(const GstStructure*)> onReply;
};
void onPromiseChanged(GstPromise* promise, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  const GstStructure* reply = gst_promise_get_reply(promise);
  GstStructure* copy = reply ? gst_structure_copy(reply) : nullptr;
  const GstPromiseResult result = gst_promise_wait(promise);
  if (result != GST_PROMISE_RESULT_REPLIED && copy) {
    gst_structure_free(copy);
    copy = nullptr;
  }
  postReply(*p->relay, p->onReply, copy);
}
void freePending(gpointer data) { delete static_cast<Pending*>(data); }

QString replyError(const GstStructure* reply) {
  if (!reply) return QStringLiteral("no reply");
  GError* err = nullptr;
  if (gst_structure_has_field(reply, "error")) {
    gst_structure_get(reply, "error", G_TYPE_ERROR, &err, nullptr);
    QString text = QString::fromUtf8(err ? err->message : "error");
    if (err) g_error_free(err);
    return text;
  }
  return {};
}
}  // namespace

template <typename T>
void PeerConnection::watch(Promise<T> p) {
  cancelPending_.removeIf([](const PendingOp& op) { return op.settled(); });
  cancelPending_ << PendingOp{
      [p] { return p.isSettled(); },
      [p]() mutable { p.reject(std::make_exception_ptr(MediaError("the peer connection is closed"))); }};
}

QCoro::Task<RtcSessionDescription> PeerConnection::createOffer(OfferOptions options) {
  if (closed_) throw MediaError("the peer connection is closed");
  auto has = [this](MediaKind k) {
    for (const auto& t : transceivers_)
      if (t->kind() == k) return true;
    return false;
  };
  if (options.offerToReceiveAudio && !has(MediaKind::audio)) addTransceiver(MediaKind::audio, Direction::recvonly);
  if (options.offerToReceiveVideo && !has(MediaKind::video)) addTransceiver(MediaKind::video, Direction::recvonly);
  const SdpType type = SdpType::offer;
  const QString sdp = co_await createDescription(type);
  created_ = sdp;
  co_return RtcSessionDescription{SdpType::offer, presented(withTelephoneEvent(sdp, kEventPt), false)};
}

QCoro::Task<RtcSessionDescription> PeerConnection::createAnswer() {
  if (closed_) throw MediaError("the peer connection is closed");
  const SdpType type = SdpType::answer;
  const QString sdp = co_await createDescription(type);
  created_ = sdp;
  const auto remote = remoteDescription();
  const auto pt = remote ? eventPayload(remote->sdp) : std::nullopt;
  const auto pcmuPt = remote ? eventPayload(remote->sdp, 8000) : std::nullopt;
  bool audio = false;
  const QString own = withOwnRejections(remote ? withOfferedRejections(sdp, remote->sdp) : sdp, audio);
  const bool audioOffered = remote && remote->sdp.contains(QRegularExpression(QStringLiteral("(^|\\n)m=audio [1-9]")));
  // An answer without the offered audio would end the call's sound: the offer is refused instead.
  if (audioOffered && !audio) throw MediaError("the offered audio could not be answered");
  QString renumbered = own;
  for (const auto& t : transceivers_)
    if (const auto index = t->mlineIndex();
        index && t->kind() == MediaKind::audio && !t->sendsPcmu() && t->wirePayload() != t->audioPayload())
      renumbered = withPayloadsSwapped(renumbered, *index, t->audioPayload(), t->wirePayload());
  co_return RtcSessionDescription{SdpType::answer, presented(withTelephoneEvent(renumbered, pt, pcmuPt), true)};
}

namespace {
GstWebRTCSessionDescription* toGstDescription(const RtcSessionDescription& d) {
  GstSDPMessage* sdp = nullptr;
  gst_sdp_message_new(&sdp);
  if (d.type != SdpType::rollback) {
    const QByteArray text = d.sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.constData()), guint(text.size()), sdp) !=
            GST_SDP_OK ||
        gst_sdp_message_medias_len(sdp) == 0) {
      gst_sdp_message_free(sdp);
      return nullptr;
    }
  }
  return gst_webrtc_session_description_new(toGst(d.type), sdp);
}
}  // namespace

namespace {
// The description with each section's direction as webrtcbin was first given it; `first`
// records the direction of every section seen for the first time.
RtcSessionDescription withFirstDirections(RtcSessionDescription d, const QMap<int, Direction>& dirs,
                                          QMap<int, Direction>& first) {
  for (auto it = dirs.begin(); it != dirs.end(); ++it) {
    if (!first.contains(it.key())) first.insert(it.key(), it.value());
    d.sdp = withSectionDirection(d.sdp, it.key(), first.value(it.key()));
  }
  return d;
}
}  // namespace

void PeerConnection::emitWithReply(const char* signal, void* argument,
                                   std::function<void(const GstStructure*)> onReply) {
  auto* pending = new Pending{relay_, std::move(onReply)};
  GstPromise* promise = gst_promise_new_with_change_func(onPromiseChanged, pending, freePending);
  g_signal_emit_by_name(webrtc_, signal, argument, promise);
  gst_promise_unref(promise);
}

QCoro::Task<QString> PeerConnection::createDescription(SdpType type) {
  const char* field = type == SdpType::offer ? "offer" : "answer";
  Promise<std::shared_ptr<QString>> result;
  watch(result);
  const QByteArray signal = QByteArray("create-") + field;
  emitWithReply(signal.constData(), nullptr, [result, field](const GstStructure* reply) mutable {
    if (!reply || !replyError(reply).isEmpty() || !gst_structure_has_field(reply, field)) {
      result.reject(std::make_exception_ptr(
          MediaError(("creating the " + QLatin1String(field) + " failed: " + replyError(reply)).toStdString())));
      return;
    }
    GstWebRTCSessionDescription* d = nullptr;
    gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &d, nullptr);
    gchar* text = gst_sdp_message_as_text(d->sdp);
    auto out = std::make_shared<QString>(QString::fromUtf8(text));
    g_free(text);
    gst_webrtc_session_description_free(d);
    result.resolve(out);
  });
  auto text = co_await result;
  const QString sdp = *text;
  co_return sdp;
}

QCoro::Task<void> PeerConnection::applyDescription(const char* signal, GstWebRTCSessionDescription* d) {
  Promise<bool> result;
  watch(result);
  emitWithReply(signal, d, [result](const GstStructure* reply) mutable {
    const QString error = reply ? replyError(reply) : QString();
    if (!error.isEmpty())
      result.reject(std::make_exception_ptr(MediaError(error.toStdString())));
    else
      result.resolve(true);
  });
  gst_webrtc_session_description_free(d);
  co_await result;
}

QCoro::Task<void> PeerConnection::setLocalDescription(RtcSessionDescription description) {
  if (closed_) throw MediaError("the peer connection is closed");
  if (description.type == SdpType::rollback) {
    localText_ = committedLocal_;
  } else {
    RtcSessionDescription native = withFirstDirections(description, directionsOf(description.sdp), nativeLocal_);
    native.sdp = withFilledRejectedSections(native.sdp, created_);
    // webrtcbin maps received payload numbers from its local answer: an answer in a renumbered
    // offer's number alone would leave the session's first number unmapped, and a stream whose
    // first packets come in it after the re-offer would be dropped whole (no clock rate).
    if (description.type == SdpType::answer || description.type == SdpType::pranswer)
      for (const int index : answeredInAnotherNumber(description.sdp))
        for (const auto& t : transceivers_)
          if (t->mlineIndex() == index)
            native.sdp = withPayloadAlias(native.sdp, index, t->wirePayload(), t->audioPayload());
    localText_ = description;
    description = native;
  }
  GstWebRTCSessionDescription* d = toGstDescription(description);
  if (!d) throw MediaError("the local description could not be parsed");
  const char* signal = "set-local-description";
  co_await applyDescription(signal, d);
  if (closed_) co_return;
  if (description.type == SdpType::answer || description.type == SdpType::pranswer) committedLocal_ = localText_;
  for (const auto& t : transceivers_)
    if (t->mlineIndex()) t->markNegotiated();
  updateCurrentDirections();
}

QCoro::Task<void> PeerConnection::setRemoteDescription(RtcSessionDescription description) {
  if (closed_) throw MediaError("the peer connection is closed");
  if (description.type == SdpType::answer && provisional_) {
    // webrtcbin already holds the provisional answer as its answer.
    const auto ufrag = [](const QString& sdp) {
      static const QRegularExpression re(QStringLiteral("a=(ice-ufrag|fingerprint):(\\S+)"));
      QStringList out;
      for (auto it = re.globalMatch(sdp); it.hasNext();) out << it.next().captured(0);
      return out;
    };
    const bool same = ufrag(provisional_->sdp) == ufrag(description.sdp);
    provisional_.reset();
    if (!same) throw MediaError("the final answer changes the provisional answer's ICE or DTLS identity");
    remoteText_ = description;
    committedLocal_ = localText_;
    updateCurrentDirections();
    co_return;
  }
  const SdpType given = description.type;
  const QString offered = description.sdp;
  if (given != SdpType::offer) adoptAnsweredPayloads(offered);
  {
    RtcSessionDescription native = withFirstDirections(description, directionsOf(description.sdp), nativeRemote_);
    if (given == SdpType::offer) native.sdp = adoptOfferedPayloads(native.sdp);
    if (given == SdpType::offer) native.sdp = withoutSenderOpusParameters(native.sdp);
    native.sdp = withFilledRejectedSections(native.sdp);
    remoteText_ = description;
    if (given == SdpType::pranswer) {
      provisional_ = description;
      native.type = SdpType::answer;
    }
    description = native;
  }
  GstWebRTCSessionDescription* d = toGstDescription(description);
  if (!d) throw MediaError("the remote description could not be parsed");
  eventPts_[0]->store(payloadsOf(offered, QStringLiteral("telephone-event"), false));
  eventPts_[1]->store(payloadsOf(offered, QStringLiteral("telephone-event"), true));
  const char* signal = "set-remote-description";
  co_await applyDescription(signal, d);
  if (closed_) co_return;
  if (given != SdpType::offer) committedLocal_ = localText_;
  for (const auto& t : transceivers_) {
    SenderBranch* b = t->branch();
    if (!b || !b->dtmf) continue;
    if (const auto pt = eventPayload(offered, b->format->pcmu.load() ? 8000 : 48000))
      g_object_set(b->dtmf, "pt", *pt, nullptr);
  }
  // Transceivers that the offer created get an object here; ours keep theirs.
  GArray* all = nullptr;
  g_signal_emit_by_name(webrtc_, "get-transceivers", &all);
  if (all) {
    for (guint i = 0; i < all->len; ++i) {
      auto* gt = g_array_index(all, GstWebRTCRTPTransceiver*, i);
      if (transceiverFor(gt)) continue;
      GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
      g_object_get(gt, "kind", &kind, nullptr);
      transceivers_ << std::make_shared<RtpTransceiver>(
          this, kind == GST_WEBRTC_KIND_VIDEO ? MediaKind::video : MediaKind::audio, gt);
    }
    g_array_unref(all);
  }
  for (const auto& t : transceivers_)
    if (t->mlineIndex()) t->markNegotiated();
  updateCurrentDirections();
}

std::optional<RtcSessionDescription> PeerConnection::localDescription() const {
  if (closed_) return std::nullopt;
  auto d = readDescription(webrtc_, "local-description");
  if (!d) return d;
  // A renegotiation keeps the gathered transport, but webrtcbin writes no candidates for it.
  if (!gathered_.isEmpty()) {
    const QString eol = d->sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = d->sdp.split(eol);
    int section = -1;
    int sectionStart = -1;
    auto finish = [&](int end) {
      if (section < 0) return end;
      bool has = false, rejected = false;
      int last = sectionStart;
      for (int k = sectionStart; k < end; ++k) {
        if (lines[k].startsWith(u"a=candidate:") || lines[k] == u"a=bundle-only") has = true;
        if (!lines[k].trimmed().isEmpty()) last = k;
      }
      static const QRegularExpression zero(QStringLiteral("^m=\\S+ 0 "));
      rejected = zero.match(lines[sectionStart]).hasMatch();
      const QStringList add = gathered_.value(section, gathered_.value(0));
      if (has || rejected || add.isEmpty()) return end;
      QStringList extra;
      for (const QString& c : add) extra << QStringLiteral("a=") + c;
      for (int k = 0; k < extra.size(); ++k) lines.insert(last + 1 + k, extra[k]);
      return end + int(extra.size());
    };
    for (int i = 0; i <= lines.size(); ++i) {
      if (i == lines.size() || lines[i].startsWith(u"m=")) {
        i = finish(i);
        if (i >= lines.size()) break;
        ++section;
        sectionStart = i;
      }
    }
    d->sdp = lines.join(eol);
  }
  d->sdp = withDefaultCandidates(d->sdp);
  bool audio = false;
  d->sdp = withOwnRejections(d->sdp, audio);
  if (!localText_) return d;
  // webrtcbin's text (with its candidates) with the directions that were really negotiated.
  const QMap<int, Direction> dirs = directionsOf(localText_->sdp);
  for (auto it = dirs.begin(); it != dirs.end(); ++it) d->sdp = withSectionDirection(d->sdp, it.key(), it.value());
  // The session's first number stays mapped inside webrtcbin only (setLocalDescription).
  if (localText_->type == SdpType::answer || localText_->type == SdpType::pranswer)
    for (const int index : answeredInAnotherNumber(localText_->sdp))
      for (const auto& t : transceivers_)
        if (t->mlineIndex() == index) d->sdp = withoutPayload(d->sdp, index, t->audioPayload());
  d->type = localText_->type;
  return d;
}

std::optional<RtcSessionDescription> PeerConnection::remoteDescription() const {
  if (closed_) return std::nullopt;
  if (remoteText_) return remoteText_;
  return readDescription(webrtc_, "remote-description");
}

QString PeerConnection::adoptOfferedPayloads(const QString& offer) {
  const QStringList sections = mediaSections(offer);
  std::optional<int> firstAudio;
  for (int i = 0; i < sections.size() && !firstAudio; ++i)
    if (sections[i].startsWith(u"m=audio ") && !sections[i].startsWith(u"m=audio 0 ")) firstAudio = i;
  QString native = offer;
  for (const auto& t : transceivers_) {
    if (t->kind() != MediaKind::audio) continue;
    if (const auto index = t->mlineIndex()) {
      // A later offer may number Opus anew (a transcoding relay picks a free number each time;
      // RFC 3264 8.3.2 forbids only a number changing its codec). webrtcbin keeps the session's
      // first number, fixed by the encoder's caps on its pad: it is given the offer in that
      // number, answers with it (what we receive), and our packets leave with the new one.
      if (*index >= sections.size() || t->sendsPcmu()) continue;
      const auto pt = opusPayload(sections[*index]);
      if (!pt) continue;
      t->setWirePayload(*pt);
      if (*pt != t->audioPayload()) native = withPayloadAlias(native, *index, *pt, t->audioPayload());
      continue;
    }
    if (!firstAudio) continue;
    if (const auto pt = opusPayload(sections[*firstAudio]))
      t->setAudioPayload(*pt);
    else if (offersPcmu(sections[*firstAudio]))
      t->useOnlyPcmu();
  }
  return native;
}

void PeerConnection::adoptAnsweredPayloads(const QString& answer) {
  // The answer to our offer numbers Opus as its sender expects to receive it; the session's own
  // number unless the peer renumbered it.
  const QStringList sections = mediaSections(answer);
  for (const auto& t : transceivers_) {
    const auto index = t->mlineIndex();
    if (t->kind() != MediaKind::audio || !index || *index >= sections.size() || t->sendsPcmu()) continue;
    if (const auto pt = opusPayload(sections[*index])) t->setWirePayload(*pt);
  }
}

QList<int> PeerConnection::answeredInAnotherNumber(const QString& answer) const {
  QList<int> out;
  const QStringList sections = mediaSections(answer);
  for (const auto& t : transceivers_) {
    const auto index = t->mlineIndex();
    if (t->kind() != MediaKind::audio || !index || *index >= sections.size() || t->sendsPcmu() ||
        t->wirePayload() == t->audioPayload())
      continue;
    if (!sections[*index].contains(QStringLiteral("a=rtpmap:%1 ").arg(t->audioPayload()))) out << *index;
  }
  return out;
}

QMap<int, Direction> PeerConnection::directionsOf(const QString& sdp) const {
  QMap<int, Direction> out;
  const QStringList sections = mediaSections(sdp);
  for (int i = 0; i < sections.size(); ++i)
    if (auto d = directionOfSection(sections[i])) out.insert(i, *d);
  return out;
}

QString PeerConnection::presented(const QString& sdp, bool answer) const {
  QString out = sdp;
  const QMap<int, Direction> offered = answer && remoteText_ ? directionsOf(remoteText_->sdp) : QMap<int, Direction>();
  for (const auto& t : transceivers_) {
    const auto index = t->mlineIndex();
    if (!index) continue;
    Direction d = t->direction();
    if (answer) d = intersect(d, reversed(offered.value(*index, Direction::sendrecv)));
    out = withSectionDirection(out, *index, d);
  }
  return out;
}

void PeerConnection::updateCurrentDirections() {
  const auto local = localText_;
  const auto remote = remoteText_;
  const QStringList localSections = local ? mediaSections(local->sdp) : QStringList();
  const QStringList remoteSections = remote ? mediaSections(remote->sdp) : QStringList();
  for (const auto& t : transceivers_) {
    const auto index = t->mlineIndex();
    if (!index || *index >= localSections.size()) continue;
    auto mine = directionOfSection(localSections.at(*index));
    // Until the peer answers, our offered direction rules what we send.
    if (*index < remoteSections.size() && mine) {
      const auto theirs = directionOfSection(remoteSections.at(*index));
      const bool peerReceives = theirs == Direction::sendrecv || theirs == Direction::recvonly;
      const bool weSend = mine == Direction::sendrecv || mine == Direction::sendonly;
      const bool peerSends = theirs == Direction::sendrecv || theirs == Direction::sendonly;
      const bool weReceive = mine == Direction::sendrecv || mine == Direction::recvonly;
      const bool send = weSend && peerReceives;
      const bool recv = weReceive && peerSends;
      mine = send && recv ? Direction::sendrecv
             : send       ? Direction::sendonly
             : recv       ? Direction::recvonly
                          : Direction::inactive;
    }
    t->setCurrentDirection(mine);
  }
}

IceGatheringState PeerConnection::iceGatheringState() const {
  if (closed_) return IceGatheringState::complete;
  GstWebRTCICEGatheringState s;
  g_object_get(webrtc_, "ice-gathering-state", &s, nullptr);
  return s == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE    ? IceGatheringState::complete
         : s == GST_WEBRTC_ICE_GATHERING_STATE_GATHERING ? IceGatheringState::gathering
                                                         : IceGatheringState::new_;
}

QString PeerConnection::iceConnectionState() const {
  if (closed_) return QStringLiteral("closed");
  GstWebRTCICEConnectionState s;
  g_object_get(webrtc_, "ice-connection-state", &s, nullptr);
  static const char* const names[] = {"new", "checking", "connected", "completed", "failed", "disconnected", "closed"};
  return (int(s) >= 0 && int(s) < 7) ? QLatin1String(names[int(s)]) : QStringLiteral("new");
}

void PeerConnection::addGatheredCandidate(int mline, const QString& candidate) {
  QString line = candidate.startsWith(u"a=") ? candidate.mid(2) : candidate;
  if (!gathered_[mline].contains(line)) gathered_[mline] << line;
}

void PeerConnection::setConnectionState(PeerConnectionState s) {
  if (closed_ || s == state_) return;
  state_ = s;
  emit connectionStateChanged(s);
}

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

// ---- statistics ----

QCoro::Task<StatsReport> PeerConnection::getStats() {
  if (closed_) throw MediaError("the peer connection is closed");
  Promise<std::shared_ptr<StatsReport>> result;
  watch(result);
  emitWithReply("get-stats", nullptr, [result](const GstStructure* reply) mutable {
    if (!reply) {
      result.reject(std::make_exception_ptr(MediaError("no statistics")));
      return;
    }
    result.resolve(std::make_shared<StatsReport>(convertStats(reply)));
  });
  auto raw = co_await result;
  if (closed_) throw MediaError("the peer connection is closed");
  co_return synthesiseStats(*raw);
}

StatsReport PeerConnection::synthesiseStats(StatsReport report) const {
  // A report is stamped with the wall-clock time it was taken (epoch ms, as WebRTC stats are).
  const double now = double(platform::systemClock().now().toMSecsSinceEpoch());
  // Kinds: webrtcbin names the codec of each RTP entry; the codec's caps tell its media.
  QHash<QString, QString> codecKind;
  for (auto& e : report) {
    if (e.type != u"codec") continue;
    const QString mime = e.values.value(QStringLiteral("mimeType")).toString();
    if (mime.startsWith(u"audio/")) codecKind.insert(e.id, QStringLiteral("audio"));
    if (mime.startsWith(u"video/")) codecKind.insert(e.id, QStringLiteral("video"));
  }
  for (auto& e : report) {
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
    m.timestamp = now;
    m.values.insert(QStringLiteral("kind"), QStringLiteral("audio"));
    m.values.insert(QStringLiteral("trackIdentifier"), t->senderTrack()->id());
    m.values.insert(QStringLiteral("audioLevel"), t->senderTrack()->level());
    report << m;
  }
  // Video frames from the pad probes.
  qint64 framesSent = 0;
  bool sendsVideo = false;
  for (const auto& t : transceivers_) {
    if (t->kind() != MediaKind::video || !t->branch() || !t->senderTrack()) continue;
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
  QList<StatsEntry*> videoIn;
  for (auto& e : report)
    if (e.type == u"inbound-rtp" && e.values.value(QStringLiteral("kind")).toString() == u"video") videoIn << &e;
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
    if (int(ds) >= 0 && int(ds) < 5) dtls = QLatin1String(names[int(ds)]);
    break;
  }
  transport->values.insert(QStringLiteral("dtlsState"), dtls);
  std::optional<double> rtt;
  for (const auto& e : report)
    if (e.type == u"remote-inbound-rtp" && e.values.contains(QStringLiteral("roundTripTime")))
      rtt = e.values.value(QStringLiteral("roundTripTime")).toDouble();
  const QString ice = iceConnectionState();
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
    if (rtt) pair->values.insert(QStringLiteral("currentRoundTripTime"), *rtt);
    const QString pairId = pair->id;
    transport->values.insert(QStringLiteral("selectedCandidatePairId"), pairId);
  }
  return report;
}

// ---- DTMF ----

bool PeerConnection::insertDtmf(const QString& tones, int durationMs, int gapMs) {
  if (closed_) return false;
  bool hasSender = false;
  for (const auto& t : transceivers_)
    if (t->kind() == MediaKind::audio && t->branch() && t->senderTrack()) hasSender = true;
  if (!hasSender) return false;
  static const QString digits = QStringLiteral("0123456789*#ABCD");
  for (QChar c : tones) {
    if (c == u',') {
      dtmfQueue_ << DtmfStep{-1, 2000, 0};
      continue;
    }
    const int event = digits.indexOf(c.toUpper());
    if (event >= 0) dtmfQueue_ << DtmfStep{event, durationMs, gapMs};
  }
  if (!dtmfPlaying_) playDtmf();
  return true;
}

void PeerConnection::playDtmf() {
  GstElement* dtmf = nullptr;
  for (const auto& t : transceivers_)
    if (t->kind() == MediaKind::audio && t->branch() && t->senderTrack()) dtmf = t->branch()->dtmf;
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
    const int gap = dtmfQueue_.isEmpty() ? 0 : dtmfQueue_.takeFirst().gapMs;
    if (!dtmfQueue_.isEmpty() || gap > 0) dtmfTimer_.start(gap);
    return;
  }
  if (closed_ || dtmfQueue_.isEmpty()) return;
  const DtmfStep step = dtmfQueue_.first();
  if (step.event < 0) {
    dtmfQueue_.removeFirst();
    dtmfTimer_.start(step.durationMs);
    return;
  }
  dtmfPlaying_ = true;
  send(gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "number", G_TYPE_INT, step.event, "volume", G_TYPE_INT,
                         10, "start", G_TYPE_BOOLEAN, TRUE, nullptr));
  dtmfTimer_.start(step.durationMs);
}

// ---- closing ----

void PeerConnection::close() {
  if (closed_) return;
  closed_ = true;
  relay_->shut();
  static_cast<PcRelay&>(*relay_).releaseAll();
  dtmfTimer_.stop();
  dtmfQueue_.clear();
  for (auto& op : std::exchange(cancelPending_, {})) op.cancel();
  // Senders leave the shared capture first (a flushing webrtcbin would stop its thread), then
  // webrtcbin stops, which releases sender threads it holds until negotiation.
  for (const auto& t : transceivers_)
    if (t->branch()) t->branch()->unlinkInput();
  stopElement(webrtc_);
  for (const auto& t : transceivers_) t->detach();
  for (auto& c : receive_) {
    for (GstElement* e : c.elements) stopElement(e);
    if (c.mixerPad) engine_->releasePlaybackPad(c.mixerPad);
    for (GstElement* e : c.elements) gst_bin_remove(GST_BIN(engine_->pipeline()), e);
    if (c.frames) c.frames->detach();
  }
  receive_.clear();
  gst_bin_remove(GST_BIN(engine_->pipeline()), webrtc_);
  webrtc_ = nullptr;
  state_ = PeerConnectionState::closed;
}

}  // namespace tarn::platform::media
