#pragma once
// SIP messages over WebSocket (one message per text frame): the in-memory record, the parser,
// and the small text helpers the rest of the SIP stack reads headers with. The wire text a
// message goes out as is written by sip_message_serialize.h.
// Plain values, no Qt object model, no threads: safe to use anywhere, owned by whoever made them.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>
#include <QtCore/QVarLengthArray>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarn::sip {

class SipMessage;
namespace detail {
class SipMessageParser;
}  // namespace detail

// The one error of parsing and serialising; what() is one of the fixed messages
// ("SIP message too large", "bad start line", "missing via", ...).
class SipFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // A request whose head was read whole but breaks the grammar: the status to refuse it with
  // (400, or 505 for another SIP version) and the request as read, for the refusal to copy its
  // Via, From, To, Call-ID and CSeq from. Nothing else of it is to be acted on.
  SipFormatError(const char* what, int status, std::shared_ptr<const SipMessage> framed);
  // 0 when the frame cannot be answered (a response, or a request without the headers a
  // response needs).
  int status() const { return status_; }
  const SipMessage* framed() const { return framed_.get(); }

 private:
  int status_ = 0;
  std::shared_ptr<const SipMessage> framed_;
};

// Largest frame accepted, in UTF-16 code units (a UTF-8 frame: once decoded).
inline constexpr qsizetype kMaxSipMessageLength = 65535;

class SipMessage {
 public:
  // A request: method and Request-URI as written (methods are case-sensitive).
  static SipMessage request(const QString& method, const QString& requestUri);
  // A response with its status code and reason phrase.
  static SipMessage response(qint64 statusCode, const QString& reason);

  bool isResponse() const { return !method_.has_value(); }
  bool isRequest() const { return method_.has_value(); }
  // Empty for a response.
  const QString& method() const { return method_ ? *method_ : emptyString(); }
  const QString& requestUri() const { return requestUri_; }
  qint64 statusCode() const { return statusCode_; }
  const QString& reason() const { return reason_; }
  void setReason(const QString& reason) { reason_ = reason; }
  void setRequestUri(const QString& uri) { requestUri_ = uri; }

  // The body as received: the bytes Content-Length counts, shared with a parsed UTF-8 frame.
  // Views stay valid while the message lives (not reassigned).
  QByteArrayView bodyBytes() const;
  // The body decoded as UTF-8.
  // Each form is made from the other on first use and kept: not for concurrent first reads of
  // one message from two threads.
  const QString& body() const;
  void setBody(const QString& body);

  // First value of the header (name matched case-insensitively), or none.
  std::optional<QString> header(QStringView name) const;
  // All values in order; empty when absent.
  QStringList headerValues(QStringView name) const;
  bool hasHeader(QStringView name) const;
  // Replaces all values of the name by one; an existing name keeps its place in the order.
  void setHeader(QStringView name, const QString& value);
  // Appends a value; a new name goes to the end of the order.
  void addHeader(QStringView name, const QString& value);
  void removeHeader(QStringView name);
  // Header names (lower case) in order of first insertion.
  QStringList headerNames() const;

  // The headers the stack reads, parsed once when the message is parsed or the header is set.
  // Views point into text the message owns: valid while the message lives (not reassigned).
  struct NameAddr {
    QStringView uri;                 // between "<" and ">", else the part before the first ";"
    std::optional<QStringView> tag;  // ";tag=" after the URI
  };
  // One binding of a Contact header (a value may carry several, cut at commas).
  struct ContactBinding {
    QStringView text;                    // the whole binding
    QStringView uri;                     // "*" for the wildcard
    std::optional<QStringView> expires;  // ";expires=" after the URI
  };
  // First Call-ID value; empty when absent.
  QStringView callId() const { return callId_; }
  // CSeq number (0 when absent or not a number) and method (as written, empty when missing).
  qint64 cseqNumber() const { return cseqNumber_; }
  const QString& cseqMethod() const { return cseqMethod_; }
  // First From and To values (empty when absent).
  const NameAddr& from() const { return from_; }
  const NameAddr& to() const { return to_; }
  // Branch of the top Via, or none.
  std::optional<QStringView> viaBranch() const { return viaBranch_; }
  // Every binding of every Contact value, in order.
  const QVarLengthArray<ContactBinding, 1>& contacts() const { return contacts_; }
  // URI of the first Contact binding, or none.
  std::optional<QStringView> contactUri() const {
    if (contacts_.isEmpty()) return std::nullopt;
    return contacts_.front().uri;
  }
  // Content-Length as received (none when absent or not a number); the serialiser writes its own.
  std::optional<qint64> contentLength() const { return contentLength_; }
  // Tag of the first To value, or none.
  std::optional<QString> toTag() const;

  // One entry per value; the values of one name are kept together in the order of first
  // insertion of the name, so this list is exactly the wire order. Name and value point into
  // text the message owns, as the parsed headers above do.
  struct Field {
    QStringView name;  // lower case
    QStringView value;
    int known = -1;  // index into the parser's table of well-known names, -1 for others
  };
  const std::vector<Field>& fields() const { return fields_; }

 private:
  friend SipMessage parseSipMessage(QStringView text);
  friend SipMessage parseSipMessage(const QString& frame);
  friend SipMessage parseSipMessage(const QByteArray& frame);
  friend class detail::SipMessageParser;
  // The writer sends a body not yet made into bytes as the text it is.
  friend QString serializeSipMessage(const SipMessage& message);
  friend QByteArray serializeSipMessageUtf8(const SipMessage& message);
  static const QString& emptyString();
  void appendField(QStringView lowerName, QStringView value, int known);
  // Keeps text for the fields to point into.
  QStringView keep(const QString& text);
  // Parses the typed headers of the given kinds again from the fields.
  void refreshTyped(unsigned kinds);

  std::optional<QString> method_;
  QString requestUri_;
  qint64 statusCode_ = 0;
  QString reason_;
  std::vector<Field> fields_;
  // The body: bodySize_ bytes at bodyFrom_ of bodyData_ (the received frame, or bytes of its
  // own); from a text frame with an ASCII body, only the text until the bytes are asked for:
  // bodyText_, or bodySize_ units at bodyFrom_ of the received text frame bodyFrame_.
  mutable QByteArray bodyData_;
  mutable qsizetype bodyFrom_ = 0;
  qsizetype bodySize_ = 0;
  mutable bool bodyBytesPending_ = false;
  mutable std::optional<QString> bodyText_;
  mutable QString bodyFrame_;
  // The ASCII body text not yet turned into bytes.
  QStringView pendingText() const;
  // What the fields point into: the parsed header text (names lower-cased and folded lines
  // joined in place), then every name and value set afterwards.
  QString text_;
  std::vector<QString> kept_;

  QStringView callId_;
  qint64 cseqNumber_ = 0;
  QString cseqMethod_;
  NameAddr from_, to_;
  std::optional<QStringView> viaBranch_;
  QVarLengthArray<ContactBinding, 1> contacts_;
  std::optional<qint64> contentLength_;
};

// An owned copy of an optional view.
inline std::optional<QString> copied(std::optional<QStringView> v) {
  if (!v) return std::nullopt;
  return v->toString();
}

// Parses one received frame; throws SipFormatError. Besides the framing (start line, the five
// mandatory headers, one Content-Length no longer than the body), the headers the stack reads
// are checked against RFC 3261's grammar: the Request-URI has a scheme, CSeq is a 32-bit number
// and the request's own method, Via and Contact have no empty parameters or list elements,
// From, To and Contact have balanced quotes and token or quoted display names, and no value
// holds a NUL (other than an escaped one in a quoted string) or a CR. Whatever parses can be
// serialised again.
SipMessage parseSipMessage(QStringView text);
// The same from a text frame as received: an ASCII body stays in the frame (shared, not copied)
// until it is asked for.
SipMessage parseSipMessage(const QString& frame);
// The same from the UTF-8 bytes of a frame: the head is decoded, the body kept as a slice of the
// frame (no copy).
SipMessage parseSipMessage(const QByteArray& frame);

// Value of ";name=value" in a header value (name in any ASCII case, quotes removed). With
// afterAngle the search starts after the last ">" so that URI parameters are not seen.
std::optional<QString> headerParam(const std::optional<QString>& value, QStringView name, bool afterAngle = false);
inline std::optional<QString> tagParam(const std::optional<QString>& value) { return headerParam(value, u"tag", true); }
std::optional<QString> topViaBranch(const SipMessage& message);
// URI of a name-addr: between "<" and ">", else the part before the first ";", trimmed.
QString nameAddrUri(QStringView value);
// Pieces of a header value cut at commas outside quotes and angle brackets, trimmed, no empties.
QStringList splitHeaderList(QStringView value);
// Header name as written on the wire (Call-ID, CSeq, WWW-Authenticate, Max-Forwards, ...).
QString canonicalHeaderName(QStringView lowerName);
// Full lower-case name for a compact form ("v" -> "via"), or the name itself.
QString expandCompactName(const QString& lowerName);

}  // namespace tarn::sip
