#include "app/sip/message/sip_message.h"

#include <QtCore/QByteArray>

#include <array>

namespace tarn::sip {
namespace {

constexpr bool isWs(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f';
}

constexpr char16_t lowerAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }

// RFC 3261 token characters: what a method may be made of.
constexpr bool isTokenChar(char16_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '!': case '%': case '*': case '_': case '+': case '`': case '\'': case '~':
      return true;
    default:
      return false;
  }
}

QStringView trimmedView(QStringView v) {
  qsizetype b = 0, e = v.size();
  while (b < e && v[b].isSpace()) ++b;
  while (e > b && v[e - 1].isSpace()) --e;
  return v.sliced(b, e - b);
}

// Names seen in nearly every message, kept as shared strings so parsing allocates no name.
struct KnownName {
  QString lower;
  QString canonical;
};
const std::vector<KnownName>& knownNames() {
  static const std::vector<KnownName> names = [] {
    const char* table[][2] = {
        {"via", "Via"}, {"from", "From"}, {"to", "To"}, {"call-id", "Call-ID"}, {"cseq", "CSeq"},
        {"contact", "Contact"}, {"max-forwards", "Max-Forwards"}, {"content-length", "Content-Length"},
        {"content-type", "Content-Type"}, {"user-agent", "User-Agent"}, {"allow", "Allow"},
        {"supported", "Supported"}, {"expires", "Expires"}, {"route", "Route"},
        {"record-route", "Record-Route"}, {"authorization", "Authorization"},
        {"www-authenticate", "WWW-Authenticate"}, {"proxy-authenticate", "Proxy-Authenticate"},
        {"proxy-authorization", "Proxy-Authorization"}, {"require", "Require"}, {"server", "Server"},
        {"accept", "Accept"}, {"min-expires", "Min-Expires"}, {"retry-after", "Retry-After"},
        {"flow-timer", "Flow-Timer"}, {"date", "Date"}, {"subject", "Subject"}, {"event", "Event"},
        {"allow-events", "Allow-Events"}, {"refer-to", "Refer-To"}, {"content-encoding", "Content-Encoding"},
        {"sip-etag", "SIP-ETag"}, {"sip-if-match", "SIP-If-Match"}, {"path", "Path"},
        {"p-asserted-identity", "P-Asserted-Identity"}, {"privacy", "Privacy"}, {"reason", "Reason"},
        {"session-expires", "Session-Expires"}, {"content-disposition", "Content-Disposition"},
    };
    std::vector<KnownName> out;
    for (const auto& row : table) out.push_back({QString::fromLatin1(row[0]), QString::fromLatin1(row[1])});
    return out;
  }();
  return names;
}

const QString* findKnown(QStringView lower) {
  for (const auto& k : knownNames())
    if (k.lower.size() == lower.size() && k.lower == lower) return &k.lower;
  return nullptr;
}

QString compactFull(char16_t c) {
  switch (c) {
    case 'v': return QStringLiteral("via");
    case 'f': return QStringLiteral("from");
    case 't': return QStringLiteral("to");
    case 'i': return QStringLiteral("call-id");
    case 'm': return QStringLiteral("contact");
    case 'l': return QStringLiteral("content-length");
    case 'c': return QStringLiteral("content-type");
    case 'k': return QStringLiteral("supported");
    case 's': return QStringLiteral("subject");
    case 'e': return QStringLiteral("content-encoding");
    case 'o': return QStringLiteral("event");
    case 'u': return QStringLiteral("allow-events");
    case 'r': return QStringLiteral("refer-to");
    default: return {};
  }
}

// Lower-cased, compact-expanded name, sharing the known strings where possible.
QString headerNameFrom(QStringView raw) {
  constexpr qsizetype kStack = 48;
  if (raw.size() <= kStack) {
    std::array<char16_t, kStack> buf;
    for (qsizetype i = 0; i < raw.size(); ++i) buf[i] = lowerAscii(raw[i].unicode());
    const QStringView lower(buf.data(), raw.size());
    if (lower.size() == 1) {
      QString full = compactFull(lower[0].unicode());
      if (!full.isEmpty()) {
        if (const QString* k = findKnown(full)) return *k;
        return full;
      }
    }
    if (const QString* k = findKnown(lower)) return *k;
    return lower.toString();
  }
  return raw.toString().toLower();
}

bool isListHeader(const QString& name) {
  return name == u"via" || name == u"route" || name == u"record-route" || name == u"supported" ||
         name == u"allow" || name == u"require";
}

bool hasUnsafe(QStringView v) {
  for (QChar c : v) {
    const char16_t u = c.unicode();
    if (u == '\r' || u == '\n' || u == 0) return true;
  }
  return false;
}

bool isAscii(QStringView v) {
  for (QChar c : v)
    if (c.unicode() >= 0x80) return false;
  return true;
}

qsizetype utf8Length(QStringView v) {
  if (isAscii(v)) return v.size();
  return v.toUtf8().size();
}

// Decimal integer with an optional sign; none when it is not one or does not fit.
std::optional<qint64> parseDecimal(QStringView v) {
  if (v.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

void appendCanonical(QString& out, const QString& lower) {
  for (const auto& k : knownNames())
    if (k.lower.size() == lower.size() && k.lower == lower) {
      out += k.canonical;
      return;
    }
  bool start = true;
  for (QChar c : lower) {
    if (c == u'-') {
      out += c;
      start = true;
    } else {
      out += start ? c.toUpper() : c;
      start = false;
    }
  }
}

}  // namespace

const QString& SipMessage::emptyString() {
  static const QString empty;
  return empty;
}

SipMessage SipMessage::request(const QString& method, const QString& requestUri) {
  SipMessage m;
  m.method_ = method.toUpper();
  m.requestUri_ = requestUri;
  m.fields_.reserve(16);
  return m;
}

SipMessage SipMessage::response(qint64 statusCode, const QString& reason) {
  SipMessage m;
  m.statusCode_ = statusCode;
  m.reason_ = reason;
  m.fields_.reserve(16);
  return m;
}

std::optional<QString> SipMessage::header(QStringView name) const {
  for (const auto& f : fields_)
    if (f.name.compare(name, Qt::CaseInsensitive) == 0) return f.value;
  return std::nullopt;
}

QStringList SipMessage::headerValues(QStringView name) const {
  QStringList out;
  for (const auto& f : fields_)
    if (f.name.compare(name, Qt::CaseInsensitive) == 0) out.append(f.value);
  return out;
}

bool SipMessage::hasHeader(QStringView name) const { return header(name).has_value(); }

void SipMessage::appendField(QString&& lowerName, QString&& value) {
  // Values of one name stay together: insert after the last value of the same name.
  for (auto i = fields_.size(); i > 0; --i) {
    if (fields_[i - 1].name == lowerName) {
      fields_.insert(fields_.begin() + qsizetype(i), Field{std::move(lowerName), std::move(value)});
      return;
    }
  }
  fields_.push_back(Field{std::move(lowerName), std::move(value)});
}

void SipMessage::setHeader(QStringView name, const QString& value) {
  const QString lower = name.toString().toLower();
  auto first = fields_.end();
  for (auto it = fields_.begin(); it != fields_.end();) {
    if (it->name == lower) {
      if (first == fields_.end()) {
        it->value = value;
        first = it;
        ++it;
      } else {
        it = fields_.erase(it);
      }
    } else {
      ++it;
    }
  }
  if (first == fields_.end()) fields_.push_back(Field{lower, value});
}

void SipMessage::addHeader(QStringView name, const QString& value) {
  appendField(name.toString().toLower(), QString(value));
}

void SipMessage::removeHeader(QStringView name) {
  std::erase_if(fields_, [&](const Field& f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
}

QStringList SipMessage::headerNames() const {
  QStringList out;
  for (const auto& f : fields_)
    if (out.isEmpty() || out.last() != f.name) out.append(f.name);
  return out;
}

qint64 SipMessage::cseqNumber() const {
  const auto v = header(u"cseq");
  if (!v) return 0;
  const QStringView t = trimmedView(*v);
  qsizetype e = 0;
  while (e < t.size() && !isWs(t[e])) ++e;
  return parseDecimal(t.left(e)).value_or(0);
}

QString SipMessage::cseqMethod() const {
  const auto v = header(u"cseq");
  if (!v) return {};
  const QStringView t = trimmedView(*v);
  qsizetype i = 0;
  while (i < t.size() && !isWs(t[i])) ++i;
  while (i < t.size() && isWs(t[i])) ++i;
  qsizetype e = i;
  while (e < t.size() && !isWs(t[e])) ++e;
  if (e == i) return {};
  return t.sliced(i, e - i).toString().toUpper();
}

std::optional<QString> SipMessage::toTag() const { return tagParam(header(u"to")); }

QString SipMessage::serialize() const {
  QString out;
  qsizetype estimate = body_.size() + 64 + requestUri_.size() + reason_.size();
  for (const auto& f : fields_) estimate += f.name.size() + f.value.size() + 4;
  out.reserve(estimate);
  if (isResponse()) {
    out += u"SIP/2.0 ";
    out += QString::number(statusCode_);
    out += u' ';
    for (QChar c : reason_) {
      const char16_t u = c.unicode();
      out += (u == '\r' || u == '\n' || u == 0) ? QChar(u' ') : c;
    }
    out += u"\r\n";
  } else {
    if (hasUnsafe(*method_) || hasUnsafe(requestUri_)) throw SipFormatError("unsafe request line");
    out += *method_;
    out += u' ';
    out += requestUri_;
    out += u" SIP/2.0\r\n";
  }
  for (const auto& f : fields_) {
    if (f.name == u"content-length") continue;
    if (hasUnsafe(f.value) || hasUnsafe(f.name))
      throw SipFormatError("unsafe value in header " + f.name.toLower().toStdString());
    appendCanonical(out, f.name);
    out += u": ";
    out += f.value;
    out += u"\r\n";
  }
  out += u"Content-Length: ";
  out += QString::number(utf8Length(body_));
  out += u"\r\n\r\n";
  out += body_;
  return out;
}

SipMessage parseSipMessage(QStringView text) {
  if (text.size() > kMaxSipMessageLength) throw SipFormatError("SIP message too large");

  qsizetype sep = text.indexOf(u"\r\n\r\n");
  qsizetype sepLen = 4;
  if (sep < 0) {
    sep = text.indexOf(u"\n\n");
    sepLen = 2;
  }
  const QStringView head = sep < 0 ? text : text.left(sep);
  const QStringView bodyText = sep < 0 ? QStringView() : text.sliced(sep + sepLen);

  // Logical lines: a view, or a folded copy when continuation lines were appended.
  struct Line {
    QStringView view;
    QString folded;
    bool isFolded = false;
    QStringView text() const { return isFolded ? QStringView(folded) : view; }
  };
  std::vector<Line> lines;
  lines.reserve(24);
  qsizetype pos = 0;
  while (pos <= head.size()) {
    qsizetype nl = head.indexOf(u'\n', pos);
    if (nl < 0) nl = head.size();
    qsizetype end = nl;
    if (end > pos && head[end - 1] == u'\r') --end;
    const QStringView line = head.sliced(pos, end - pos);
    pos = nl + 1;
    if (line.isEmpty()) continue;
    const char16_t first = line[0].unicode();
    if ((first == ' ' || first == '\t') && !lines.empty()) {
      Line& prev = lines.back();
      if (!prev.isFolded) {
        prev.folded = prev.view.toString();
        prev.isFolded = true;
      }
      prev.folded += u' ';
      prev.folded += trimmedView(line);
      continue;
    }
    lines.push_back(Line{line, {}, false});
  }
  if (lines.empty()) throw SipFormatError("empty SIP message");

  SipMessage msg;
  msg.fields_.reserve(lines.size());
  const QStringView start = lines.front().text();
  if (start.startsWith(u"SIP/2.0") && start.size() > 7 && isWs(start[7])) {
    qsizetype i = 7;
    while (i < start.size() && isWs(start[i])) ++i;
    if (i + 3 > start.size()) throw SipFormatError("bad start line");
    for (int d = 0; d < 3; ++d)
      if (!start[i + d].isDigit() || start[i + d].unicode() > '9') throw SipFormatError("bad start line");
    // Exactly three digits: "SIP/2.0 4294967301" is no status 429.
    if (i + 3 < start.size() && !isWs(start[i + 3])) throw SipFormatError("bad start line");
    msg.statusCode_ = (start[i].unicode() - '0') * 100 + (start[i + 1].unicode() - '0') * 10 + (start[i + 2].unicode() - '0');
    i += 3;
    while (i < start.size() && isWs(start[i])) ++i;
    msg.reason_ = start.sliced(i).toString();
  } else {
    qsizetype i = 0;
    while (i < start.size() && isTokenChar(start[i].unicode())) ++i;
    const qsizetype methodEnd = i;
    if (methodEnd == 0 || i >= start.size() || !isWs(start[i])) throw SipFormatError("bad start line");
    while (i < start.size() && isWs(start[i])) ++i;
    const qsizetype uriStart = i;
    while (i < start.size() && !isWs(start[i])) ++i;
    const qsizetype uriEnd = i;
    if (uriEnd == uriStart || i >= start.size()) throw SipFormatError("bad start line");
    while (i < start.size() && isWs(start[i])) ++i;
    if (start.sliced(i) != u"SIP/2.0") throw SipFormatError("bad start line");
    msg.method_ = start.left(methodEnd).toString().toUpper();
    msg.requestUri_ = start.sliced(uriStart, uriEnd - uriStart).toString();
  }

  for (std::size_t n = 1; n < lines.size(); ++n) {
    const QStringView line = lines[n].text();
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0) continue;
    QString name = headerNameFrom(trimmedView(line.left(colon)));
    const QStringView value = trimmedView(line.sliced(colon + 1));
    if (isListHeader(name)) {
      for (QString& piece : splitHeaderList(value)) msg.appendField(QString(name), std::move(piece));
    } else {
      msg.appendField(std::move(name), value.toString());
    }
  }

  for (const char16_t* required : {u"to", u"from", u"cseq", u"call-id", u"via"}) {
    bool present = false;
    for (const auto& f : msg.fields_)
      if (f.name == QStringView(required)) {
        present = true;
        break;
      }
    if (!present) throw SipFormatError("missing " + QString::fromUtf16(required).toStdString());
  }

  std::optional<QString> contentLength;
  int lengthCount = 0;
  for (const auto& f : msg.fields_)
    if (f.name == u"content-length") {
      ++lengthCount;
      contentLength = f.value;
    }
  // One clear error for a length the body cannot be cut by: negative, or more than one.
  if (lengthCount > 1) throw SipFormatError("bad content-length");
  const std::optional<qint64> n = contentLength ? parseDecimal(*contentLength) : std::nullopt;
  if (n && *n < 0) throw SipFormatError("bad content-length");
  if (n && !bodyText.isEmpty()) {
    if (isAscii(bodyText)) {
      msg.body_ = bodyText.left(std::min<qint64>(*n, bodyText.size())).toString();
    } else {
      const QByteArray bytes = bodyText.toUtf8();
      msg.body_ = bytes.size() >= *n ? QString::fromUtf8(bytes.left(*n)) : bodyText.toString();
    }
  } else {
    msg.body_ = bodyText.toString();
  }
  return msg;
}

std::optional<QString> headerParam(const std::optional<QString>& value, QStringView name, bool afterAngle) {
  if (!value) return std::nullopt;
  QStringView text(*value);
  if (afterAngle) {
    const qsizetype gt = text.lastIndexOf(u'>');
    if (gt >= 0) text = text.sliced(gt + 1);
  }
  for (qsizetype p = 0; p <= text.size(); ++p) {
    qsizetype q;
    if (p == 0 && (text.isEmpty() || text[0] != u';'))
      q = 0;
    else if (p < text.size() && text[p] == u';')
      q = p + 1;
    else
      continue;
    while (q < text.size() && isWs(text[q])) ++q;
    if (text.size() - q < name.size() || text.sliced(q, name.size()).compare(name, Qt::CaseInsensitive) != 0) continue;
    q += name.size();
    // RFC 3261 allows whitespace around "="; torture messages use it.
    while (q < text.size() && isWs(text[q])) ++q;
    if (q >= text.size() || text[q] != u'=') continue;
    ++q;
    while (q < text.size() && isWs(text[q])) ++q;
    QStringView v;
    if (q < text.size() && text[q] == u'"') {
      const qsizetype close = text.indexOf(u'"', q + 1);
      if (close > q) v = text.sliced(q, close - q + 1);
    }
    if (v.isEmpty()) {
      qsizetype e = q;
      while (e < text.size()) {
        const QChar c = text[e];
        if (c == u';' || c == u',' || c == u'>' || isWs(c)) break;
        ++e;
      }
      if (e == q) continue;
      v = text.sliced(q, e - q);
    }
    if (v.startsWith(u'"')) return v.size() >= 2 ? v.sliced(1, v.size() - 2).toString() : QString();
    return v.toString();
  }
  return std::nullopt;
}

std::optional<QString> topViaBranch(const SipMessage& message) {
  return headerParam(message.header(u"via"), u"branch", false);
}

QString nameAddrUri(QStringView value) {
  const qsizetype lt = value.indexOf(u'<');
  if (lt >= 0) {
    const qsizetype gt = value.indexOf(u'>', lt + 1);
    if (gt > lt) return value.sliced(lt + 1, gt - lt - 1).toString();
  }
  const qsizetype semi = value.indexOf(u';');
  return trimmedView(semi >= 0 ? value.left(semi) : value).toString();
}

QStringList splitHeaderList(QStringView value) {
  QStringList out;
  bool inQuotes = false;
  int depth = 0;
  qsizetype pieceStart = 0;
  auto flush = [&](qsizetype end) {
    const QStringView piece = trimmedView(value.sliced(pieceStart, end - pieceStart));
    if (!piece.isEmpty()) out.append(piece.toString());
  };
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == u'"') {
      if (i == 0 || value[i - 1] != u'\\') inQuotes = !inQuotes;
    } else if (!inQuotes) {
      if (c == u'<') {
        ++depth;
      } else if (c == u'>') {
        --depth;
      } else if (c == u',' && depth == 0) {
        flush(i);
        pieceStart = i + 1;
      }
    }
  }
  flush(value.size());
  return out;
}

QString canonicalHeaderName(QStringView lowerName) {
  QString out;
  appendCanonical(out, lowerName.toString());
  return out;
}

QString expandCompactName(const QString& lowerName) {
  if (lowerName.size() == 1) {
    QString full = compactFull(lowerName[0].unicode());
    if (!full.isEmpty()) return full;
  }
  return lowerName;
}

}  // namespace tarn::sip
