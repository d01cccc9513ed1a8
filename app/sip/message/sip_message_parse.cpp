// A SIP message read from a frame: the head cut into fields and checked, the body kept as sent.
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_parts.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>

#include <algorithm>
#include <cstring>

namespace tarn::sip {

using namespace detail;

namespace {

// The UTF-8 frame's scan beside the UTF-16 one.
using detail::nextLineFeed;

qsizetype nextLineFeed(const char* p, qsizetype from, qsizetype n) {
  const void* hit = from < n ? std::memchr(p + from, '\n', size_t(n - from)) : nullptr;
  return hit ? static_cast<const char*>(hit) - p : n;
}

// Where the head ends: the first CRLF CRLF, else the first LF LF; -1 when there is neither.
// sepLen is the separator's length; lineFeeds gets the line feeds seen up to it.
template <typename Ch>
qsizetype findHeadEnd(const Ch* t, qsizetype size, qsizetype& sepLen, QVarLengthArray<qsizetype, 64>& lineFeeds) {
  qsizetype firstLfLf = -1;
  sepLen = 4;
  for (qsizetype p = nextLineFeed(t, 0, size); p < size; p = nextLineFeed(t, p + 1, size)) {
    lineFeeds.append(p);
    if (firstLfLf < 0 && p + 1 < size && t[p + 1] == '\n') firstLfLf = p;
    if (p >= 1 && t[p - 1] == '\r' && p + 2 < size && t[p + 1] == '\r' && t[p + 2] == '\n') return p - 1;
  }
  sepLen = 2;
  return firstLfLf;
}

}  // namespace

SipMessageParser::Defect SipMessageParser::parseHead(SipMessage& msg, QStringView head,
                                                     const QVarLengthArray<qsizetype, 64>& lineFeeds,
                                                     QString* decoded) {
  // NULs and CRs other than those ending lines, counted before the text changes below.
  qsizetype crs = 0;
  const bool nul = hasNulCountingCrs(head, crs);
  // One copy of the header text that every field points into (the decoded head itself when
  // given); names are lower-cased and folded lines joined in place (a joined line is never
  // longer than its source).
  msg.text_ = decoded ? std::move(*decoded) : head.toString();
  char16_t* buf = reinterpret_cast<char16_t*>(msg.text_.data());
  const qsizetype headSize = msg.text_.size();

  QVarLengthArray<std::pair<qsizetype, qsizetype>, 64> lines;  // start and length in buf
  qsizetype lineEndCrs = 0;
  qsizetype nextFeed = 0;
  for (qsizetype pos = 0; pos <= headSize;) {
    // Line feeds of the head are all in lineFeeds (those after it, too, when the separator is LF LF).
    const qsizetype nl = nextFeed < lineFeeds.size() ? std::min(lineFeeds[nextFeed++], headSize) : headSize;
    qsizetype end = nl;
    if (end > pos && buf[end - 1] == u'\r') {
      --end;
      ++lineEndCrs;
    }
    const qsizetype begin = pos;
    pos = nl + 1;
    if (end == begin) continue;
    if ((buf[begin] == u' ' || buf[begin] == u'\t') && !lines.empty()) {
      // A continuation: one space, then the line without its surrounding spacing. The place
      // written to starts at the previous line's end, before this line's first character.
      auto& prev = lines.back();
      const QStringView more = trimmedView(QStringView(buf + begin, end - begin));
      const qsizetype at = prev.first + prev.second;
      buf[at] = u' ';
      if (!more.isEmpty()) std::memmove(buf + at + 1, more.utf16(), size_t(more.size()) * sizeof(char16_t));
      prev.second += 1 + more.size();
      continue;
    }
    lines.append({begin, end - begin});
  }
  if (lines.empty()) throw SipFormatError("empty SIP message");
  Defect defect;
  const bool unsafeChars = nul || crs != lineEndCrs;

  msg.fields_.reserve(size_t(lines.size()) + 8);
  const QStringView start(buf + lines.front().first, lines.front().second);
  if (start.startsWith(u"SIP/2.0") && start.size() > 7 && isWs(start[7])) {
    qsizetype i = 7;
    while (i < start.size() && isWs(start[i])) ++i;
    if (i + 3 > start.size()) throw SipFormatError("bad start line");
    for (int d = 0; d < 3; ++d)
      if (!start[i + d].isDigit() || start[i + d].unicode() > '9') throw SipFormatError("bad start line");
    // Exactly three digits: "SIP/2.0 4294967301" is no status 429; and no "0xx", which would
    // read as a request's status 0.
    if (i + 3 < start.size() && !isWs(start[i + 3])) throw SipFormatError("bad start line");
    if (start[i] == u'0') throw SipFormatError("bad start line");
    msg.statusCode_ =
        (start[i].unicode() - '0') * 100 + (start[i + 1].unicode() - '0') * 10 + (start[i + 2].unicode() - '0');
    i += 3;
    while (i < start.size() && isWs(start[i])) ++i;
    msg.reason_ = start.sliced(i).toString();
  } else {
    qsizetype i = 0;
    while (i < start.size() && isTokenChar(start[i].unicode())) ++i;
    const qsizetype methodEnd = i;
    if (methodEnd == 0 || i >= start.size() || !isWs(start[i])) throw SipFormatError("bad start line");
    // From here on it is a request: a fault is answered once the headers are read. Runs of
    // spaces between the parts are taken (RFC 4475 lets a lenient reader ignore them); spaces
    // after the version or inside the URI are not.
    msg.method_ = sharedOrCopy(start.left(methodEnd));
    while (i < start.size() && isWs(start[i])) ++i;
    const qsizetype uriStart = i;
    while (i < start.size() && !isWs(start[i])) ++i;
    msg.requestUri_ = start.sliced(uriStart, i - uriStart).toString();
    while (i < start.size() && isWs(start[i])) ++i;
    const QStringView version = start.sliced(i);
    if (msg.requestUri_.isEmpty() || version.isEmpty())
      defect = {"bad start line"};
    else if (version != u"SIP/2.0")
      defect = isSipVersion(version) ? Defect{"unsupported SIP version", 505} : Defect{"bad start line"};
    else if (!hasScheme(msg.requestUri_))
      defect = {"bad request-uri"};  // such as one in "<>"
  }

  const Defect startLineDefect = defect;

  // Fields are kept in wire order while parsing, each with the index of the first field of its
  // name; the values of a name are brought together at the end only when a name came back after
  // others. Finding a name's first field takes constant time, so that many names cost linear time.
  std::vector<SipMessage::Field>& fields = msg.fields_;
  QVarLengthArray<int, 64> groupOf;
  std::array<int, 64> knownFirst;
  Q_ASSERT(knownNames().size() <= knownFirst.size());
  knownFirst.fill(-1);
  QVarLengthArray<int, 16> unknownFirst;  // searched one by one while few
  QHash<QStringView, int> unknownByName;  // then by hash
  bool regroup = false;
  auto push = [&](QStringView name, QStringView value, int known) {
    const int index = int(fields.size());
    int group = index;
    if (known >= 0) {
      if (knownFirst[known] >= 0)
        group = knownFirst[known];
      else
        knownFirst[known] = index;
    } else if (!unknownByName.isEmpty()) {
      if (const auto it = unknownByName.constFind(name); it != unknownByName.cend()) group = *it;
    } else {
      for (int i : unknownFirst)
        if (fields[size_t(i)].name == name) {
          group = i;
          break;
        }
    }
    fields.push_back(SipMessage::Field{name, value, known});
    if (group != index) {
      regroup |= groupOf.back() != group;
    } else if (known < 0) {
      if (!unknownByName.isEmpty()) {
        unknownByName.insert(name, index);
      } else if (unknownFirst.size() < 16) {
        unknownFirst.append(index);
      } else {
        for (int i : unknownFirst) unknownByName.insert(fields[size_t(i)].name, i);
        unknownByName.insert(name, index);
      }
    }
    groupOf.append(group);
  };

  unsigned seen = 0;
  int lengthCount = 0;
  QStringView contentLength;
  for (qsizetype n = 1; n < lines.size(); ++n) {
    char16_t* const line = buf + lines[n].first;
    const qsizetype lineSize = lines[n].second;
    const qsizetype colon = nextChar(line, 0, lineSize, u':');
    if (colon == lineSize || colon == 0) continue;
    const QStringView rawName = trimmedView(QStringView(line, colon));
    if (rawName.isEmpty()) continue;  // only spacing before the colon: no name to keep
    QStringView name;
    int known = -1;
    // Lower-cased in place while checked for ASCII (another name is lower-cased as a copy).
    char16_t* const n0 = buf + (rawName.utf16() - buf);
    char16_t units = 0;
    for (qsizetype i = 0; i < rawName.size(); ++i) {
      units |= n0[i];
      n0[i] = lowerAscii(n0[i]);
    }
    if (units < 0x80) {
      const QStringView lower(n0, rawName.size());
      const char16_t c = lower[0].unicode();
      if (lower.size() == 1 && c >= 'a' && c <= 'z' && kCompactKnown[c - 'a'] >= 0)
        known = kCompactKnown[c - 'a'];
      else
        known = knownIndex(lower);
      name = known >= 0 ? QStringView(knownNames()[known].lower) : lower;
    } else {
      name = msg.keep(rawName.toString().toLower());
    }
    const unsigned flags = flagsOf(known);
    const QStringView value = trimmedView(QStringView(line + colon + 1, lineSize - colon - 1));
    if (flags & kList) {
      bool emptyPiece = false;
      forEachListPiece(
          value,
          [&](QStringView piece) {
            push(name, piece, known);
            if (flags & kVia) {
              if (!(seen & kVia)) msg.viaBranch_ = paramView(piece, u"branch", false);
              if (!defect && badVia(piece)) defect = {"bad via"};
            }
            seen |= flags;
          },
          (flags & kVia) ? &emptyPiece : nullptr);
      if (emptyPiece && !defect) defect = {"bad via"};
      continue;
    }
    if (flags & kContentLength) {
      ++lengthCount;
      contentLength = value;
    }
    push(name, value, known);
    if (flags & kTyped) {
      const bool first = !(seen & flags);
      switch (flags & kTyped) {
        case kCallId:
          if (first) msg.callId_ = value;
          break;
        case kCSeq:
          if (first) {
            msg.cseqNumber_ = cseqNumberOf(value);
            msg.cseqMethod_ = cseqMethodOf(value);
            if (!defect && badCSeq(value)) defect = {"bad cseq"};
          }
          break;
        case kFrom:
          if (first) {
            msg.from_ = parseNameAddr(value);
            if (!defect && badNameAddr(value)) defect = {"bad from"};
          }
          break;
        case kTo:
          if (first) {
            msg.to_ = parseNameAddr(value);
            if (!defect && badNameAddr(value)) defect = {"bad to"};
          }
          break;
        case kContact:
          if (addBindings(msg.contacts_, value, !defect)) defect = {"bad contact"};
          break;
        default:
          break;
      }
    }
    seen |= flags;
  }

  if (regroup) {
    // Stable: the values of one name keep their order, the names the order of their first value.
    std::vector<int> order(fields.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return groupOf[a] < groupOf[b]; });
    std::vector<SipMessage::Field> sorted;
    sorted.reserve(fields.size());
    for (int i : order) sorted.push_back(fields[size_t(i)]);
    fields = std::move(sorted);
  }

  if ((seen & kRequired) != kRequired) {
    // Nothing to answer with; a broken start line is the clearer error.
    if (startLineDefect) throw SipFormatError(startLineDefect.what);
    for (const auto& [flag, missing] :
         {std::pair{kTo, "missing to"}, std::pair{kFrom, "missing from"}, std::pair{kCSeq, "missing cseq"},
          std::pair{kCallId, "missing call-id"}, std::pair{kVia, "missing via"}})
      if (!(seen & flag)) throw SipFormatError(missing);
  }

  if (!defect && msg.isRequest() && msg.cseqMethod_ != *msg.method_) defect = {"cseq method mismatch"};
  if (!defect && unsafeChars) {
    // What the serialiser would refuse is refused here, so that whatever parses can be sent again.
    bool unsafe = msg.isRequest() && hasUnsafe(start);
    for (const auto& f : fields) unsafe = unsafe || unsafeValue(f.value) || hasUnsafe(f.name);
    if (unsafe) defect = {"unsafe character"};
  }

  // One length the body can be cut by: not negative, not twice.
  const std::optional<qint64> n = lengthCount == 1 ? parseDecimal(trimmedView(contentLength)) : std::nullopt;
  if (!defect && lengthCount > 0 && (!n || *n < 0)) defect = {"bad content-length"};
  msg.contentLength_ = n;
  return defect;
}

void SipMessageParser::refuse(SipMessage&& msg, Defect defect) {
  if (!msg.isRequest()) throw SipFormatError(defect.what);
  throw SipFormatError(defect.what, defect.status, std::make_shared<const SipMessage>(std::move(msg)));
}

SipMessage parseSipMessage(QStringView text) { return SipMessageParser::parseText(text, nullptr); }

SipMessage parseSipMessage(const QString& frame) { return SipMessageParser::parseText(frame, &frame); }

SipMessage SipMessageParser::parseText(QStringView text, const QString* frame) {
  if (text.size() > kMaxSipMessageLength) throw SipFormatError("SIP message too large");
  qsizetype sepLen = 0;
  QVarLengthArray<qsizetype, 64> lineFeeds;  // reused to cut the lines
  const qsizetype sep = findHeadEnd(text.utf16(), text.size(), sepLen, lineFeeds);
  const QStringView head = sep < 0 ? text : text.left(sep);
  if (head.isEmpty()) throw SipFormatError("empty SIP message");
  SipMessage msg;
  Defect defect = SipMessageParser::parseHead(msg, head, lineFeeds);
  qsizetype received = 0;  // body bytes in the frame
  if (sep >= 0 && sep + sepLen < text.size()) {
    // Content-Length counts the bytes the text goes out as. Usually ASCII: then one unit is one
    // byte, the text is kept as it is (the frame's, or copied and checked in one pass) and the
    // bytes made on use.
    const QStringView bodyText = text.sliced(sep + sepLen);
    const std::optional<qint64> n = msg.contentLength_;
    const auto asBytes = [&] {
      msg.bodyData_ = bodyText.toUtf8();
      received = msg.bodyData_.size();
      if (n && *n < msg.bodyData_.size()) msg.bodyData_.truncate(qsizetype(*n));
      msg.bodySize_ = msg.bodyData_.size();
    };
    if (frame) {
      if (isAscii(bodyText)) {
        // The frame's own text: shared, nothing copied until the body is read.
        received = bodyText.size();
        msg.bodyFrame_ = *frame;
        msg.bodyFrom_ = sep + sepLen;
        msg.bodySize_ = n && *n < received ? qsizetype(*n) : received;
        msg.bodyBytesPending_ = true;
      } else {
        asBytes();
      }
    } else if (QString copy(bodyText.size(), Qt::Uninitialized);
               copyAscii(reinterpret_cast<char16_t*>(copy.data()), bodyText)) {
      received = copy.size();
      if (n && *n < copy.size()) copy.truncate(qsizetype(*n));
      msg.bodySize_ = copy.size();
      msg.bodyText_ = std::move(copy);
      msg.bodyBytesPending_ = true;
    } else {
      asBytes();
    }
  }
  // One message per frame: a body shorter than its Content-Length is a broken message, not
  // one to wait for (RFC 3261 18.3 for message transports).
  if (!defect && msg.contentLength_ && *msg.contentLength_ > received) defect = {"bad content-length"};
  if (defect) SipMessageParser::refuse(std::move(msg), defect);
  return msg;
}

SipMessage parseSipMessage(const QByteArray& frame) {
  // The limit is on the decoded text; only a frame longer in bytes can exceed it.
  if (frame.size() > kMaxSipMessageLength &&
      (frame.size() > 4 * kMaxSipMessageLength || QString::fromUtf8(frame).size() > kMaxSipMessageLength))
    throw SipFormatError("SIP message too large");
  qsizetype sepLen = 0;
  QVarLengthArray<qsizetype, 64> byteLineFeeds;
  const qsizetype sep = findHeadEnd(frame.constData(), frame.size(), sepLen, byteLineFeeds);
  QString head = QString::fromUtf8(sep < 0 ? QByteArrayView(frame) : QByteArrayView(frame).first(sep));
  if (head.isEmpty()) throw SipFormatError("empty SIP message");
  QVarLengthArray<qsizetype, 64> lineFeeds;
  if (head.size() == sep) {
    // Every byte decoded to one unit (ASCII, or invalid bytes each replaced): the same positions.
    lineFeeds = byteLineFeeds;
  } else {
    const char16_t* h = QStringView(head).utf16();
    for (qsizetype p = nextLineFeed(h, 0, head.size()); p < head.size(); p = nextLineFeed(h, p + 1, head.size()))
      lineFeeds.append(p);
  }
  SipMessage msg;
  SipMessageParser::Defect defect = SipMessageParser::parseHead(msg, head, lineFeeds, &head);
  const qsizetype received = sep >= 0 ? std::max<qsizetype>(frame.size() - sep - sepLen, 0) : 0;
  if (!defect && msg.contentLength_ && *msg.contentLength_ > received) defect = {"bad content-length"};
  if (defect) SipMessageParser::refuse(std::move(msg), defect);
  if (sep >= 0 && sep + sepLen < frame.size()) {
    qsizetype size = frame.size() - sep - sepLen;
    if (msg.contentLength_ && *msg.contentLength_ < size) size = qsizetype(*msg.contentLength_);
    if (size > 0) {
      msg.bodyData_ = frame;  // shared, not copied
      msg.bodyFrom_ = sep + sepLen;
      msg.bodySize_ = size;
    }
  }
  return msg;
}

}  // namespace tarn::sip
