/*
 * Turns the parts of a request into what goes over the wire, and a reply's body and status into
 * values the caller can use. RequestOptions::uri joins base, path and the encoded query into one
 * URL, and RequestBody::encoded gives the body bytes. On the way back acceptsStatus judges the
 * status and fillResponseBody decodes the body into a Response. HttpException carries a failure
 * together with its request and any response, from which httpStatusOf reads the status again. No
 * global state is kept.
 */
#include "app/platform/http/http_types.h"

#include "app/platform/async/handled_failure.h"
#include "app/platform/http/response_body.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <string>

namespace tarn::platform {

Headers::Headers(std::initializer_list<Entry> entries) {
  for (const auto& [name, value] : entries) add(name, value);
}

// Removes the matches in one pass and remembers the index of the first. Later removals lie behind
// that index, so it stays valid for the insert: in a, X, b, x, setting X leaves a, X, b.
void Headers::set(const QString& name, const QString& value) {
  qsizetype at = -1;
  for (qsizetype i = 0; i < entries_.size();) {
    if (entries_[i].first.compare(name, Qt::CaseInsensitive) == 0) {
      if (at < 0) at = i;
      // i stays put after a removal, because the next entry has slid into its place.
      entries_.removeAt(i);
    } else {
      ++i;
    }
  }
  if (at < 0) at = entries_.size();
  entries_.insert(at, {name, value});
}

void Headers::add(const QString& name, const QString& value) { entries_.append({name, value}); }

void Headers::remove(const QString& name) {
  entries_.removeIf([&](const Entry& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool Headers::contains(const QString& name) const {
  for (const auto& e : entries_)
    if (e.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString Headers::value(const QString& name) const {
  for (const auto& e : entries_)
    if (e.first.compare(name, Qt::CaseInsensitive) == 0) return e.second;
  return {};
}

QStringList Headers::values(const QString& name) const {
  QStringList out;
  for (const auto& e : entries_)
    if (e.first.compare(name, Qt::CaseInsensitive) == 0) out.append(e.second);
  return out;
}

void QueryParameters::add(const QString& name, const QString& value) { entries_.append({name, value}); }

// Unlike Headers::set, the new pair goes to the end of the list, and names must match in letter
// case.
void QueryParameters::set(const QString& name, const QString& value) {
  remove(name);
  add(name, value);
}

void QueryParameters::remove(const QString& name) {
  entries_.removeIf([&](const Entry& e) { return e.first == name; });
}

bool QueryParameters::contains(const QString& name) const {
  for (const auto& e : entries_)
    if (e.first == name) return true;
  return false;
}

QStringList QueryParameters::values(const QString& name) const {
  QStringList out;
  for (const auto& e : entries_)
    if (e.first == name) out.append(e.second);
  return out;
}

QByteArray QueryParameters::encoded() const {
  QByteArray out;
  for (const auto& [name, value] : entries_) {
    // A pair adds at least its "=", so out is empty only before the first pair, even if that
    // pair's name and value are empty.
    if (!out.isEmpty()) out += '&';
    // Encoding both sides turns a literal "&" or "=" inside them into %26 or %3D, so the
    // separators stay unambiguous.
    out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return out;
}

RequestBody RequestBody::json(const QJsonValue& value) {
  RequestBody b;
  b.kind_ = Kind::json;
  b.json_ = value;
  return b;
}

RequestBody RequestBody::bytes(const QByteArray& bytes) {
  RequestBody b;
  b.kind_ = Kind::bytes;
  b.bytes_ = bytes;
  return b;
}

// Copies of this body share the one device, and with it the read position.
RequestBody RequestBody::stream(std::shared_ptr<QIODevice> device, qint64 size) {
  RequestBody b;
  b.kind_ = Kind::stream;
  b.device_ = std::move(device);
  b.size_ = size;
  return b;
}

QByteArray RequestBody::encoded() const {
  switch (kind_) {
    case Kind::none:
    case Kind::stream:
      return {};
    case Kind::bytes:
      return bytes_;
    case Kind::json:
      if (json_.isObject()) return QJsonDocument(json_.toObject()).toJson(QJsonDocument::Compact);
      if (json_.isArray()) return QJsonDocument(json_.toArray()).toJson(QJsonDocument::Compact);
      // A string goes out without JSON quotes, so it has to be caught before the scalar case,
      // which would keep them.
      if (json_.isString()) return json_.toString().toUtf8();
      {
        // A scalar: encode it inside an array and take the brackets off.
        const QByteArray wrapped = QJsonDocument(QJsonArray{json_}).toJson(QJsonDocument::Compact);
        // The number 5 is encoded as [5], and dropping the first and last byte leaves 5; true and
        // null work the same way.
        return wrapped.mid(1, wrapped.size() - 2);
      }
  }
  return {};
}

// Without a default case, compilers can warn when a new enumerator has no name here.
QString toString(ResponseType type) {
  switch (type) {
    case ResponseType::json:
      return QStringLiteral("ResponseType.json");
    case ResponseType::bytes:
      return QStringLiteral("ResponseType.bytes");
    case ResponseType::stream:
      return QStringLiteral("ResponseType.stream");
  }
  return {};
}

bool defaultValidateStatus(int status) { return status >= 200 && status < 300; }

StatusValidator acceptEveryStatus() {
  return [](int) { return true; };
}

QUrl RequestOptions::uri() const {
  QString url;
  if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
      path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    url = path;
  } else {
    // Slashes are trimmed on both sides of the joint, so a base ending in "api//" and a path
    // "/v1/x" give "api/v1/x". An empty path gives the trimmed base with no slash added.
    QString base = baseUrl;
    while (base.endsWith(u'/')) base.chop(1);
    QString rest = path;
    while (rest.startsWith(u'/')) rest.remove(0, 1);
    url = rest.isEmpty() ? base : base + u'/' + rest;
  }
  QByteArray encoded = url.toUtf8();
  const QByteArray q = query.encoded();
  // The path may bring a query of its own: "x?a=1" with the parameter b=2 becomes "x?a=1&b=2".
  if (!q.isEmpty()) encoded += (encoded.contains('?') ? '&' : '?') + q;
  // Parsed as already encoded text, so a %20 from the query does not become %2520.
  return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

bool RequestOptions::acceptsStatus(int status) const {
  // Calling an empty std::function throws, hence the fallback.
  return validateStatus ? validateStatus(status) : defaultValidateStatus(status);
}

QString toString(HttpFailureKind kind) {
  switch (kind) {
    case HttpFailureKind::connectionTimeout:
      return QStringLiteral("HttpFailureKind.connectionTimeout");
    case HttpFailureKind::sendTimeout:
      return QStringLiteral("HttpFailureKind.sendTimeout");
    case HttpFailureKind::receiveTimeout:
      return QStringLiteral("HttpFailureKind.receiveTimeout");
    case HttpFailureKind::cancel:
      return QStringLiteral("HttpFailureKind.cancel");
    case HttpFailureKind::connectionError:
      return QStringLiteral("HttpFailureKind.connectionError");
    case HttpFailureKind::badResponse:
      return QStringLiteral("HttpFailureKind.badResponse");
    case HttpFailureKind::other:
      return QStringLiteral("HttpFailureKind.other");
  }
  return {};
}

ResponseTooLarge::ResponseTooLarge(qint64 limit)
    : std::runtime_error("reply body over the limit of " + std::to_string(limit) + " bytes"), limit(limit) {}

HttpException::HttpException(HttpFailureKind kind, RequestOptions requestOptions, std::optional<Response> response,
                             QString message, std::exception_ptr cause)
    : kind(kind),
      requestOptions(std::move(requestOptions)),
      response(std::move(response)),
      message(std::move(message)),
      cause(std::move(cause)) {
  // Built once here, because what() is noexcept and hands out a pointer into this buffer. The
  // message parameter has been moved from by now, so the text is read from the member.
  what_ = (toString(kind) + (this->message.isEmpty() ? QString() : QStringLiteral(": ") + this->message)).toUtf8();
}

namespace {

bool isJsonContentType(const QString& contentType) {
  // Parameters are cut off first: "Application/JSON; charset=utf-8" is compared as
  // "application/json".
  const QString mime = contentType.section(u';', 0, 0).trimmed().toLower();
  return mime == u"application/json" || mime == u"text/json" || mime.endsWith(u"+json");
}

}  // namespace

// Returns false only when a body declared as JSON does not parse; its text is still stored in
// data.
bool fillResponseBody(Response& r, const QByteArray& body, ResponseType type) {
  if (type != ResponseType::json) {
    r.bytes = body;
    return true;
  }
  // Tested before parsing, so an empty reply with a JSON content type counts as null and not as a
  // parse error.
  if (body.isEmpty()) {
    r.data = QJsonValue(QJsonValue::Null);
    return true;
  }
  if (!isJsonContentType(r.headers.value(QStringLiteral("content-type")))) {
    r.data = QString::fromUtf8(body);
    return true;
  }
  QJsonParseError error;
  // Parse scalars too ("true", "\"x\"") by wrapping them in an array.
  const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
  // The added brackets would let the body "1,2" pass as a list of two and a blank body as an empty
  // list; the size check refuses both.
  if (error.error != QJsonParseError::NoError || doc.array().size() != 1) {
    r.data = QString::fromUtf8(body);
    return false;
  }
  r.data = doc.array().at(0);
  return true;
}

std::optional<int> httpStatusOf(const std::exception_ptr& error) {
  const HttpException* e = errorAs<HttpException>(error);
  if (!e || !e->response) return std::nullopt;
  return e->response->statusCode;
}

}  // namespace tarn::platform
