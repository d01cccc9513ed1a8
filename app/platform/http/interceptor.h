#pragma once
// Interceptors of HttpClient. A client runs its list in order:
//
// - onRequest, in list order. A handler passes the (possibly changed) options on (next),
//   answers the request itself (resolve: the remaining request handlers and every response
//   handler are skipped), or fails it (reject: the error handlers run only when asked for).
// - the request goes out. A status the options' validator refuses becomes a badResponse failure.
// - onResponse, in list order, on an accepted response: next, or reject as above.
// - onError, in list order, on a failure: next passes this or another failure on; resolve
//   answers with a response (the remaining error handlers are skipped, no response handler runs).
//   The error phase always starts at the first interceptor of the list.
//
// An exception thrown by a handler fails the request at once: an HttpException as it is, any
// other exception as HttpFailureKind::other with the exception as cause; no error handler runs.
//
// A QueuedInterceptor runs each of its three handlers for one call at a time, in arrival order
// (the next request's onRequest starts when the previous one has returned its action); the
// request, response and error queues are independent of each other.

#include "app/platform/http/http_types.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {

class RequestAction {
 public:
  enum class Kind { next, resolve, reject };
  static RequestAction next(RequestOptions options);
  static RequestAction resolve(Response response);
  static RequestAction reject(HttpException error, bool callErrorHandlers = false);

  Kind kind = Kind::next;
  std::optional<RequestOptions> options;
  std::optional<Response> response;
  std::optional<HttpException> error;
  bool callErrorHandlers = false;
};

class ResponseAction {
 public:
  enum class Kind { next, reject };
  static ResponseAction next(Response response);
  static ResponseAction reject(HttpException error, bool callErrorHandlers = false);

  Kind kind = Kind::next;
  std::optional<Response> response;
  std::optional<HttpException> error;
  bool callErrorHandlers = false;
};

class ErrorAction {
 public:
  enum class Kind { next, resolve };
  static ErrorAction next(HttpException error);
  static ErrorAction resolve(Response response);

  Kind kind = Kind::next;
  std::optional<HttpException> error;
  std::optional<Response> response;
};

namespace detail {
// First-come first-served lock for coroutines on the event loop; waiters resume from the event
// loop, never inside unlock(). A teardown's endRequestsInFlight() ends the waits in the queue:
// such a waiter resumes without the lock (acquire() gives false) and fails as cancelled.
class FifoLock {
 public:
  class Waiting;
  struct Awaiter {
    FifoLock& lock;
    std::shared_ptr<Waiting> waiting;
    bool await_ready() noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() noexcept;  // true when the lock is now held
  };
  Awaiter acquire() { return Awaiter{*this, nullptr}; }
  void release();

 private:
  friend class Waiting;
  bool held_ = false;
  std::deque<Waiting*> waiters_;
};
}  // namespace detail

class Interceptor {
 public:
  Interceptor() = default;
  virtual ~Interceptor() = default;
  Interceptor(const Interceptor&) = delete;
  Interceptor& operator=(const Interceptor&) = delete;

  // The handlers; each default passes its argument on unchanged.
  virtual QCoro::Task<RequestAction> onRequest(RequestOptions options);
  virtual QCoro::Task<ResponseAction> onResponse(Response response);
  virtual QCoro::Task<ErrorAction> onError(HttpException error);

  // What the client calls; a queued interceptor waits its turn here.
  QCoro::Task<RequestAction> handleRequest(RequestOptions options);
  QCoro::Task<ResponseAction> handleResponse(Response response);
  QCoro::Task<ErrorAction> handleError(HttpException error);

 protected:
  explicit Interceptor(bool queued) : queued_(queued) {}

 private:
  bool queued_ = false;
  detail::FifoLock requestLock_, responseLock_, errorLock_;
};

class QueuedInterceptor : public Interceptor {
 public:
  QueuedInterceptor() : Interceptor(true) {}
};

// An interceptor made of functions; a missing function passes its argument on; queued = true
// gives it the one-at-a-time handling of QueuedInterceptor.
class FunctionInterceptor : public Interceptor {
 public:
  using RequestFn = std::function<QCoro::Task<RequestAction>(RequestOptions)>;
  using ResponseFn = std::function<QCoro::Task<ResponseAction>(Response)>;
  using ErrorFn = std::function<QCoro::Task<ErrorAction>(HttpException)>;

  FunctionInterceptor(RequestFn onRequest, ResponseFn onResponse = {}, ErrorFn onError = {}, bool queued = false);

  QCoro::Task<RequestAction> onRequest(RequestOptions options) override;
  QCoro::Task<ResponseAction> onResponse(Response response) override;
  QCoro::Task<ErrorAction> onError(HttpException error) override;

 private:
  RequestFn request_;
  ResponseFn response_;
  ErrorFn error_;
};

}  // namespace tarn::platform
