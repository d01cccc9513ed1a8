#pragma once
// Value types of the HTTP client: headers, query, bodies, request options, responses and
// failures, all cheap to copy. Cancellation uses the async CancelSource/CancelToken: cancelling
// the source fails the requests that carry its token with HttpFailureKind::cancel.
//
// - Headers keep the spelling they were given and are looked up case-insensitively.
// - QueryParameters is an ordered multi-map: a name may repeat ("a=1&a=2"); names and values are
//   held decoded and percent-encoded when the URI is built.
// - RequestOptions::extra travels with the request into its Response and HttpException, so
//   interceptors can mark a request ("velk.retried") and read the mark on the way back.

#include "app/platform/async/cancel.h"

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtNetwork/QSslCertificate>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tarn::platform {

class Headers {
 public:
  using Entry = std::pair<QString, QString>;
  Headers() = default;
  Headers(std::initializer_list<Entry> entries);

  // Replaces every value of `name` (any letter case) by one entry spelled as given here, in the
  // position of the first one it replaced.
  void set(const QString& name, const QString& value);
  void add(const QString& name, const QString& value);  // one more value of `name`
  void remove(const QString& name);
  bool contains(const QString& name) const;
  QString value(const QString& name) const;  // first value; a null QString when absent
  QStringList values(const QString& name) const;
  const QList<Entry>& entries() const { return entries_; }
  bool isEmpty() const { return entries_.isEmpty(); }
  bool operator==(const Headers&) const = default;

 private:
  QList<Entry> entries_;
};

class QueryParameters {
 public:
  using Entry = std::pair<QString, QString>;
  QueryParameters() = default;
  QueryParameters(std::initializer_list<Entry> entries) : entries_(entries) {}

  void add(const QString& name, const QString& value);
  void set(const QString& name, const QString& value);  // drops earlier values of name
  void remove(const QString& name);
  bool contains(const QString& name) const;
  QStringList values(const QString& name) const;
  const QList<Entry>& entries() const { return entries_; }
  bool isEmpty() const { return entries_.isEmpty(); }
  QByteArray encoded() const;  // "a=1&a=2&b=x%20y"

 private:
  QList<Entry> entries_;
};

// A request body. JSON bodies are encoded when sent: objects, arrays, numbers and booleans as
// JSON text, a string as its raw UTF-8 text. A stream body is read from the device while sending.
class RequestBody {
 public:
  enum class Kind { none, json, bytes, stream };
  RequestBody() = default;
  RequestBody(const QJsonObject& object) : kind_(Kind::json), json_(object) {}
  RequestBody(const QJsonArray& array) : kind_(Kind::json), json_(array) {}
  static RequestBody json(const QJsonValue& value);
  static RequestBody bytes(const QByteArray& bytes);
  // `size` is sent as Content-Length when known (>= 0).
  static RequestBody stream(std::shared_ptr<QIODevice> device, qint64 size = -1);

  Kind kind() const { return kind_; }
  bool isNone() const { return kind_ == Kind::none; }
  const QJsonValue& jsonValue() const { return json_; }
  const QByteArray& byteValue() const { return bytes_; }
  const std::shared_ptr<QIODevice>& device() const { return device_; }
  qint64 streamSize() const { return size_; }
  QByteArray encoded() const;  // json and bytes bodies as sent; empty for none and stream

 private:
  Kind kind_ = Kind::none;
  QJsonValue json_;
  QByteArray bytes_;
  std::shared_ptr<QIODevice> device_;
  qint64 size_ = -1;
};

// json: the body parsed when the reply's content type is JSON (…/json, …+json), else its text;
// an empty body gives null; JSON that does not parse fails an accepted reply with kind other.
// bytes: the raw body. stream: the body chunk by chunk (a refused status is read whole into
// Response::bytes of the badResponse failure instead).
enum class ResponseType { json, bytes, stream };
QString toString(ResponseType type);  // "ResponseType.json"

using StatusValidator = std::function<bool(int status)>;
using ProgressCallback = std::function<void(qint64 done, qint64 total)>;  // total -1 when unknown
bool defaultValidateStatus(int status);                                   // 200..299
StatusValidator acceptEveryStatus();

// The largest reply body a call takes unless its options say otherwise; a call that expects more
// (a download) sets its own limit.
inline constexpr qint64 kDefaultMaxResponseBytes = 16 * 1024 * 1024;

// Durations of 0 mean "no limit". connectTimeout: from the start until the connection is up
// (TCP and TLS). sendTimeout: from then until the request and its body are written.
// receiveTimeout: the longest silence while waiting for the reply and between its chunks.
// maxResponseBytes: the largest reply body taken, of every response type (a stream counts all
// its chunks); a larger one, by its Content-Length or by the bytes that arrive, aborts the
// transfer with kind other and a ResponseTooLarge cause.
struct BaseOptions {
  QString baseUrl;
  Headers headers;
  std::chrono::milliseconds connectTimeout{0};
  std::chrono::milliseconds sendTimeout{0};
  std::chrono::milliseconds receiveTimeout{0};
  ResponseType responseType = ResponseType::json;
  StatusValidator validateStatus;  // empty: 200..299 are responses, every other status a failure
  QVariantMap extra;
  std::optional<QSslCertificate> extraTrustedCertificate;  // trusted besides the system roots
  qint64 maxResponseBytes = kDefaultMaxResponseBytes;
};

struct RequestOptions {
  QString method = QStringLiteral("GET");
  QString baseUrl;
  QString path;  // already percent-encoded; an absolute http(s) URL here ignores baseUrl
  QueryParameters query;
  Headers headers;
  RequestBody body;
  ResponseType responseType = ResponseType::json;
  std::chrono::milliseconds connectTimeout{0};
  std::chrono::milliseconds sendTimeout{0};
  std::chrono::milliseconds receiveTimeout{0};
  StatusValidator validateStatus;
  QVariantMap extra;
  CancelToken cancelToken;  // default: never cancelled
  ProgressCallback onSendProgress;
  ProgressCallback onReceiveProgress;
  std::optional<QSslCertificate> extraTrustedCertificate;
  qint64 maxResponseBytes = kDefaultMaxResponseBytes;

  // baseUrl (trailing "/" dropped) + "/" + path (leading "/" dropped), then the query appended.
  QUrl uri() const;
  bool acceptsStatus(int status) const;
  void acceptEveryStatus() { validateStatus = platform::acceptEveryStatus(); }
};

class ResponseStream;

struct Response {
  RequestOptions requestOptions;
  int statusCode = 0;
  QString statusMessage;
  Headers headers;
  QJsonValue data;                         // ResponseType::json
  QByteArray bytes;                        // ResponseType::bytes
  std::shared_ptr<ResponseStream> stream;  // ResponseType::stream

  const QVariantMap& extra() const { return requestOptions.extra; }
};

enum class HttpFailureKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  cancel,
  connectionError,
  badResponse,
  other
};
QString toString(HttpFailureKind kind);  // "HttpFailureKind.receiveTimeout"

// The cause of a transfer stopped because its reply body is over RequestOptions::maxResponseBytes.
class ResponseTooLarge : public std::runtime_error {
 public:
  explicit ResponseTooLarge(qint64 limit);
  qint64 limit;
};

// A transport failure: its kind, the request as it was sent, the response when one arrived (for
// badResponse always), and the underlying cause (an exception a handler failed with, or none).
// what() names the kind and message only: never headers, URLs or bodies, which may hold secrets.
class HttpException : public std::exception {
 public:
  HttpException(HttpFailureKind kind, RequestOptions requestOptions, std::optional<Response> response = {},
                QString message = {}, std::exception_ptr cause = {});

  HttpFailureKind kind;
  RequestOptions requestOptions;
  std::optional<Response> response;
  QString message;
  std::exception_ptr cause;

  const QVariantMap& extra() const { return requestOptions.extra; }
  // The cause as E, or nullptr when there is none or it is of another type.
  template <typename E>
  const E* causeAs() const {
    if (!cause) return nullptr;
    try {
      std::rethrow_exception(cause);
    } catch (const E& e) {
      return &e;  // the exception object lives as long as `cause`
    } catch (...) {
      return nullptr;  // of another type
    }
  }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QByteArray what_;
};

// The status of the answer a failure carries; none for any other failure or one without an answer.
std::optional<int> httpStatusOf(const std::exception_ptr& error);

}  // namespace tarn::platform
