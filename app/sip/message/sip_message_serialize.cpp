// A SIP message written out: its wire text in UTF-16 and UTF-8, and its log line.
#include "app/sip/message/sip_message_serialize.h"

#include "app/sip/message/sip_message_parts.h"

#include <QtCore/QByteArray>

#include <cstring>

namespace tarn::sip {

namespace detail {

qsizetype utf8Length(QStringView v) {
  if (isAscii(v)) return v.size();
  return v.toUtf8().size();
}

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

}  // namespace detail

using namespace detail;

namespace {

// Wire text stating the given Content-Length, followed by bodyText.
QString wireText(const SipMessage& m, qsizetype contentLength, QStringView bodyText) {
  // Exact size first, then one allocation written in place.
  const bool response = m.isResponse();
  const QString& method = m.method();
  const QString& requestUri = m.requestUri();
  const QString& reason = m.reason();
  const std::vector<SipMessage::Field>& fields = m.fields();
  const QString status = response ? QString::number(m.statusCode()) : QString();
  if (!response && (hasUnsafe(method) || hasUnsafe(requestUri))) throw SipFormatError("unsafe request line");
  qsizetype total = response ? 8 + status.size() + 1 + reason.size() + 2 : method.size() + 1 + requestUri.size() + 10;
  for (const auto& f : fields) {
    if (f.known >= 0 && (flagsOf(f.known) & kContentLength)) continue;
    total += f.name.size() + 2 + f.value.size() + 2;
  }
  const QString length = QString::number(contentLength);
  total += 16 + length.size() + 4 + bodyText.size();

  QString out(total, Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  if (response) {
    d = writeAscii(d, "SIP/2.0 ");
    d = writeText(d, status);
    *d++ = u' ';
    for (QChar c : reason) {
      const char16_t u = c.unicode();
      *d++ = (u == '\r' || u == '\n' || u == 0) ? u' ' : u;
    }
  } else {
    d = writeText(d, method);
    *d++ = u' ';
    d = writeText(d, requestUri);
    d = writeAscii(d, " SIP/2.0");
  }
  d = writeAscii(d, "\r\n");
  for (const auto& f : fields) {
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

}  // namespace

QString serializeSipMessage(const SipMessage& m) {
  // ASCII text not made into bytes yet goes out as it is.
  if (m.bodyBytesPending_) return wireText(m, m.bodySize_, m.pendingText());
  // The length of the text written: differs from the bytes held when they are not UTF-8.
  const QString& text = m.body();
  return wireText(m, utf8Length(text), text);
}

QByteArray serializeSipMessageUtf8(const SipMessage& m) {
  QByteArray out = wireText(m, m.bodySize_, {}).toUtf8();
  if (m.bodySize_ > 0) {
    out.reserve(out.size() + m.bodySize_);
    out.append(m.bodyBytes());
  }
  return out;
}

QString describeSipMessage(const SipMessage& m) {
  if (m.isRequest()) return m.method() + QStringLiteral(" (cseq ") + QString::number(m.cseqNumber()) + u')';
  return QString::number(m.statusCode()) + u' ' + m.reason() + QStringLiteral(" (") + m.cseqMethod() + u')';
}

}  // namespace tarn::sip
