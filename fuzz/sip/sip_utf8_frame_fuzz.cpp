// Fuzzes parsing from the UTF-8 bytes of a frame: no crash, the message reads as the decoded text
// of the same frame does (parsed from the frame's text and from a view of it), and the body bytes
// are kept and written out exactly as received.
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_serialize.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <cstdlib>

using tarn::sip::parseSipMessage;
using tarn::sip::serializeSipMessageUtf8;
using tarn::sip::SipFormatError;
using tarn::sip::SipMessage;

namespace {

bool sameFields(const SipMessage& a, const SipMessage& b) {
  if (a.fields().size() != b.fields().size()) return false;
  for (size_t i = 0; i < a.fields().size(); ++i)
    if (a.fields()[i].name != b.fields()[i].name || a.fields()[i].value != b.fields()[i].value) return false;
  return a.method() == b.method() && a.requestUri() == b.requestUri() && a.statusCode() == b.statusCode() &&
         a.reason() == b.reason();
}

// The bytes after the head, as the text form cuts them.
QByteArray tailOf(const QByteArray& frame) {
  qsizetype sep = frame.indexOf("\r\n\r\n"), len = 4;
  if (sep < 0) {
    sep = frame.indexOf("\n\n");
    len = 2;
  }
  return sep < 0 ? QByteArray() : frame.sliced(sep + len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray frame(reinterpret_cast<const char*>(data), qsizetype(size));
  std::optional<SipMessage> fromBytes, fromText;
  try {
    fromBytes = parseSipMessage(frame);
  } catch (const SipFormatError&) {
  }
  const QString text = QString::fromUtf8(frame);
  try {
    fromText = parseSipMessage(text);
  } catch (const SipFormatError&) {
  }
  // The text frame itself (body shared with it) and a view of it (body copied) read alike.
  std::optional<SipMessage> fromView;
  try {
    fromView = parseSipMessage(QStringView(text));
  } catch (const SipFormatError&) {
  }
  if (fromView.has_value() != fromText.has_value()) std::abort();
  if (fromView && (!sameFields(*fromView, *fromText) || fromView->bodyBytes() != fromText->bodyBytes() ||
                   fromView->body() != fromText->body() ||
                   serializeSipMessageUtf8(*fromView) != serializeSipMessageUtf8(*fromText)))
    std::abort();
  // Only a body that is not UTF-8 may tell them apart: its length counts other bytes once decoded
  // (text frames are UTF-8 by the WebSocket rules).
  const bool utf8 = text.toUtf8() == frame;
  if (utf8 && fromBytes.has_value() != fromText.has_value()) std::abort();
  if (!fromBytes || !fromText) return 0;
  if (!sameFields(*fromBytes, *fromText)) std::abort();

  // The received bytes, cut by Content-Length; the text form agrees whenever they are UTF-8.
  QByteArray body = tailOf(frame);
  if (const auto n = fromBytes->contentLength(); n && *n < body.size()) body.truncate(qsizetype(*n));
  if (fromBytes->bodyBytes() != body) std::abort();
  if (QString::fromUtf8(body).toUtf8() == body &&
      (fromText->bodyBytes() != body || fromText->body() != fromBytes->body()))
    std::abort();

  QByteArray wire;
  try {
    wire = serializeSipMessageUtf8(*fromBytes);
  } catch (const SipFormatError&) {
    std::abort();  // whatever parses must go out again
  }
  try {
    const SipMessage again = parseSipMessage(wire);
    if (again.bodyBytes() != body || again.contentLength() != body.size()) std::abort();
  } catch (const SipFormatError&) {
    if (QString::fromUtf8(wire).size() <= tarn::sip::kMaxSipMessageLength) std::abort();
  }
  return 0;
}
