#include "app/platform/media/sdp_edits.h"

#include <QtCore/QRegularExpression>

namespace tarn::platform::media {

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

std::optional<int> eventPayload(const QString& sdp, int clockRate) {
  const QRegularExpression re(QStringLiteral("^a=rtpmap:(\\d+) telephone-event/%1\\s*$").arg(clockRate),
                              QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(sdp);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

QString withTelephoneEvent(const QString& sdp, std::optional<int> opusEventPt, std::optional<int> pcmuEventPt) {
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

std::optional<int> opusPayload(const QString& section) {
  static const QRegularExpression re(QStringLiteral("^a=rtpmap:(\\d+) opus/48000"),
                                     QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(section);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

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

bool offersPcmu(const QString& section) {
  const QStringList mline = section.section(u'\n', 0, 0).trimmed().split(u' ', Qt::SkipEmptyParts);
  if (mline.mid(3).contains(QStringLiteral("0"))) return true;
  static const QRegularExpression re(QStringLiteral("^a=rtpmap:\\d+ PCMU/8000"),
                                     QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  return re.match(section).hasMatch();
}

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

QString withFilledRejectedSections(const QString& sdp, const QString& donor) {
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

}  // namespace tarn::platform::media
