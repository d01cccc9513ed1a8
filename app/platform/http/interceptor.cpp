/*
 * Builds the actions with which a handler passes on, answers or fails a call, and runs handlers
 * one at a time per stage when the interceptor is queued. handleRequest, handleResponse and
 * handleError each take their own FifoLock if needed, then await onRequest, onResponse or onError,
 * which pass their input on by default. A waiter stays in the lock's queue until release hands it
 * the lock through a posted resume, or a teardown resumes it without the lock.
 */
#include "app/platform/http/interceptor.h"

#include "app/platform/http/requests_in_flight.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

namespace tarn::platform {

RequestAction RequestAction::next(RequestOptions options) {
  RequestAction a;
  a.kind = Kind::next;
  a.options = std::move(options);
  return a;
}

RequestAction RequestAction::resolve(Response response) {
  RequestAction a;
  a.kind = Kind::resolve;
  a.response = std::move(response);
  return a;
}

RequestAction RequestAction::reject(HttpException error, bool callErrorHandlers) {
  RequestAction a;
  a.kind = Kind::reject;
  a.error = std::move(error);
  a.callErrorHandlers = callErrorHandlers;
  return a;
}

// Sets no kind and so relies on the default one of ResponseAction; ErrorAction::next does likewise
// with its own type.
ResponseAction ResponseAction::next(Response response) {
  ResponseAction a;
  a.response = std::move(response);
  return a;
}

ResponseAction ResponseAction::reject(HttpException error, bool callErrorHandlers) {
  ResponseAction a;
  a.kind = Kind::reject;
  a.error = std::move(error);
  a.callErrorHandlers = callErrorHandlers;
  return a;
}

ErrorAction ErrorAction::next(HttpException error) {
  ErrorAction a;
  a.error = std::move(error);
  return a;
}

ErrorAction ErrorAction::resolve(Response response) {
  ErrorAction a;
  a.kind = Kind::resolve;
  a.response = std::move(response);
  return a;
}

namespace detail {
namespace {

// The next holder of a lock while its resume is posted: on the thread's list of waits, so that a
// teardown resumes it at once rather than on a turn of the loop that never comes.
class Handover final : public InFlight {
 public:
  explicit Handover(std::coroutine_handle<> next) : next_(next) {}
  bool underWay() const override { return bool(next_); }
  void endNow() override {
    // Both the posted call and a teardown can get here. The handle is cleared before the resume,
    // so the coroutine is resumed once and the later caller finds nothing to do.
    if (auto next = std::exchange(next_, {})) next.resume();
  }

 private:
  std::coroutine_handle<> next_;
};

}  // namespace

// A coroutine in the lock's queue, on the thread's list of waits while it is there.
class FifoLock::Waiting final : public InFlight {
 public:
  Waiting(FifoLock& lock, std::coroutine_handle<> handle) : lock_(&lock), handle_(handle) {}
  // The queue holds raw pointers, so a waiter destroyed while queued has to take itself out.
  ~Waiting() override { leaveQueue(); }
  bool underWay() const override { return lock_ != nullptr; }
  // A teardown: the waiter runs on without the lock.
  void endNow() override {
    if (!lock_) return;
    // Leaving the queue and setting ended_ come before the resume: release must not pick this
    // waiter again, and await_resume reads the flag. The resumed coroutine may destroy this
    // object, so no member is touched afterwards.
    leaveQueue();
    ended_ = true;
    handle_.resume();
  }
  // Its turn: the lock passes to it.
  std::coroutine_handle<> takeTurn() {
    // With lock_ cleared, endNow and the destructor do nothing more; the queue entry is left for
    // release to pop.
    lock_ = nullptr;
    return handle_;
  }
  bool ended() const { return ended_; }

 private:
  void leaveQueue() {
    if (!lock_) return;
    std::erase(lock_->waiters_, this);
    lock_ = nullptr;
  }
  FifoLock* lock_;
  std::coroutine_handle<> handle_;
  bool ended_ = false;
};

bool FifoLock::Awaiter::await_ready() noexcept {
  // A free lock is taken on the spot, without suspending.
  if (lock.held_) return false;
  lock.held_ = true;
  return true;
}

void FifoLock::Awaiter::await_suspend(std::coroutine_handle<> handle) {
  waiting = std::make_shared<Waiting>(lock, handle);
  // The queue only borrows the pointer; the Awaiter's shared_ptr owns the object.
  lock.waiters_.push_back(waiting.get());
}

// False means a teardown ended the wait: the caller does not hold the lock and must not release
// it. Without a waiting object, await_ready took the lock at once.
bool FifoLock::Awaiter::await_resume() noexcept { return !waiting || !waiting->ended(); }

// With B and C waiting, B leaves the queue and held_ stays true, so a newcomer D lines up behind
// C.
void FifoLock::release() {
  if (waiters_.empty()) {
    held_ = false;
    return;
  }
  // Ownership passes straight to the first waiter, so no newcomer can overtake it.
  auto handover = std::make_shared<Handover>(waiters_.front()->takeTurn());
  waiters_.pop_front();
  // Posted, so the next handler does not run inside the destructor of the releasing LockGuard. The
  // captured shared_ptr keeps the handover alive until the call.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [handover] { handover->endNow(); }, Qt::QueuedConnection);
}

namespace {
// Releases when the handler returns and when it throws.
struct LockGuard {
  FifoLock* lock;
  ~LockGuard() {
    if (lock) lock->release();
  }
};
}  // namespace

}  // namespace detail

namespace {
HttpException endedInQueue(const RequestOptions& options) {
  return HttpException(HttpFailureKind::cancel, options, {}, QStringLiteral("ended at its owner's teardown"));
}
}  // namespace

QCoro::Task<RequestAction> Interceptor::onRequest(RequestOptions options) {
  co_return RequestAction::next(std::move(options));
}

QCoro::Task<ResponseAction> Interceptor::onResponse(Response response) {
  co_return ResponseAction::next(std::move(response));
}

QCoro::Task<ErrorAction> Interceptor::onError(HttpException error) { co_return ErrorAction::next(std::move(error)); }

QCoro::Task<RequestAction> Interceptor::handleRequest(RequestOptions options) {
  if (!queued_) co_return co_await onRequest(std::move(options));
  // The guard is made only after a successful acquire, since an ended wait owns no lock. The lock
  // is not re-entrant: a queued onRequest that awaits another request through this same
  // interceptor would wait for itself.
  if (!co_await requestLock_.acquire()) co_return RequestAction::reject(endedInQueue(options), false);
  detail::LockGuard guard{&requestLock_};
  co_return co_await onRequest(std::move(options));
}

QCoro::Task<ResponseAction> Interceptor::handleResponse(Response response) {
  if (!queued_) co_return co_await onResponse(std::move(response));
  if (!co_await responseLock_.acquire()) co_return ResponseAction::reject(endedInQueue(response.requestOptions), false);
  detail::LockGuard guard{&responseLock_};
  co_return co_await onResponse(std::move(response));
}

QCoro::Task<ErrorAction> Interceptor::handleError(HttpException error) {
  if (!queued_) co_return co_await onError(std::move(error));
  // The cancel failure replaces the one that was waiting; only its request options are kept.
  if (!co_await errorLock_.acquire()) co_return ErrorAction::next(endedInQueue(error.requestOptions));
  detail::LockGuard guard{&errorLock_};
  co_return co_await onError(std::move(error));
}

FunctionInterceptor::FunctionInterceptor(RequestFn onRequest, ResponseFn onResponse, ErrorFn onError, bool queued)
    : Interceptor(queued),
      request_(std::move(onRequest)),
      response_(std::move(onResponse)),
      error_(std::move(onError)) {}

QCoro::Task<RequestAction> FunctionInterceptor::onRequest(RequestOptions options) {
  if (!request_) co_return RequestAction::next(std::move(options));
  // A coroutine lambda keeps its captures in the stored function object, so this interceptor has
  // to outlive the task.
  co_return co_await request_(std::move(options));
}

QCoro::Task<ResponseAction> FunctionInterceptor::onResponse(Response response) {
  if (!response_) co_return ResponseAction::next(std::move(response));
  co_return co_await response_(std::move(response));
}

QCoro::Task<ErrorAction> FunctionInterceptor::onError(HttpException error) {
  if (!error_) co_return ErrorAction::next(std::move(error));
  co_return co_await error_(std::move(error));
}

}  // namespace tarn::platform
