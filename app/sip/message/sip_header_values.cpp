// Readers of header values: lists, parameters, addresses, Contact bindings, numbers and CSeq.
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_parts.h"

#include <algorithm>

namespace tarn::sip {

namespace detail {

[[gnu::noinline]] bool isNonAsciiSpace(char16_t c) { return QChar::isSpace(char32_t(c)); }

// Reads as many units from b as a has, so b must be at least as long. The lengths themselves are
// not compared; the caller cuts its slice to the name's length.
bool equalsIgnoringAsciiCase(QStringView a, QStringView b) {
  const char16_t* p = a.utf16();
  const char16_t* q = b.utf16();
  for (qsizetype i = 0, n = a.size(); i < n; ++i)
    if (lowerAscii(p[i]) != lowerAscii(q[i])) return false;
  return true;
}

// Finds the first parameter of the name that has a value; the view returned points into text.
// Surrounding quotes are dropped, but backslashes inside them stay as written.
std::optional<QStringView> paramView(QStringView text, QStringView name, bool afterAngle) {
  if (afterAngle) {
    // In "<sip:a@b;tag=1>;tag=2" this leaves ";tag=2", so the URI's own tag is not found. Text
    // without a ">" is searched whole.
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
    // A longer name that merely begins with this one stops here, as "tagx=1" does for "tag", and
    // so does a parameter without a value, such as ";lr".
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
      // An empty value counts as no parameter: "tag=" gives none, whereas a quoted empty value
      // gives an empty view.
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

// from is the index of the opening quote; the result is the index of the closing one, or -1 when
// there is none.
qsizetype quotedEnd(QStringView v, qsizetype from) {
  // Usually no backslash comes before the closing quote: two scans, 8 units a step.
  const qsizetype quote = indexIn(v, u'"', from + 1);
  if (quote < 0) return -1;
  const qsizetype escape = indexIn(v.first(quote), u'\\', from + 1);
  if (escape < 0) return quote;
  const char16_t* p = v.utf16();
  // Nothing before the first backslash needs another look. In "a\"b", outer quotes included, the
  // first quote found is at 3 and the backslash at 2; the loop steps over 3 and returns 5.
  for (qsizetype i = escape, n = v.size(); i < n; ++i) {
    const char16_t c = p[i];
    if (c == '\\')
      ++i;
    else if (c == '"')
      return i;
  }
  return -1;
}

// The brackets must be in order, with lt before gt. Empty brackets give an empty view, which is
// why emptiness is tested before the ends are read.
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
  // An unclosed quote gives -1, and the maximum then keeps the search at the start of the name
  // instead of moving it before the text.
  if (from < value.size() && value[from] == u'"') from = std::max(quotedEnd(value, from), from);
  const qsizetype lt = indexIn(value, u'<', from);
  if (lt >= 0) {
    const qsizetype gt = indexIn(value, u'>', lt + 1);
    if (gt > lt) return bracketedUri(value, lt, gt);
  }
  // Without a complete pair of brackets, everything up to the first ";" is taken as the URI.
  const qsizetype semi = indexIn(value, u';');
  return trimmedView(semi >= 0 ? value.left(semi) : value);
}

SipMessage::NameAddr parseNameAddr(QStringView v) { return {nameAddrUriView(v), paramView(v, u"tag", true)}; }

// Appends to out without clearing it, so several Contact values can be gathered by repeated calls.
// The views point into value, whose text must outlive them. The result is true only when check is
// set and a piece or the list itself breaks the grammar.
bool addBindings(QVarLengthArray<SipMessage::ContactBinding, 1>& out, QStringView value, bool check) {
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
        // A lone "*" is exempt because it has no scheme and would fail as an address. Once a fault
        // is found no later piece is tested, so a good one cannot overwrite the result.
        if (check && !bad && !(piece.size() == 1 && piece.front() == u'*')) bad = badNameAddr(piece, lt, gt);
      },
      check ? &bad : nullptr);
  return bad;
}

// A NUL passes only when a backslash escapes it inside quotes. A line break is refused even there,
// since on the wire it would end the header line.
bool unsafeValue(QStringView v) {
  const char16_t* p = v.utf16();
  bool inQuotes = false;
  for (qsizetype i = 0, n = v.size(); i < n; ++i) {
    const char16_t c = p[i];
    if (c == u'\r' || c == u'\n' || c == 0) return true;
    if (c == u'"') {
      inQuotes = !inQuotes;
    } else if (c == u'\\' && inQuotes && i + 1 < n) {
      // Steps over the escaped character, so an escaped quote does not end the quoted part.
      ++i;
      if (p[i] == u'\r' || p[i] == u'\n') return true;
    }
  }
  return false;
}

// Stricter than unsafeValue: quotes and escapes mean nothing here, so an escaped NUL counts too.
// The loop has no early exit and always reads the whole text.
bool hasUnsafe(QStringView v) {
  const char16_t* p = v.utf16();
  bool bad = false;
  for (qsizetype i = 0, n = v.size(); i < n; ++i) bad |= (p[i] == u'\r') | (p[i] == u'\n') | (p[i] == 0);
  return bad;
}

std::optional<qint64> parseDecimal(QStringView v) {
  if (v.isEmpty()) return std::nullopt;
  bool ok = false;
  // Text that is not a number and a number beyond 64 bits both leave ok false, so overflow gives
  // none and not a wrapped value.
  const qint64 n = v.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

// Reads the first word only: "314159 INVITE" gives 314159. A missing or unreadable number gives 0,
// the same as a real 0.
qint64 cseqNumberOf(QStringView v) {
  const QStringView t = trimmedView(v);
  qsizetype e = 0;
  while (e < t.size() && !isWs(t[e])) ++e;
  return parseDecimal(t.left(e)).value_or(0);
}

// The second word is the method, and anything after it is ignored. A value with just a number
// gives an empty string.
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

}  // namespace detail

using namespace detail;

// Copies the view found, so the result does not depend on how long value lives.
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

}  // namespace tarn::sip
