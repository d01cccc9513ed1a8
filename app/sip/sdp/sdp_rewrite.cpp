#include "app/sip/sdp/sdp_rewrite.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>

namespace tarn::sip {

namespace {

// The line model of the line-based rewrites: keeps the line-end style and the final line end.
struct SdpLines {
  QStringList lines;
  QString eol;
  bool finalEol = false;

  static SdpLines parse(const QString& text) {
    static const QRegularExpression split(QStringLiteral("\r?\n"));
    SdpLines out;
    out.eol = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    out.lines = text.split(split);
    if (!out.lines.isEmpty() && out.lines.last().isEmpty()) {
      out.lines.removeLast();
      out.finalEol = true;
    }
    return out;
  }
  QString join() const { return lines.join(eol) + (finalEol ? eol : QString()); }
};

const QRegularExpression& rtpmapName() {
  static const QRegularExpression r(QStringLiteral("^a=rtpmap:(\\d+) ([^/\\s]+)"));
  return r;
}
const QRegularExpression& rtpmapEncoding() {
  static const QRegularExpression r(QStringLiteral("^a=rtpmap:(\\d+) ([^\\s]+)"));
  return r;
}
const QRegularExpression& fmtpApt() {
  static const QRegularExpression r(QStringLiteral("^a=fmtp:(\\d+) .*\\bapt=(\\d+)"));
  return r;
}
const QRegularExpression& payloadAttribute() {
  static const QRegularExpression r(QStringLiteral("^a=(rtpmap|fmtp|rtcp-fb):(\\d+)[ \\s]"));
  return r;
}
const QRegularExpression& rejectedMLine() {
  static const QRegularExpression r(QStringLiteral("^m=\\S+ 0 "));
  return r;
}
const QRegularExpression& mediaLinePattern() {
  static const QRegularExpression r(QStringLiteral("^m=(\\w+)\\s+(\\d+)"));
  return r;
}

// Tokens 0-2 of an m-line and its payload list.
struct MLine {
  QStringList head;
  QStringList payloads;
  bool valid = false;

  static MLine parse(const QString& line) {
    MLine m;
    const QStringList tokens = line.split(u' ');
    if (tokens.size() < 3) return m;
    m.head = tokens.mid(0, 3);
    m.payloads = tokens.mid(3);
    m.valid = true;
    return m;
  }
  QString join() const { return (head + payloads).join(u' '); }
};

QString rebuildWithout(const QString& mline, const QSet<QString>& drop) {
  MLine m = MLine::parse(mline);
  if (!m.valid) return mline;
  m.payloads.removeIf([&](const QString& p) { return drop.contains(p); });
  return m.join();
}

bool isDroppedAttribute(const QString& line, const QSet<QString>& drop) {
  const QRegularExpressionMatch match = payloadAttribute().match(line);
  return match.hasMatch() && drop.contains(match.captured(2));
}

template <typename Rank>
void stableSortPayloads(QString& line, Rank rank) {
  MLine m = MLine::parse(line);
  if (!m.valid) return;
  std::stable_sort(m.payloads.begin(), m.payloads.end(),
                   [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
  line = m.join();
}

QStringList trimmedLines(const QString& sdp) {
  QStringList lines = sdp.split(u'\n');
  for (QString& l : lines) l = l.trimmed();
  return lines;
}

// Per-section facts shared by the inspections.
struct Section {
  QString kind;
  int port = 0;
  QString direction = QStringLiteral("sendrecv");
  std::optional<QString> mid;
  bool slides = false;
  bool open = false;

  bool sendingVideo() const {
    return kind == u"video" && port != 0 && (direction == u"sendrecv" || direction == u"sendonly");
  }
};

// Walks trimmed lines section by section; `onEnd` sees each finished section, `onLine` every
// line inside one.
template <typename OnEnd, typename OnLine>
void walkSections(const QString& sdp, OnEnd onEnd, OnLine onLine) {
  Section current;
  for (const QString& line : trimmedLines(sdp)) {
    const QRegularExpressionMatch m = mediaLinePattern().match(line);
    if (m.hasMatch()) {
      if (current.open) onEnd(current);
      current = Section{};
      current.open = true;
      current.kind = m.captured(1);
      bool ok = false;
      current.port = m.captured(2).toInt(&ok);
      if (!ok) current.port = 0;
      continue;
    }
    if (!current.open) continue;
    if (line == u"a=sendrecv" || line == u"a=sendonly" || line == u"a=recvonly" || line == u"a=inactive")
      current.direction = line.mid(2);
    else if (line.startsWith(QStringLiteral("a=mid:")))
      current.mid = line.mid(6);
    else if (line == u"a=content:slides")
      current.slides = true;
    onLine(current, line);
  }
  if (current.open) onEnd(current);
}

}  // namespace

SessionDescription mungeLocalDescription(const SessionDescription& description, bool screenSharing) {
  return {markSlides(preferVideoCodecs(preferAudioCodecs(description.sdp)), screenSharing), description.type};
}

QString preferAudioCodecs(const QString& sdp) {
  if (sdp.isEmpty()) return sdp;
  SdpLines model = SdpLines::parse(sdp);
  QHash<QString, QString> names{{QStringLiteral("0"), QStringLiteral("pcmu")},
                                {QStringLiteral("8"), QStringLiteral("pcma")},
                                {QStringLiteral("9"), QStringLiteral("g722")}};
  static const QRegularExpression fmtpLine(QStringLiteral("^a=fmtp:(\\d+) ?(.*)$"));
  QSet<QString> withFmtp;
  for (const QString& line : model.lines) {
    const QRegularExpressionMatch m = rtpmapName().match(line);
    if (m.hasMatch()) names.insert(m.captured(1), m.captured(2).toLower());
    const QRegularExpressionMatch f = fmtpLine.match(line);
    if (f.hasMatch()) withFmtp.insert(f.captured(1));
  }
  auto rank = [&](const QString& p) {
    const QString name = names.value(p);
    if (name == u"opus") return 0;
    if (name == u"g722") return 1;
    if (name == u"pcmu") return 2;
    if (name == u"pcma") return 3;
    return 4;
  };
  QSet<QString> opus;
  for (QString& line : model.lines) {
    if (!line.startsWith(QStringLiteral("m=audio "))) continue;
    const MLine m = MLine::parse(line);
    for (const QString& p : m.payloads)
      if (names.value(p) == u"opus") opus.insert(p);
    stableSortPayloads(line, rank);
  }
  static const QRegularExpression opusRtpmap(QStringLiteral("^a=rtpmap:(\\d+) opus/"),
                                             QRegularExpression::CaseInsensitiveOption);
  QStringList out;
  out.reserve(model.lines.size() + 2);
  for (const QString& line : model.lines) {
    const QRegularExpressionMatch f = fmtpLine.match(line);
    if (f.hasMatch() && opus.contains(f.captured(1))) {
      out << QStringLiteral("a=fmtp:") + f.captured(1) + u' ' + opusParameters(f.captured(2));
      continue;
    }
    out << line;
    const QRegularExpressionMatch r = opusRtpmap.match(line);
    if (r.hasMatch() && !withFmtp.contains(r.captured(1)))
      out << QStringLiteral("a=fmtp:") + r.captured(1) + u' ' + opusParameters(QString());
  }
  model.lines = out;
  return model.join();
}

QString opusParameters(const QString& parameters) {
  QList<QPair<QString, QString>> entries;
  auto set = [&](const QString& key, const QString& value) {
    for (auto& e : entries) {
      if (e.first == key) {
        e.second = value;
        return;
      }
    }
    entries.append({key, value});
  };
  for (const QString& raw : parameters.split(u';')) {
    const QString piece = raw.trimmed();
    if (piece.isEmpty()) continue;
    const qsizetype eq = piece.indexOf(u'=');
    if (eq < 0)
      set(piece, QString());
    else
      set(piece.left(eq), piece.mid(eq + 1));
  }
  set(QStringLiteral("minptime"), QStringLiteral("10"));
  set(QStringLiteral("useinbandfec"), QStringLiteral("1"));
  set(QStringLiteral("stereo"), QStringLiteral("0"));
  set(QStringLiteral("sprop-stereo"), QStringLiteral("0"));
  set(QStringLiteral("usedtx"), QStringLiteral("1"));
  set(QStringLiteral("maxaveragebitrate"), QStringLiteral("32000"));
  QStringList out;
  for (const auto& [key, value] : entries) out << (value.isEmpty() ? key : key + u'=' + value);
  return out.join(u';');
}

QString preferVideoCodecs(const QString& sdp) {
  if (sdp.isEmpty()) return sdp;
  SdpLines model = SdpLines::parse(sdp);
  QHash<QString, QString> names;
  QHash<QString, QString> apt;
  for (const QString& line : model.lines) {
    const QRegularExpressionMatch m = rtpmapName().match(line);
    if (m.hasMatch()) names.insert(m.captured(1), m.captured(2).toLower());
    const QRegularExpressionMatch a = fmtpApt().match(line);
    if (a.hasMatch()) apt.insert(a.captured(1), a.captured(2));
  }
  auto rank = [&](const QString& p) {
    QString name = names.value(p);
    if (name == u"rtx" && apt.contains(p)) name = names.value(apt.value(p));
    if (name == u"vp8") return 0;
    if (name == u"h264") return 1;
    return 2;
  };
  for (QString& line : model.lines)
    if (line.startsWith(QStringLiteral("m=video "))) stableSortPayloads(line, rank);
  return model.join();
}

QString markSlides(const QString& sdp, bool screenSharing) {
  QStringList lines = sdp.split(u'\n');
  for (QString& l : lines)
    if (l.endsWith(u'\r')) l.chop(1);
  QStringList out;
  bool inVideo = false;
  auto close = [&] {
    if (!inVideo || !screenSharing) return;
    qsizetype at = out.size();
    while (at > 0 && out[at - 1].isEmpty()) --at;
    out.insert(at, QStringLiteral("a=content:slides"));
  };
  for (const QString& line : lines) {
    const QString trimmed = line.trimmed();
    const QRegularExpressionMatch m = mediaLinePattern().match(trimmed);
    if (m.hasMatch()) {
      close();
      inVideo = m.captured(1) == u"video";
    } else if (inVideo && trimmed == u"a=content:slides") {
      continue;
    }
    out << line;
  }
  close();
  return out.join(QStringLiteral("\r\n"));
}

QString sanitizeRemoteDescription(const QString& sdp) { return dropBundleCollisions(dropOrphanRtx(sdp)); }

QString dropOrphanRtx(const QString& sdp) {
  SdpLines model = SdpLines::parse(sdp);
  QList<QStringList> blocks;
  for (const QString& line : model.lines) {
    if (blocks.isEmpty() || line.startsWith(QStringLiteral("m="))) blocks.append(QStringList());
    blocks.last() << line;
  }
  bool changed = false;
  for (QStringList& block : blocks) {
    if (!block.first().startsWith(QStringLiteral("m="))) continue;
    QHash<QString, QString> names;
    QHash<QString, QString> apt;
    for (const QString& line : block) {
      const QRegularExpressionMatch m = rtpmapName().match(line);
      if (m.hasMatch()) names.insert(m.captured(1), m.captured(2).toLower());
      const QRegularExpressionMatch a = fmtpApt().match(line);
      if (a.hasMatch()) apt.insert(a.captured(1), a.captured(2));
    }
    const QStringList tokens = block.first().split(u' ');
    const QStringList payloads = tokens.size() >= 4 ? tokens.mid(3) : QStringList();
    QSet<QString> drop;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
      if (it.value() != u"rtx") continue;
      const QString p = it.key();
      const bool anchored = apt.contains(p) && payloads.contains(apt.value(p)) && names.contains(apt.value(p));
      if (!anchored) drop.insert(p);
    }
    if (drop.isEmpty()) continue;
    changed = true;
    QStringList kept{rebuildWithout(block.first(), drop)};
    for (qsizetype i = 1; i < block.size(); ++i)
      if (!isDroppedAttribute(block[i], drop)) kept << block[i];
    block = kept;
  }
  if (!changed) return sdp;
  model.lines.clear();
  for (const QStringList& block : blocks) model.lines += block;
  return model.join();
}

QString dropBundleCollisions(const QString& sdp) {
  SdpLines model = SdpLines::parse(sdp);
  const auto bundleLine = std::find_if(model.lines.cbegin(), model.lines.cend(),
                                       [](const QString& l) { return l.startsWith(QStringLiteral("a=group:BUNDLE")); });
  if (bundleLine == model.lines.cend()) return sdp;
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  const QStringList bundleList = bundleLine->mid(14).trimmed().split(ws, Qt::SkipEmptyParts);
  const QSet<QString> bundle(bundleList.cbegin(), bundleList.cend());

  struct MediaSection {
    qsizetype start = 0;
    qsizetype end = 0;  // one past the last line
    QHash<QString, QString> encodings;
    QString mid;
    bool bundled = false;
    QSet<QString> drop;
  };
  QList<MediaSection> sections;
  for (qsizetype i = 0; i < model.lines.size(); ++i) {
    if (model.lines[i].startsWith(QStringLiteral("m="))) {
      if (!sections.isEmpty()) sections.last().end = i;
      sections.append(MediaSection{i, model.lines.size(), {}, {}, false, {}});
    }
  }
  for (MediaSection& s : sections) {
    for (qsizetype i = s.start; i < s.end; ++i) {
      const QString& line = model.lines[i];
      const QRegularExpressionMatch m = rtpmapEncoding().match(line);
      if (m.hasMatch()) s.encodings.insert(m.captured(1), m.captured(2).toLower());
      if (line.startsWith(QStringLiteral("a=mid:"))) s.mid = line.mid(6).trimmed();
    }
    s.bundled = bundle.contains(s.mid) && !rejectedMLine().match(model.lines[s.start]).hasMatch();
  }
  static const QSet<QString> auxiliary{QStringLiteral("cn"),         QStringLiteral("telephone-event"),
                                       QStringLiteral("red"),        QStringLiteral("ulpfec"),
                                       QStringLiteral("flexfec-03"), QStringLiteral("rtx")};
  bool any = false;
  for (qsizetype a = 0; a < sections.size(); ++a) {
    if (!sections[a].bundled) continue;
    for (auto it = sections[a].encodings.cbegin(); it != sections[a].encodings.cend(); ++it) {
      const QString codec = it.value().section(u'/', 0, 0);
      if (!auxiliary.contains(codec)) continue;
      for (qsizetype b = 0; b < sections.size(); ++b) {
        if (b == a || !sections[b].bundled) continue;
        const auto other = sections[b].encodings.constFind(it.key());
        if (other != sections[b].encodings.cend() && other.value() != it.value()) {
          sections[a].drop.insert(it.key());
          any = true;
        }
      }
    }
  }
  if (!any) return sdp;
  QStringList out = model.lines.mid(0, sections.isEmpty() ? model.lines.size() : sections.first().start);
  for (const MediaSection& s : sections) {
    if (s.drop.isEmpty()) {
      out += model.lines.mid(s.start, s.end - s.start);
      continue;
    }
    out << rebuildWithout(model.lines[s.start], s.drop);
    for (qsizetype i = s.start + 1; i < s.end; ++i)
      if (!isDroppedAttribute(model.lines[i], s.drop)) out << model.lines[i];
  }
  model.lines = out;
  return model.join();
}

bool isSectionReady(const QString& section) {
  static const QRegularExpression readyLine(QStringLiteral("^a=(bundle-only|candidate:)"),
                                            QRegularExpression::MultilineOption);
  return rejectedMLine().match(section).hasMatch() || readyLine.match(section).hasMatch();
}

bool hasSlidesVideo(const std::optional<QString>& sdp) {
  if (!sdp || sdp->isEmpty()) return false;
  bool found = false;
  walkSections(
      *sdp, [](const Section&) {},
      [&](const Section& s, const QString& line) {
        found = found || (s.kind == u"video" && line == u"a=content:slides");
      });
  return found;
}

bool sendsVideo(const std::optional<QString>& sdp) {
  if (!sdp || sdp->isEmpty()) return false;
  bool sends = false;
  walkSections(
      *sdp, [&](const Section& s) { sends = sends || s.sendingVideo(); }, [](const Section&, const QString&) {});
  return sends;
}

QString withoutVideoSections(const QString& sdp) {
  QString out;
  bool keep = true;
  for (const QString& line : trimmedLines(sdp)) {
    if (line.startsWith(QStringLiteral("m="))) keep = !line.startsWith(QStringLiteral("m=video"));
    if (keep) out += line + u'\n';
  }
  return out;
}

bool isHeldByRemote(const QString& sdp) {
  static const QRegularExpression held(QStringLiteral("^a=(sendonly|inactive)\\s*$"),
                                       QRegularExpression::MultilineOption);
  return held.match(withoutVideoSections(sdp)).hasMatch();
}

bool offersUsableAudio(const QString& sdp) {
  static const QRegularExpression known(QStringLiteral("^a=rtpmap:(\\d+) (opus/48000|pcmu/8000)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  bool live = false, usable = false;
  QStringList payloads;  // of the live audio section being read
  const auto finish = [&] {
    if (!payloads.isEmpty() && payloads.contains(QStringLiteral("0"))) usable = true;
    payloads.clear();
  };
  for (const QString& line : trimmedLines(sdp)) {
    if (line.startsWith(QStringLiteral("m="))) {
      finish();
      const MLine m = MLine::parse(line);
      if (m.valid && m.head[0] == u"m=audio" && m.head[1] != u"0" && !m.payloads.isEmpty()) {
        live = true;
        payloads = m.payloads;
      }
      continue;
    }
    if (payloads.isEmpty()) continue;
    const QRegularExpressionMatch match = known.match(line);
    if (match.hasMatch() && payloads.contains(match.captured(1))) usable = true;
  }
  finish();
  return !live || usable;
}

QSet<QString> activeVideoMids(const QString& sdp) {
  QSet<QString> mids;
  if (sdp.isEmpty()) return mids;
  walkSections(
      sdp,
      [&](const Section& s) {
        if (s.mid && s.sendingVideo()) mids.insert(*s.mid);
      },
      [](const Section&, const QString&) {});
  return mids;
}

QSet<QString> slidesVideoMids(const QString& sdp) {
  QSet<QString> mids;
  if (sdp.isEmpty()) return mids;
  walkSections(
      sdp,
      [&](const Section& s) {
        if (s.kind == u"video" && s.mid && s.slides) mids.insert(*s.mid);
      },
      [](const Section&, const QString&) {});
  return mids;
}

QMap<QString, QString> videoParticipants(const QString& sdp) {
  QMap<QString, QString> participants;
  if (sdp.isEmpty()) return participants;
  walkSections(
      sdp, [](const Section&) {},
      [&](const Section& s, const QString& line) {
        if (s.kind == u"video" && s.mid && line.startsWith(QStringLiteral("a=x-velk-participant:")))
          participants.insert(*s.mid, line.mid(21));
      });
  return participants;
}

}  // namespace tarn::sip
