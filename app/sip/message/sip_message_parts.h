#pragma once
// What the SIP message's files share: scanning of UTF-16 text, the header names the stack
// knows, the readers of header values and the grammar checks of the parser.
// Pure functions and tables built at load time; any thread.

#include "app/sip/message/sip_message.h"

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QVarLengthArray>

#include <array>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarn::sip::detail {

// --- scanning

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
[[gnu::noinline]] bool isNonAsciiSpace(char16_t c);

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
inline bool isAscii(QStringView v) {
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
inline bool copyAscii(char16_t* dst, QStringView v) {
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
inline qsizetype nextChar(const char16_t* p, qsizetype from, qsizetype n, char16_t c) {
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

inline qsizetype nextLineFeed(const char16_t* p, qsizetype from, qsizetype n) { return nextChar(p, from, n, u'\n'); }

// Index of c in v from a position, or -1.
inline qsizetype indexIn(QStringView v, char16_t c, qsizetype from = 0) {
  const qsizetype i = nextChar(v.utf16(), from, v.size(), c);
  return i < v.size() ? i : -1;
}

// --- header names (sip_header_names.cpp)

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

// Built once at load time: the parser reads them for every header line.
extern const std::vector<KnownName> kKnownNames;
inline const std::vector<KnownName>& knownNames() { return kKnownNames; }
// Known index of each compact form, by letter.
extern const std::array<int, 26> kCompactKnown;

// Index into knownNames() of a lower-case name, or -1.
int knownIndex(QStringView lower);
inline unsigned flagsOf(int known) { return known >= 0 ? knownNames()[known].flags : 0; }
// Known index of a name in any case, or -1.
int knownIndexAnyCase(QStringView name);
// The full name of a compact form ("v": "via"), or null.
const char* compactFull(char16_t c);
// A method as one of the shared strings, so that parsing allocates none for it (methods are
// case-sensitive: no other spelling is one of these); else a copy.
QString sharedOrCopy(QStringView v);

// --- header values (sip_header_values.cpp)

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
bool equalsIgnoringAsciiCase(QStringView a, QStringView b);
// The value of parameter `name` (unquoted); afterAngle: only after the last ">".
std::optional<QStringView> paramView(QStringView text, QStringView name, bool afterAngle);
// Index of the quote closing the quoted string that opens at from, or -1 (a backslash escapes
// the next character).
qsizetype quotedEnd(QStringView v, qsizetype from);
// The URI between the "<" at lt and the ">" at gt.
QStringView bracketedUri(QStringView value, qsizetype lt, qsizetype gt);
// The URI of an address value: the one in angle brackets, else the bare one.
QStringView nameAddrUriView(QStringView value);
SipMessage::NameAddr parseNameAddr(QStringView v);
// The bindings of a Contact value; with check, true when one of them (or an empty one between
// commas) breaks the grammar.
bool addBindings(QVarLengthArray<SipMessage::ContactBinding, 1>& out, QStringView value, bool check = false);
// CR or LF anywhere, or a NUL that is not escaped inside a quoted string (RFC 3261 quoted-pair
// allows that one; intmeth of RFC 4475 has it).
bool unsafeValue(QStringView v);
// CR, LF or NUL anywhere.
bool hasUnsafe(QStringView v);
// Decimal integer with an optional sign; none when it is not one or does not fit.
std::optional<qint64> parseDecimal(QStringView v);
// The number and the method of a CSeq value (0 and empty when it has none).
qint64 cseqNumberOf(QStringView v);
QString cseqMethodOf(QStringView v);

// --- the grammar of the headers the stack reads, RFC 3261 section 25 (sip_grammar.cpp)

constexpr bool isAsciiAlpha(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

// A URI starts with its scheme: ALPHA *(ALPHA / DIGIT / "+" / "-" / ".") ":".
bool hasScheme(QStringView uri);
// One Via value: sent-protocol and sent-by before the first ";", then parameters.
bool badVia(QStringView piece);
// One address, bracketed or bare (From, To, one Contact binding): a display name of tokens or one
// quoted string, balanced quotes, a URI with a scheme where no brackets enclose it (and then
// without "?", which only a bracketed URI may carry), and no empty parameter. firstLt, firstGt:
// the first "<" and the ">" after it (-1: none), when the caller has them.
bool badNameAddr(QStringView v, qsizetype firstLt = -2, qsizetype firstGt = -2);
// CSeq: 1*DIGIT LWS Method, the number below 2**32.
bool badCSeq(QStringView v);
// "SIP/" 1*DIGIT "." 1*DIGIT: a version, if not ours.
bool isSipVersion(QStringView v);
// Whether the head holds a NUL, or a CR other than the lineEndCrs that end its lines: then the
// fields are checked one by one as the serialiser checks them. Eight units a step.
// True when v holds a NUL; crs gets the number of its CRs.
bool hasNulCountingCrs(QStringView v, qsizetype& crs);

// --- reading a frame (sip_message_parse.cpp)

// The steps of parseSipMessage, filling the message's own members (a friend of SipMessage).
class SipMessageParser {
 public:
  // A grammar fault found while parsing; the first one counts.
  struct Defect {
    const char* what = nullptr;
    int status = 400;
    explicit operator bool() const { return what != nullptr; }
  };
  // With the frame that text views, an ASCII body is kept as a slice of it.
  static SipMessage parseText(QStringView text, const QString* frame);
  // Start line and headers; leaves Content-Length in the message's contentLength_. lineFeeds
  // holds at least the positions of the line feeds in head. With decoded (the text head views),
  // the head is taken over instead of copied.
  static Defect parseHead(SipMessage& msg, QStringView head, const QVarLengthArray<qsizetype, 64>& lineFeeds,
                          QString* decoded = nullptr);
  // Throws for the defect, with the message for a request.
  [[noreturn]] static void refuse(SipMessage&& msg, Defect defect);
};

// --- writing (sip_message_serialize.cpp)

// Writes the wire form of a lower-case name (same length as the name) at dst.
char16_t* writeCanonical(char16_t* dst, QStringView lower, int known);

}  // namespace tarn::sip::detail
