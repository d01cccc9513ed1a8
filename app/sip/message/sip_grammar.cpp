// The grammar checks of the headers the stack reads (RFC 3261 section 25), as the parser applies them.
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_parts.h"

namespace tarn::sip {

namespace detail {

// The first character must be a letter; letters, digits, "+", "-" and "." may follow up to the
// first ":". Scanning stops there, so "sip:" alone passes, while "5ip:x" and text without a colon
// fail.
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
    // Starts true so that the first ";" is not taken for an empty parameter. In ";tag=a;" the last
    // ";" clears it again, nothing follows, and the end of the text reports the empty parameter.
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
  // Position of the next quote at or after i. A quote that comes before the next ";" is skipped
  // whole, since a ";" inside a quoted value separates nothing.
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
    // j rests on the parameter's first non-blank character, so no quote has been passed and the
    // remembered position still holds.
    i = j;
  }
  return false;
}

// A piece must have something before its first ";"; one without parameters passes, and what stands
// before the ";" is not looked at here.
bool badVia(QStringView piece) {
  const qsizetype semi = indexIn(piece, u';');
  if (semi == 0) return true;
  return semi > 0 && badParams(piece.sliced(semi));
}

// firstLt and firstGt are brackets the caller has already looked for: -1 means searched and not
// found, anything lower means not searched yet. They spare a second scan of the same text.
bool badNameAddr(QStringView v, qsizetype firstLt, qsizetype firstGt) {
  const char16_t* p = v.utf16();
  const qsizetype n = v.size();
  if (n == 0) return true;
  qsizetype lt = -1;
  if (p[0] == '"') {
    const qsizetype close = quotedEnd(v, 0);
    if (close < 0) return true;
    lt = close + 1;
    while (lt < n && (p[lt] == ' ' || p[lt] == '\t')) ++lt;
    // Only a bracketed URI may follow a quoted display name, with nothing but blanks between.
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
    // The caller's ">" belongs to the caller's "<" only. In "A <b>" <sip:x>, quotes included,
    // firstLt is 3 inside the name but lt is 8, so the closing bracket is searched again from
    // there.
    const qsizetype gt = lt == firstLt && firstGt >= -1 ? firstGt : indexIn(v, u'>', lt + 1);
    if (gt < 0) return true;
    qsizetype i = gt + 1;
    while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
    if (i < n && p[i] != ';') return true;
    params = v.sliced(i);
  } else {
    // Without brackets the first ";" ends the URI and starts the header's parameters. A "?" is
    // refused because RFC 3261 wants such a URI in brackets.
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

bool badCSeq(QStringView v) {
  const QStringView t = trimmedView(v);
  const char16_t* p = t.utf16();
  const qsizetype size = t.size();
  qsizetype i = 0;
  qint64 n = 0;
  while (i < size && isDigit(p[i])) {
    n = n * 10 + (p[i] - '0');
    // Testing at each digit keeps n far from overflowing 64 bits, however long the number is:
    // 4294967295 passes and 4294967296 is refused.
    if (n > 0xffffffffLL) return true;
    ++i;
  }
  if (i == 0 || i >= size || (p[i] != ' ' && p[i] != '\t')) return true;
  while (i < size && (p[i] == ' ' || p[i] == '\t')) ++i;
  const qsizetype start = i;
  while (i < size && isTokenChar(p[i])) ++i;
  // The method must be there and must reach the end: "1 INVITE" passes, "1" and "1 INVITE x" do
  // not.
  return i == start || i != size;
}

// Checks the form only, not which version it is: "SIP/2.0" and "SIP/7.0" both pass, "SIP/2." and
// "sip/2.0" do not.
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

// crs is the full count only when the result is false; a NUL ends the work early.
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
    // A matching lane compares as all ones, which is -1, so subtracting it adds one to that lane's
    // count.
    count = _mm_sub_epi16(count, _mm_cmpeq_epi16(x, cr));
  }
  if (_mm_movemask_epi8(nul)) return true;
  alignas(16) quint16 lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), count);
  for (quint16 c : lanes) crs += c;
#endif
  // Takes the last units that do not fill a vector of eight, or the whole text where SSE2 is
  // absent.
  for (; i < n; ++i) {
    if (p[i] == 0) return true;
    crs += p[i] == u'\r';
  }
  return false;
}

}  // namespace detail

using namespace detail;

}  // namespace tarn::sip
