#include "app/sip/message/sip_message.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    case '-':
    case '.':
    case '!':
    case '%':
    case '*':
    case '_':
    case '+':
    case '`':
    case '\'':
    case '~':
      return true;
    default:
      return false;
  }
}

// Spacing beyond ASCII is rare: asked of Qt out of line, so that trimming stays small enough to
// inline.
[[gnu::noinline]] bool isNonAsciiSpace(char16_t c) { return QChar::isSpace(char32_t(c)); }

// QChar::isSpace, with ASCII decided here.
inline bool isSpaceUnit(char16_t c) {
  if (c <= u' ') return c == u' ' || (c >= 0x09 && c <= 0x0d);
  return c >= 0x80 && isNonAsciiSpace(c);
}

inline QStringView trimmedView(QStringView v) {
  const char16_t* p = v.utf16();
  qsizetype b = 0, e = v.size();
  while (b < e && isSpaceUnit(p[b])) ++b;
  while (e > b && isSpaceUnit(p[e - 1])) --e;
  return QStringView(p + b, e - b);
}

// Bodies make this the longest scan of a message: 16 bytes a step where the CPU has SSE2.
bool isAscii(QStringView v) {
  const char16_t* p = v.utf16();
  const qsizetype n = v.size();
  qsizetype i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 32 <= n; i += 32) {
    const auto* q = reinterpret_cast<const __m128i*>(p + i);
    acc = _mm_or_si128(acc, _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                         _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3))));
  }
  for (; i + 8 <= n; i += 8) acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  // Any bit above the low seven in any unit.
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(acc, _mm_set1_epi16(short(0xff80))), _mm_setzero_si128())) !=
      0xffff)
    return false;
#endif
  char16_t rest = 0;
  for (; i < n; ++i) rest |= p[i];
  return rest < 0x80;
}

// Copies v to dst; true when it is all ASCII.
bool copyAscii(char16_t* dst, QStringView v) {
  const char16_t* p = v.utf16();
  const qsizetype n = v.size();
  qsizetype i = 0;
  char16_t rest = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 32 <= n; i += 32) {
    const auto* q = reinterpret_cast<const __m128i*>(p + i);
    auto* d = reinterpret_cast<__m128i*>(dst + i);
    const __m128i a = _mm_loadu_si128(q), b = _mm_loadu_si128(q + 1), c = _mm_loadu_si128(q + 2),
                  e = _mm_loadu_si128(q + 3);
    _mm_storeu_si128(d, a);
    _mm_storeu_si128(d + 1, b);
    _mm_storeu_si128(d + 2, c);
    _mm_storeu_si128(d + 3, e);
    acc = _mm_or_si128(acc, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, e)));
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(acc, _mm_set1_epi16(short(0xff80))), _mm_setzero_si128())) !=
      0xffff)
    rest = 0x80;
#endif
  for (; i < n; ++i) rest |= (dst[i] = p[i]);
  return rest < 0x80;
}

// Index of the first c in p[from, n), or n.
qsizetype nextChar(const char16_t* p, qsizetype from, qsizetype n, char16_t c) {
  qsizetype i = from;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi16(short(c));
  for (; i + 8 <= n; i += 8) {
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lf));
    if (mask) return i + (__builtin_ctz(unsigned(mask)) >> 1);
  }
#endif
  while (i < n && p[i] != c) ++i;
  return i;
}

qsizetype nextLineFeed(const char16_t* p, qsizetype from, qsizetype n) { return nextChar(p, from, n, u'\n'); }

// Index of c in v from a position, or -1.
qsizetype indexIn(QStringView v, char16_t c, qsizetype from = 0) {
  const qsizetype i = nextChar(v.utf16(), from, v.size(), c);
  return i < v.size() ? i : -1;
}

// Names seen in nearly every message, kept as shared strings so parsing allocates no name, with
// what the parser needs to know about them.
enum KnownFlag : unsigned {
  kList = 1,
  kTo = 2,
  kFrom = 4,
  kCSeq = 8,
  kCallId = 16,
  kVia = 32,
  kContentLength = 64,
  kContact = 128,
};
constexpr unsigned kRequired = kTo | kFrom | kCSeq | kCallId | kVia;
// Headers kept parsed beside their text.
constexpr unsigned kTyped = kRequired | kContact | kContentLength;

struct KnownName {
  QString lower;
  QString canonical;
  unsigned flags;
};

std::vector<KnownName> buildKnownNames() {
  return [] {
    struct Row {
      const char* lower;
      const char* canonical;
      unsigned flags;
    };
    const Row table[] = {
        {"via", "Via", kList | kVia},
        {"from", "From", kFrom},
        {"to", "To", kTo},
        {"call-id", "Call-ID", kCallId},
        {"cseq", "CSeq", kCSeq},
        {"contact", "Contact", kContact},
        {"max-forwards", "Max-Forwards", 0},
        {"content-length", "Content-Length", kContentLength},
        {"content-type", "Content-Type", 0},
        {"user-agent", "User-Agent", 0},
        {"allow", "Allow", kList},
        {"supported", "Supported", kList},
        {"expires", "Expires", 0},
        {"route", "Route", kList},
        {"record-route", "Record-Route", kList},
        {"require", "Require", kList},
        {"authorization", "Authorization", 0},
        {"www-authenticate", "WWW-Authenticate", 0},
        {"proxy-authenticate", "Proxy-Authenticate", 0},
        {"proxy-authorization", "Proxy-Authorization", 0},
        {"server", "Server", 0},
        {"accept", "Accept", 0},
        {"min-expires", "Min-Expires", 0},
        {"retry-after", "Retry-After", 0},
        {"flow-timer", "Flow-Timer", 0},
        {"date", "Date", 0},
        {"subject", "Subject", 0},
        {"event", "Event", 0},
        {"allow-events", "Allow-Events", 0},
        {"refer-to", "Refer-To", 0},
        {"content-encoding", "Content-Encoding", 0},
        {"sip-etag", "SIP-ETag", 0},
        {"sip-if-match", "SIP-If-Match", 0},
        {"path", "Path", 0},
        {"p-asserted-identity", "P-Asserted-Identity", 0},
        {"privacy", "Privacy", 0},
        {"reason", "Reason", 0},
        {"session-expires", "Session-Expires", 0},
        {"content-disposition", "Content-Disposition", 0},
    };
    std::vector<KnownName> out;
    for (const auto& row : table)
      out.push_back({QString::fromLatin1(row.lower), QString::fromLatin1(row.canonical), row.flags});
    return out;
  }();
}

// Built once at load time: the parser reads them for every header line.
const std::vector<KnownName> kKnownNames = buildKnownNames();
inline const std::vector<KnownName>& knownNames() { return kKnownNames; }

constexpr qsizetype kLongestKnown = 24;
const std::array<std::vector<int>, kLongestKnown + 1> kKnownByLength = [] {
  std::array<std::vector<int>, kLongestKnown + 1> out;
  for (int i = 0; i < int(kKnownNames.size()); ++i) out[kKnownNames[i].lower.size()].push_back(i);
  return out;
}();

// Index into knownNames() of a lower-case name, or -1.
int knownIndex(QStringView lower) {
  if (lower.size() > kLongestKnown) return -1;
  for (int i : kKnownByLength[lower.size()])
    if (std::memcmp(kKnownNames[i].lower.utf16(), lower.utf16(), size_t(lower.size()) * sizeof(char16_t)) == 0)
      return i;
  return -1;
}

unsigned flagsOf(int known) { return known >= 0 ? knownNames()[known].flags : 0; }

// Known index of a name in any case, or -1.
int knownIndexAnyCase(QStringView name) {
  if (name.size() > kLongestKnown) return -1;
  std::array<char16_t, kLongestKnown> buf;
  for (qsizetype i = 0; i < name.size(); ++i) buf[i] = lowerAscii(name[i].unicode());
  return knownIndex(QStringView(buf.data(), name.size()));
}

const char* compactFull(char16_t c) {
  switch (c) {
    case 'v':
      return "via";
    case 'f':
      return "from";
    case 't':
      return "to";
    case 'i':
      return "call-id";
    case 'm':
      return "contact";
    case 'l':
      return "content-length";
    case 'c':
      return "content-type";
    case 'k':
      return "supported";
    case 's':
      return "subject";
    case 'e':
      return "content-encoding";
    case 'o':
      return "event";
    case 'u':
      return "allow-events";
    case 'r':
      return "refer-to";
    default:
      return nullptr;
  }
}

// Known index of each compact form, by letter.
const std::array<int, 26> kCompactKnown = [] {
  std::array<int, 26> out;
  for (int i = 0; i < 26; ++i) {
    const char* full = compactFull(char16_t('a' + i));
    out[i] = full ? knownIndex(QString::fromLatin1(full)) : -1;
  }
  return out;
}();

// Methods, shared so that parsing allocates none for them (methods are case-sensitive: no other
// spelling is one of these).
const std::vector<QString> kCommonTokens = [] {
  std::vector<QString> out;
  for (const char* t : {"INVITE", "ACK", "CANCEL", "BYE", "OPTIONS", "INFO", "UPDATE", "NOTIFY", "REFER", "MESSAGE",
                        "SUBSCRIBE", "PRACK", "PUBLISH", "REGISTER"})
    out.push_back(QString::fromLatin1(t));
  return out;
}();

QString sharedOrCopy(QStringView v) {
  if (v.size() <= 11)
    for (const QString& t : kCommonTokens)
      if (t.size() == v.size() && std::memcmp(t.utf16(), v.utf16(), size_t(v.size()) * sizeof(char16_t)) == 0) return t;
  return v.toString();
}

// Pieces of a list value cut at commas outside quotes and angle brackets, trimmed, no empties;
// sawEmpty, when given, is set when an empty one was left out.
template <typename F>
void forEachListPiece(QStringView value, F&& f, bool* sawEmpty = nullptr) {
  if (indexIn(value, u',') < 0) {  // the usual case: one piece
    const QStringView piece = trimmedView(value);
    if (!piece.isEmpty())
      f(piece);
    else if (sawEmpty)
      *sawEmpty = true;
    return;
  }
  bool inQuotes = false;
  int depth = 0;
  qsizetype pieceStart = 0;
  auto flush = [&](qsizetype end) {
    const QStringView piece = trimmedView(value.sliced(pieceStart, end - pieceStart));
    if (!piece.isEmpty())
      f(piece);
    else if (sawEmpty)
      *sawEmpty = true;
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
}

// Parameter names are tokens, compared without regard to ASCII case (RFC 3261 7.3.1).
bool equalsIgnoringAsciiCase(QStringView a, QStringView b) {
  const char16_t* p = a.utf16();
  const char16_t* q = b.utf16();
  for (qsizetype i = 0, n = a.size(); i < n; ++i)
    if (lowerAscii(p[i]) != lowerAscii(q[i])) return false;
  return true;
}

std::optional<QStringView> paramView(QStringView text, QStringView name, bool afterAngle) {
  if (afterAngle) {
    const qsizetype gt = text.lastIndexOf(u'>');
    if (gt >= 0) text = text.sliced(gt + 1);
  }
  // The value when a parameter of the name starts at q (after spacing).
  const auto valueAt = [&](qsizetype q) -> std::optional<QStringView> {
    while (q < text.size() && isWs(text[q])) ++q;
    if (text.size() - q < name.size() || !equalsIgnoringAsciiCase(text.sliced(q, name.size()), name))
      return std::nullopt;
    q += name.size();
    // RFC 3261 allows whitespace around "="; torture messages use it.
    while (q < text.size() && isWs(text[q])) ++q;
    if (q >= text.size() || text[q] != u'=') return std::nullopt;
    ++q;
    while (q < text.size() && isWs(text[q])) ++q;
    QStringView v;
    if (q < text.size() && text[q] == u'"') {
      const qsizetype close = indexIn(text, u'"', q + 1);
      if (close > q) v = text.sliced(q, close - q + 1);
    }
    if (v.isEmpty()) {
      qsizetype e = q;
      while (e < text.size()) {
        const QChar c = text[e];
        if (c == u';' || c == u',' || c == u'>' || isWs(c)) break;
        ++e;
      }
      if (e == q) return std::nullopt;
      v = text.sliced(q, e - q);
    }
    if (v.startsWith(u'"')) return v.size() >= 2 ? v.sliced(1, v.size() - 2) : QStringView();
    return v;
  };
  // At the start (a value that is only parameters) and after every ";", jumping between them.
  if (text.isEmpty() || text[0] != u';')
    if (auto v = valueAt(0)) return v;
  for (qsizetype p = indexIn(text, u';'); p >= 0; p = indexIn(text, u';', p + 1))
    if (auto v = valueAt(p + 1)) return v;
  return std::nullopt;
}

// Index of the quote closing the quoted string that opens at from, or -1 (a backslash escapes
// the next character).
qsizetype quotedEnd(QStringView v, qsizetype from) {
  // Usually no backslash comes before the closing quote: two scans, 8 units a step.
  const qsizetype quote = indexIn(v, u'"', from + 1);
  if (quote < 0) return -1;
  const qsizetype escape = indexIn(v.first(quote), u'\\', from + 1);
  if (escape < 0) return quote;
  const char16_t* p = v.utf16();
  for (qsizetype i = escape, n = v.size(); i < n; ++i) {
    const char16_t c = p[i];
    if (c == '\\')
      ++i;
    else if (c == '"')
      return i;
  }
  return -1;
}

// The URI between the "<" at lt and the ">" at gt.
QStringView bracketedUri(QStringView value, qsizetype lt, qsizetype gt) {
  const QStringView uri = value.sliced(lt + 1, gt - lt - 1);
  // Spaces inside the brackets are ignored, as RFC 4475 lets a lenient reader do.
  if (!uri.isEmpty() && (isWs(uri.front()) || isWs(uri.back()))) return trimmedView(uri);
  return uri;
}

QStringView nameAddrUriView(QStringView value) {
  // A quoted display name may itself hold "<".
  qsizetype from = 0;
  while (from < value.size() && isWs(value[from])) ++from;
  if (from < value.size() && value[from] == u'"') from = std::max(quotedEnd(value, from), from);
  const qsizetype lt = indexIn(value, u'<', from);
  if (lt >= 0) {
    const qsizetype gt = indexIn(value, u'>', lt + 1);
    if (gt > lt) return bracketedUri(value, lt, gt);
  }
  const qsizetype semi = indexIn(value, u';');
  return trimmedView(semi >= 0 ? value.left(semi) : value);
}

// --- the grammar of the headers the stack reads (RFC 3261 section 25)

constexpr bool isAsciiAlpha(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

// A URI starts with its scheme: ALPHA *(ALPHA / DIGIT / "+" / "-" / ".") ":".
bool hasScheme(QStringView uri) {
  const char16_t* p = uri.utf16();
  if (uri.isEmpty() || !isAsciiAlpha(p[0])) return false;
  for (qsizetype i = 1; i < uri.size(); ++i) {
    const char16_t c = p[i];
    if (c == ':') return true;
    if (!isAsciiAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// Parameters from their first ";": true when one is empty (";;", a ";" at the end) or a quoted
// value is not closed. Jumps from one ";" or quote to the next.
bool badParams(QStringView params) {
  const char16_t* p = params.utf16();
  const qsizetype n = params.size();
  if (n < 24) {  // a tag or two: one pass, a character a step
    bool content = true;
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t c = p[i];
      if (c == ';') {
        if (!content) return true;
        content = false;
      } else if (c == '"') {
        const qsizetype close = quotedEnd(params, i);
        if (close < 0) return true;
        i = close;
        content = true;
      } else {
        content |= c != ' ' && c != '\t';
      }
    }
    return !content;
  }
  qsizetype quote = indexIn(params, u'"');
  for (qsizetype i = 0; i < n;) {
    const qsizetype semi = indexIn(params, u';', i);
    if (quote >= 0 && (semi < 0 || quote < semi)) {
      const qsizetype close = quotedEnd(params, quote);
      if (close < 0) return true;
      i = close + 1;
      quote = indexIn(params, u'"', i);
      continue;
    }
    if (semi < 0) return false;
    qsizetype j = semi + 1;
    while (j < n && (p[j] == ' ' || p[j] == '\t')) ++j;
    if (j == n || p[j] == ';') return true;
    i = j;
  }
  return false;
}

// One Via value: sent-protocol and sent-by before the first ";", then parameters.
bool badVia(QStringView piece) {
  const qsizetype semi = indexIn(piece, u';');
  if (semi == 0) return true;
  return semi > 0 && badParams(piece.sliced(semi));
}

// One address, bracketed or bare (From, To, one Contact binding): a display name of tokens or one
// quoted string, balanced quotes, a URI with a scheme where no brackets enclose it (and then
// without "?", which only a bracketed URI may carry), and no empty parameter. firstLt, firstGt:
// the first "<" and the ">" after it (-1: none), when the caller has them.
bool badNameAddr(QStringView v, qsizetype firstLt = -2, qsizetype firstGt = -2) {
  const char16_t* p = v.utf16();
  const qsizetype n = v.size();
  if (n == 0) return true;
  qsizetype lt = -1;
  if (p[0] == '"') {
    const qsizetype close = quotedEnd(v, 0);
    if (close < 0) return true;
    lt = close + 1;
    while (lt < n && (p[lt] == ' ' || p[lt] == '\t')) ++lt;
    if (lt >= n || p[lt] != '<') return true;
  } else {
    lt = firstLt >= -1 ? firstLt : indexIn(v, u'<');
    // Unquoted display names are tokens; other ASCII (a comma, a quote) needs quotes. Text
    // beyond ASCII is let through: no delimiter is among it.
    for (qsizetype i = 0; i < lt; ++i) {
      const char16_t c = p[i];
      if (c < 0x80 && !isTokenChar(c) && c != ' ' && c != '\t') return true;
    }
  }
  QStringView params;
  if (lt >= 0) {
    const qsizetype gt = lt == firstLt && firstGt >= -1 ? firstGt : indexIn(v, u'>', lt + 1);
    if (gt < 0) return true;
    qsizetype i = gt + 1;
    while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
    if (i < n && p[i] != ';') return true;
    params = v.sliced(i);
  } else {
    const qsizetype semi = indexIn(v, u';');
    const QStringView uri = trimmedView(semi >= 0 ? v.left(semi) : v);
    if (!hasScheme(uri)) return true;
    const char16_t* u = uri.utf16();
    for (qsizetype i = 0; i < uri.size(); ++i)
      if (u[i] == '?' || u[i] == '"' || u[i] == ' ' || u[i] == '\t') return true;
    if (semi >= 0) params = v.sliced(semi);
  }
  return badParams(params);
}

// CSeq: 1*DIGIT LWS Method, the number below 2**32.
bool badCSeq(QStringView v) {
  const QStringView t = trimmedView(v);
  const char16_t* p = t.utf16();
  const qsizetype size = t.size();
  qsizetype i = 0;
  qint64 n = 0;
  while (i < size && isDigit(p[i])) {
    n = n * 10 + (p[i] - '0');
    if (n > 0xffffffffLL) return true;
    ++i;
  }
  if (i == 0 || i >= size || (p[i] != ' ' && p[i] != '\t')) return true;
  while (i < size && (p[i] == ' ' || p[i] == '\t')) ++i;
  const qsizetype start = i;
  while (i < size && isTokenChar(p[i])) ++i;
  return i == start || i != size;
}

// "SIP/" 1*DIGIT "." 1*DIGIT: a version, if not ours.
bool isSipVersion(QStringView v) {
  if (!v.startsWith(u"SIP/")) return false;
  qsizetype i = 4;
  const qsizetype major = i;
  while (i < v.size() && isDigit(v[i].unicode())) ++i;
  if (i == major || i >= v.size() || v[i] != u'.') return false;
  const qsizetype minor = ++i;
  while (i < v.size() && isDigit(v[i].unicode())) ++i;
  return i > minor && i == v.size();
}

// Whether the head holds a NUL, or a CR other than the lineEndCrs that end its lines: then the
// fields are checked one by one as the serialiser checks them. Eight units a step.
// True when v holds a NUL; crs gets the number of its CRs.
bool hasNulCountingCrs(QStringView v, qsizetype& crs) {
  const char16_t* p = v.utf16();
  const qsizetype n = v.size();
  qsizetype i = 0;
  crs = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), cr = _mm_set1_epi16(short(u'\r'));
  __m128i nul = zero, count = zero;  // a lane counts at most 65535 / 8 CRs
  for (; i + 8 <= n; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    nul = _mm_or_si128(nul, _mm_cmpeq_epi16(x, zero));
    count = _mm_sub_epi16(count, _mm_cmpeq_epi16(x, cr));
  }
  if (_mm_movemask_epi8(nul)) return true;
  alignas(16) quint16 lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), count);
  for (quint16 c : lanes) crs += c;
#endif
  for (; i < n; ++i) {
    if (p[i] == 0) return true;
    crs += p[i] == u'\r';
  }
  return false;
}

SipMessage::NameAddr parseNameAddr(QStringView v) { return {nameAddrUriView(v), paramView(v, u"tag", true)}; }

// The bindings of a Contact value; with check, true when one of them (or an empty one between
// commas) breaks the grammar.
bool addBindings(QVarLengthArray<SipMessage::ContactBinding, 1>& out, QStringView value, bool check = false) {
  bool bad = false;
  forEachListPiece(
      value,
      [&](QStringView piece) {
        // Parameters follow the bracket that closes the URI, not the last ">": a registrar echoes
        // +sip.instance="<urn:uuid:...>" after them.
        const qsizetype lt = indexIn(piece, u'<');
        const qsizetype gt = lt >= 0 ? indexIn(piece, u'>', lt) : -1;
        // The brackets just found are the URI's unless a quoted display name comes first.
        const QStringView uri = gt > lt && piece.front() != u'"' ? bracketedUri(piece, lt, gt) : nameAddrUriView(piece);
        out.append({piece, uri, paramView(gt >= 0 ? piece.sliced(gt + 1) : piece, u"expires", false)});
        if (check && !bad && !(piece.size() == 1 && piece.front() == u'*')) bad = badNameAddr(piece, lt, gt);
      },
      check ? &bad : nullptr);
  return bad;
}

// CR or LF anywhere, or a NUL that is not escaped inside a quoted string (RFC 3261 quoted-pair
// allows that one; intmeth of RFC 4475 has it).
bool unsafeValue(QStringView v) {
  const char16_t* p = v.utf16();
  bool inQuotes = false;
  for (qsizetype i = 0, n = v.size(); i < n; ++i) {
    const char16_t c = p[i];
    if (c == u'\r' || c == u'\n' || c == 0) return true;
    if (c == u'"') {
      inQuotes = !inQuotes;
    } else if (c == u'\\' && inQuotes && i + 1 < n) {
      ++i;
      if (p[i] == u'\r' || p[i] == u'\n') return true;
    }
  }
  return false;
}

bool hasUnsafe(QStringView v) {
  const char16_t* p = v.utf16();
  bool bad = false;
  for (qsizetype i = 0, n = v.size(); i < n; ++i) bad |= (p[i] == u'\r') | (p[i] == u'\n') | (p[i] == 0);
  return bad;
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

// Writes the wire form of a lower-case name (same length as the name) at dst.
char16_t* writeCanonical(char16_t* dst, QStringView lower, int known) {
  if (known >= 0) {
    const QString& c = knownNames()[known].canonical;
    std::memcpy(dst, c.utf16(), size_t(c.size()) * sizeof(char16_t));
    return dst + c.size();
  }
  bool start = true;
  for (QChar c : lower) {
    if (c == u'-') {
      *dst++ = u'-';
      start = true;
    } else {
      // Only ASCII letters change: names are tokens, and the wire form must read back the same.
      const char16_t u = c.unicode();
      *dst++ = (start && u >= 'a' && u <= 'z') ? char16_t(u - 32) : u;
      start = false;
    }
  }
  return dst;
}

char16_t* writeText(char16_t* dst, QStringView text) {
  if (text.isEmpty()) return dst;  // an empty view may have no storage at all
  std::memcpy(dst, text.utf16(), size_t(text.size()) * sizeof(char16_t));
  return dst + text.size();
}

// Copies text to dst; true when it holds CR, LF or NUL.
bool copyChecked(char16_t* dst, QStringView text) {
  const char16_t* p = text.utf16();
  bool bad = false;
  for (qsizetype i = 0, n = text.size(); i < n; ++i) {
    const char16_t c = p[i];
    bad |= (c == u'\r') | (c == u'\n') | (c == 0);
    dst[i] = c;
  }
  return bad;
}

char16_t* writeAscii(char16_t* dst, const char* text) {
  while (*text) *dst++ = char16_t(*text++);
  return dst;
}

}  // namespace

SipFormatError::SipFormatError(const char* what, int status, std::shared_ptr<const SipMessage> framed)
    : std::runtime_error(what), status_(status), framed_(std::move(framed)) {}

const QString& SipMessage::emptyString() {
  static const QString empty;
  return empty;
}

SipMessage SipMessage::request(const QString& method, const QString& requestUri) {
  SipMessage m;
  m.method_ = method;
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
  if (const int k = knownIndexAnyCase(name); k >= 0) {
    for (const auto& f : fields_)
      if (f.known == k) return f.value.toString();
    return std::nullopt;
  }
  for (const auto& f : fields_)
    if (f.name.compare(name, Qt::CaseInsensitive) == 0) return f.value.toString();
  return std::nullopt;
}

QStringList SipMessage::headerValues(QStringView name) const {
  QStringList out;
  const int k = knownIndexAnyCase(name);
  for (const auto& f : fields_)
    if (k >= 0 ? f.known == k : f.name.compare(name, Qt::CaseInsensitive) == 0) out.append(f.value.toString());
  return out;
}

bool SipMessage::hasHeader(QStringView name) const { return header(name).has_value(); }

QStringView SipMessage::keep(const QString& text) {
  kept_.push_back(text);  // shares the text; a QString's characters stay put when it moves
  return kept_.back();
}

void SipMessage::appendField(QStringView lowerName, QStringView value, int known) {
  // Values of one name stay together: insert after the last value of the same name. The common
  // case, a name not seen yet or seen last, needs no insertion.
  for (auto i = fields_.size(); i > 0; --i) {
    const Field& f = fields_[i - 1];
    if (known >= 0 ? f.known == known : (f.known < 0 && f.name == lowerName)) {
      fields_.insert(fields_.begin() + qsizetype(i), Field{lowerName, value, known});
      return;
    }
  }
  fields_.push_back(Field{lowerName, value, known});
}

void SipMessage::setHeader(QStringView name, const QString& value) {
  const QString lower = name.toString().toLower();
  const int known = knownIndex(lower);
  const QStringView stored = keep(value);
  auto first = fields_.end();
  for (auto it = fields_.begin(); it != fields_.end();) {
    if (it->name == lower) {
      if (first == fields_.end()) {
        it->value = stored;
        first = it;
        ++it;
      } else {
        it = fields_.erase(it);
      }
    } else {
      ++it;
    }
  }
  if (first == fields_.end())
    fields_.push_back(Field{known >= 0 ? QStringView(knownNames()[known].lower) : keep(lower), stored, known});
  if (const unsigned kinds = flagsOf(known) & kTyped) refreshTyped(kinds);
}

void SipMessage::addHeader(QStringView name, const QString& value) {
  const QString lower = name.toString().toLower();
  const int known = knownIndex(lower);
  appendField(known >= 0 ? QStringView(knownNames()[known].lower) : keep(lower), keep(value), known);
  if (const unsigned kinds = flagsOf(known) & kTyped) refreshTyped(kinds);
}

void SipMessage::removeHeader(QStringView name) {
  std::erase_if(fields_, [&](const Field& f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
  if (const unsigned kinds = flagsOf(knownIndexAnyCase(name)) & kTyped) refreshTyped(kinds);
}

namespace {

qint64 cseqNumberOf(QStringView v) {
  const QStringView t = trimmedView(v);
  qsizetype e = 0;
  while (e < t.size() && !isWs(t[e])) ++e;
  return parseDecimal(t.left(e)).value_or(0);
}

QString cseqMethodOf(QStringView v) {
  const QStringView t = trimmedView(v);
  qsizetype i = 0;
  while (i < t.size() && !isWs(t[i])) ++i;
  while (i < t.size() && isWs(t[i])) ++i;
  qsizetype e = i;
  while (e < t.size() && !isWs(t[e])) ++e;
  if (e == i) return {};
  return sharedOrCopy(t.sliced(i, e - i));
}

}  // namespace

void SipMessage::refreshTyped(unsigned kinds) {
  if (kinds & kCallId) callId_ = {};
  if (kinds & kCSeq) {
    cseqNumber_ = 0;
    cseqMethod_.clear();
  }
  if (kinds & kFrom) from_ = {};
  if (kinds & kTo) to_ = {};
  if (kinds & kVia) viaBranch_.reset();
  if (kinds & kContact) contacts_.clear();
  if (kinds & kContentLength) contentLength_.reset();
  unsigned pending = kinds;
  for (const Field& f : fields_) {
    const unsigned flag = flagsOf(f.known) & pending;
    if (!flag) continue;
    const QStringView v(f.value);
    if (flag == kContact) {
      addBindings(contacts_, v);
      continue;  // every value counts
    }
    pending &= ~flag;
    switch (flag) {
      case kCallId:
        callId_ = v;
        break;
      case kCSeq:
        cseqNumber_ = cseqNumberOf(v);
        cseqMethod_ = cseqMethodOf(v);
        break;
      case kFrom:
        from_ = parseNameAddr(v);
        break;
      case kTo:
        to_ = parseNameAddr(v);
        break;
      case kVia:
        viaBranch_ = paramView(v, u"branch", false);
        break;
      case kContentLength:
        contentLength_ = parseDecimal(trimmedView(v));
        break;
      default:
        break;
    }
  }
}

QStringList SipMessage::headerNames() const {
  QStringList out;
  for (const auto& f : fields_)
    if (out.isEmpty() || out.last() != f.name) out.append(f.name.toString());
  return out;
}

std::optional<QString> SipMessage::toTag() const {
  if (!to_.tag) return std::nullopt;
  return to_.tag->toString();
}

QString SipMessage::toString() const {
  if (isRequest()) return method() + QStringLiteral(" (cseq ") + QString::number(cseqNumber()) + u')';
  return QString::number(statusCode_) + u' ' + reason_ + QStringLiteral(" (") + cseqMethod() + u')';
}

QString SipMessage::wireText(qsizetype contentLength, QStringView bodyText) const {
  // Exact size first, then one allocation written in place.
  const QString status = isResponse() ? QString::number(statusCode_) : QString();
  if (!isResponse() && (hasUnsafe(*method_) || hasUnsafe(requestUri_))) throw SipFormatError("unsafe request line");
  qsizetype total =
      isResponse() ? 8 + status.size() + 1 + reason_.size() + 2 : method_->size() + 1 + requestUri_.size() + 10;
  for (const auto& f : fields_) {
    if (f.known >= 0 && (flagsOf(f.known) & kContentLength)) continue;
    total += f.name.size() + 2 + f.value.size() + 2;
  }
  const QString length = QString::number(contentLength);
  total += 16 + length.size() + 4 + bodyText.size();

  QString out(total, Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  if (isResponse()) {
    d = writeAscii(d, "SIP/2.0 ");
    d = writeText(d, status);
    *d++ = u' ';
    for (QChar c : reason_) {
      const char16_t u = c.unicode();
      *d++ = (u == '\r' || u == '\n' || u == 0) ? u' ' : u;
    }
  } else {
    d = writeText(d, *method_);
    *d++ = u' ';
    d = writeText(d, requestUri_);
    d = writeAscii(d, " SIP/2.0");
  }
  d = writeAscii(d, "\r\n");
  for (const auto& f : fields_) {
    if (f.known >= 0 && (flagsOf(f.known) & kContentLength)) continue;
    // Checked while copied; a refused message is thrown away whole.
    if ((copyChecked(d + f.name.size() + 2, f.value) && unsafeValue(f.value)) || (f.known < 0 && hasUnsafe(f.name)))
      throw SipFormatError("unsafe value in header " + f.name.toString().toStdString());
    d = writeCanonical(d, f.name, f.known);
    d = writeAscii(d, ": ");
    d += f.value.size();
    d = writeAscii(d, "\r\n");
  }
  d = writeAscii(d, "Content-Length: ");
  d = writeText(d, length);
  d = writeAscii(d, "\r\n\r\n");
  d = writeText(d, bodyText);
  Q_ASSERT(d == reinterpret_cast<char16_t*>(out.data()) + total);
  return out;
}

QString SipMessage::serialize() const {
  // ASCII text not made into bytes yet goes out as it is.
  if (bodyBytesPending_) return wireText(bodySize_, pendingText());
  // The length of the text written: differs from the bytes held when they are not UTF-8.
  const QString& text = body();
  return wireText(utf8Length(text), text);
}

QByteArray SipMessage::serializeUtf8() const {
  QByteArray out = wireText(bodySize_, {}).toUtf8();
  if (bodySize_ > 0) {
    out.reserve(out.size() + bodySize_);
    out.append(bodyBytes());
  }
  return out;
}

QStringView SipMessage::pendingText() const {
  return bodyText_ ? QStringView(*bodyText_) : QStringView(bodyFrame_).sliced(bodyFrom_, bodySize_);
}

QByteArrayView SipMessage::bodyBytes() const {
  if (bodyBytesPending_) {
    bodyData_ = pendingText().toLatin1();  // ASCII: the same bytes
    bodyFrom_ = 0;
    bodyBytesPending_ = false;
    bodyFrame_ = QString();
  }
  return QByteArrayView(bodyData_.constData() + bodyFrom_, bodySize_);
}

const QString& SipMessage::body() const {
  if (!bodyText_) {
    bodyText_ = bodyBytesPending_ ? pendingText().toString() : QString::fromUtf8(bodyBytes());
    bodyFrame_ = QString();
  }
  return *bodyText_;
}

void SipMessage::setBody(const QString& body) {
  bodyData_ = body.toUtf8();
  bodyFrom_ = 0;
  bodySize_ = bodyData_.size();
  bodyBytesPending_ = false;
  bodyText_ = body;
  bodyFrame_ = QString();
}

namespace {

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

SipMessage::Defect SipMessage::parseHead(SipMessage& msg, QStringView head,
                                         const QVarLengthArray<qsizetype, 64>& lineFeeds, QString* decoded) {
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

void SipMessage::refuse(SipMessage&& msg, Defect defect) {
  if (!msg.isRequest()) throw SipFormatError(defect.what);
  throw SipFormatError(defect.what, defect.status, std::make_shared<const SipMessage>(std::move(msg)));
}

SipMessage parseSipMessage(QStringView text) { return SipMessage::parseText(text, nullptr); }

SipMessage parseSipMessage(const QString& frame) { return SipMessage::parseText(frame, &frame); }

SipMessage SipMessage::parseText(QStringView text, const QString* frame) {
  if (text.size() > kMaxSipMessageLength) throw SipFormatError("SIP message too large");
  qsizetype sepLen = 0;
  QVarLengthArray<qsizetype, 64> lineFeeds;  // reused to cut the lines
  const qsizetype sep = findHeadEnd(text.utf16(), text.size(), sepLen, lineFeeds);
  const QStringView head = sep < 0 ? text : text.left(sep);
  if (head.isEmpty()) throw SipFormatError("empty SIP message");
  SipMessage msg;
  SipMessage::Defect defect = SipMessage::parseHead(msg, head, lineFeeds);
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
  if (defect) SipMessage::refuse(std::move(msg), defect);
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
  SipMessage::Defect defect = SipMessage::parseHead(msg, head, lineFeeds, &head);
  const qsizetype received = sep >= 0 ? std::max<qsizetype>(frame.size() - sep - sepLen, 0) : 0;
  if (!defect && msg.contentLength_ && *msg.contentLength_ > received) defect = {"bad content-length"};
  if (defect) SipMessage::refuse(std::move(msg), defect);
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

std::optional<QString> headerParam(const std::optional<QString>& value, QStringView name, bool afterAngle) {
  if (!value) return std::nullopt;
  const auto v = paramView(*value, name, afterAngle);
  if (!v) return std::nullopt;
  return v->toString();
}

std::optional<QString> topViaBranch(const SipMessage& message) {
  const auto branch = message.viaBranch();
  if (!branch) return std::nullopt;
  return branch->toString();
}

QString nameAddrUri(QStringView value) { return nameAddrUriView(value).toString(); }

QStringList splitHeaderList(QStringView value) {
  QStringList out;
  forEachListPiece(value, [&](QStringView piece) { out.append(piece.toString()); });
  return out;
}

QString canonicalHeaderName(QStringView lowerName) {
  const QString lower = lowerName.toString();
  QString out(lower.size(), Qt::Uninitialized);
  writeCanonical(reinterpret_cast<char16_t*>(out.data()), lower, knownIndex(lower));
  return out;
}

QString expandCompactName(const QString& lowerName) {
  if (lowerName.size() == 1)
    if (const char* full = compactFull(lowerName[0].unicode())) return QString::fromLatin1(full);
  return lowerName;
}

}  // namespace tarn::sip
