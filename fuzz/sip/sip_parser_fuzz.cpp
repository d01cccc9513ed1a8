// Fuzzes the SIP parser on arbitrary frames: no crash, whatever parses serialises, and parses back
// to the same message.
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_serialize.h"

#include <QtCore/QString>

#include <cstdint>
#include <cstdlib>

using tarn::sip::parseSipMessage;
using tarn::sip::serializeSipMessage;
using tarn::sip::SipFormatError;
using tarn::sip::SipMessage;

namespace {

// A reason phrase goes out with its NUL and CR characters as spaces; spacing at its start is not
// read back.
QString sentReason(const QString& reason) {
  QString out = reason;
  for (QChar& c : out)
    if (c == u'\r' || c == u'\n' || c.unicode() == 0) c = u' ';
  qsizetype i = 0;
  while (i < out.size() && (out[i] == u' ' || out[i] == u'\t' || out[i] == u'\v' || out[i] == u'\f')) ++i;
  return out.mid(i);
}

bool sameMessage(const SipMessage& a, const SipMessage& b) {
  if (a.method() != b.method() || a.requestUri() != b.requestUri() || a.statusCode() != b.statusCode() ||
      sentReason(a.reason()) != b.reason() || a.body() != b.body())
    return false;
  // The stored Content-Length is rewritten on output; every other field must survive.
  std::vector<SipMessage::Field> fa, fb;
  for (const auto& f : a.fields())
    if (f.name != u"content-length") fa.push_back(f);
  for (const auto& f : b.fields())
    if (f.name != u"content-length") fb.push_back(f);
  if (fa.size() != fb.size()) return false;
  for (size_t i = 0; i < fa.size(); ++i)
    if (fa[i].name != fb[i].name || fa[i].value != fb[i].value) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  SipMessage first;
  try {
    first = parseSipMessage(text);
  } catch (const SipFormatError&) {
    return 0;
  }
  QString wire;
  try {
    wire = serializeSipMessage(first);
  } catch (const SipFormatError&) {
    std::abort();  // whatever parses must go out again (the parser refuses what output would)
  }
  if (wire.size() > tarn::sip::kMaxSipMessageLength) return 0;
  try {
    const SipMessage second = parseSipMessage(wire);
    if (!sameMessage(first, second)) std::abort();
    // From the second generation on the wire text is stable.
    const QString wire2 = serializeSipMessage(second);
    if (serializeSipMessage(parseSipMessage(wire2)) != wire2) std::abort();
  } catch (const SipFormatError&) {
    std::abort();
  }
  // The parsed headers say what the text helpers read from the same values.
  using tarn::sip::headerParam;
  if (first.viaBranch() != headerParam(first.header(u"via"), u"branch", false)) std::abort();
  if (tarn::sip::copied(first.to().tag) != tarn::sip::tagParam(first.header(u"to"))) std::abort();
  if (tarn::sip::copied(first.from().tag) != tarn::sip::tagParam(first.header(u"from"))) std::abort();
  if (first.callId() != first.header(u"call-id").value_or(QString())) std::abort();
  if (const auto contact = first.header(u"contact")) {
    const QStringList pieces = tarn::sip::splitHeaderList(*contact);
    if (!pieces.isEmpty() && (!first.contactUri() || *first.contactUri() != tarn::sip::nameAddrUri(pieces.front())))
      std::abort();
  }
  (void)first.cseqNumber();
  (void)first.cseqMethod();
  for (const auto& f : first.fields()) {
    (void)tarn::sip::nameAddrUri(f.value);
    (void)tarn::sip::headerParam(f.value.toString(), u"tag", true);
    (void)tarn::sip::splitHeaderList(f.value);
  }
  return 0;
}
