#pragma once
// HttpClient: requests over QNetworkAccessManager as QCoro tasks, with an ordered interceptor
// list (see interceptor.h for the handler contract) and shared base options.
//
// - newRequest(method, path) fills RequestOptions from the base options as they are now; fetch()
//   sends complete options (a retry client sends another client's options again this way).
// - Built-in first step, before every interceptor: a JSON body that is an object, an array or a
//   string gets "Content-Type: application/json" unless a content type is set.
// - Failures are HttpException with a kind: connect/send/receive time-outs really fire (timers per
//   request), cancel (CancelToken or close(true)), connectionError (refused, reset, DNS, TLS),
//   badResponse (a status the validator refuses; the response is attached), other (among them a
//   reply body over maxResponseBytes, with a ResponseTooLarge cause).
//   Qt does not report when a plain TCP connection is up, so until the request shows a sign of
//   life the receive silence counts from the start, and when a limit runs out first a short TCP
//   connect to the same host and port decides: not accepted gives connectionTimeout, accepted
//   keeps waiting (receiveTimeout once the receive limit is over).
// - TLS peers are always verified (tls_config.h); redirects are followed only within one origin.
// - Lifetime: requests in flight keep the client's machinery alive, so destroying the client, or
//   close(false), lets them complete; after close() new requests fail with kind other.
// Threading: one thread (the event loop the client was created on).

#include "app/platform/http/http_types.h"
#include "app/platform/http/interceptor.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::platform {

namespace detail {
struct HttpClientCore;
class ReplyWatcher;
}  // namespace detail

class HttpClient {
 public:
  explicit HttpClient(std::shared_ptr<BaseOptions> options = std::make_shared<BaseOptions>());
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Shared: two clients made from one options object see each other's changes.
  const std::shared_ptr<BaseOptions>& options() const;

  void addInterceptor(std::shared_ptr<Interceptor> interceptor);
  QList<std::shared_ptr<Interceptor>> interceptors() const;

  RequestOptions newRequest(const QString& method, const QString& path) const;
  QCoro::Task<Response> fetch(RequestOptions options);
  QCoro::Task<Response> request(const QString& method, const QString& path, RequestBody body = {},
                                QueryParameters query = {});

  // force = false: requests in flight complete; force = true: they fail with kind cancel.
  void close(bool force = false);
  bool isClosed() const;

 private:
  std::shared_ptr<detail::HttpClientCore> core_;
};

// The body of a ResponseType::stream reply. The receive time-out and cancellation keep applying
// while it is read.
class ResponseStream {
 public:
  explicit ResponseStream(std::shared_ptr<detail::ReplyWatcher> watcher);
  ~ResponseStream();
  // The next chunk, or nullopt at the end of the body; throws HttpException when the transfer fails.
  QCoro::Task<std::optional<QByteArray>> read();
  QCoro::Task<QByteArray> readAll();
  void cancel();

 private:
  std::shared_ptr<detail::ReplyWatcher> watcher_;
};

}  // namespace tarn::platform
