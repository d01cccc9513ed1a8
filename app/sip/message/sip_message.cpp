/*
 * Keeps a message as an ordered list of header fields, with the values of the typed headers parsed
 * beside it. The fields are views into text that the message holds, so new names and values are
 * stored before a field refers to them. Each change to a header edits the list first and then
 * parses the typed values of that kind again from it, which keeps the two in step. The body exists
 * as bytes, as text or as a part of the received frame, and a missing form is made when it is
 * first read.
 */
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_parts.h"

#include <algorithm>

namespace tarn::sip {

using namespace detail;

SipFormatError::SipFormatError(const char* what, int status, std::shared_ptr<const SipMessage> framed)
    : std::runtime_error(what), status_(status), framed_(std::move(framed)) {}

// Gives method() something lasting to refer to when the message is a response.
const QString& SipMessage::emptyString() {
  static const QString empty;
  return empty;
}

// Setting method_, even to an empty string, is what makes the message a request; response() leaves
// it unset.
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
    // A field with a known name carries its index, so comparing integers is enough, and a miss
    // here needs no second search by text.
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

// A header with an empty value counts as present.
bool SipMessage::hasHeader(QStringView name) const { return header(name).has_value(); }

// Replaced and removed texts are not taken out of kept_ here, so it grows with each call while
// earlier views stay valid.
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
      // With Via and From stored, a second Via goes in at index 1, before From. The parsing of the
      // top Via and headerNames() rely on this grouping.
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
  // The end iterator stands for "not found yet". Nothing is erased until it has been replaced by a
  // real position, and later erasures lie behind that position, so it stays valid throughout.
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
  // Has to follow the change to the list, because the typed values are read back from it.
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
  // With no field of the name left, the refresh only resets the typed value to its absent state.
  if (const unsigned kinds = flagsOf(knownIndexAnyCase(name)) & kTyped) refreshTyped(kinds);
}

// Resets the values of the given kinds first, so a header that is gone reads as absent, then fills
// them in one walk over the fields.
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
    // Only the first value of these kinds is read: with two Via fields the top one sets the
    // branch, and the second finds its bit already cleared.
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

// Valid only while the bytes are pending. The text is ASCII then, so bodySize_ counts units as
// well as bytes.
QStringView SipMessage::pendingText() const {
  return bodyText_ ? QStringView(*bodyText_) : QStringView(bodyFrame_).sliced(bodyFrom_, bodySize_);
}

QByteArrayView SipMessage::bodyBytes() const {
  if (bodyBytesPending_) {
    // Must run before the lines below, since pendingText() may still read the frame and its
    // offset. The new array holds the body alone, hence the offset of 0.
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
    // Lets go of the received frame. If the bytes are still pending, pendingText() takes them from
    // bodyText_ from now on.
    bodyFrame_ = QString();
  }
  return *bodyText_;
}

// Fills both forms at once, so neither getter has to convert. The size is in UTF-8 bytes, not
// characters: a body of "é" has size 2.
void SipMessage::setBody(const QString& body) {
  bodyData_ = body.toUtf8();
  bodyFrom_ = 0;
  bodySize_ = bodyData_.size();
  bodyBytesPending_ = false;
  bodyText_ = body;
  bodyFrame_ = QString();
}

}  // namespace tarn::sip
