#pragma once
// The end of an awaited action as a value: what it gave, or the failure it ended with. A
// boundary (a screen's load or action, a service's call) awaits `outcomeOf` and turns the failure
// into what it shows; the try block is written once, here, and everything between lets
// failures pass.
//
//   QCoro::Task<Outcome<void>> saving = outcomeOf([&] { return repository.save(form); });
//   const Outcome<void> saved = co_await std::move(saving);
//   if (!saved) return showError(saved.failure());
//
// Name the task before awaiting it, as above: GCC 12 may destroy a temporary argument (the
// lambda, a fallback) of a call inside a `co_await` expression twice.

#include "app/platform/async/handled_failure.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarn::platform {

template <typename T>
class Outcome {
 public:
  static Outcome of(T value) {
    Outcome o;
    o.value_.emplace(std::move(value));
    return o;
  }
  static Outcome failed(std::exception_ptr failure) {
    Outcome o;
    o.failure_ = std::move(failure);
    return o;
  }
  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }
  // Only when ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::exception_ptr& failure() const { return failure_; }

 private:
  std::optional<T> value_;
  std::exception_ptr failure_;
};

template <>
class Outcome<void> {
 public:
  static Outcome of() { return {}; }
  static Outcome failed(std::exception_ptr failure) {
    Outcome o;
    o.failure_ = std::move(failure);
    return o;
  }
  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }
  const std::exception_ptr& failure() const { return failure_; }

 private:
  std::exception_ptr failure_;
};

namespace detail {
template <typename>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
  using type = T;
};
}  // namespace detail

// Awaits the task `action()` gives: a throw from the call itself or from the task ends as the
// outcome's failure. `action` is kept until the task ends, so a lambda's captures stay alive.
template <typename F, typename T = typename detail::TaskValue<std::invoke_result_t<F&>>::type>
QCoro::Task<Outcome<T>> outcomeOf(F action) {
  std::exception_ptr failure;
  if constexpr (std::is_void_v<T>) {
    try {
      QCoro::Task<void> running = action();
      co_await std::move(running);
    } catch (...) {
      failure = std::current_exception();
    }
    co_return failure ? Outcome<void>::failed(std::move(failure)) : Outcome<void>::of();
  } else {
    std::optional<T> value;
    try {
      QCoro::Task<T> running = action();
      value.emplace(co_await std::move(running));
    } catch (...) {
      failure = std::current_exception();
    }
    co_return failure ? Outcome<T>::failed(std::move(failure)) : Outcome<T>::of(std::move(*value));
  }
}

// The same for a task already running.
template <typename T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task) {
  return outcomeOf([task = std::move(task)]() mutable { return std::move(task); });
}

// The value of `action()`'s task, or `fallback` when it fails, the failure noted once as
// "[area] outcome: what": for a part a screen can go on without, the default named where it
// is used.
template <typename F, typename T = typename detail::TaskValue<std::invoke_result_t<F&>>::type>
QCoro::Task<T> valueOr(F action, T fallback, const char* area, const char* outcome) {
  QCoro::Task<Outcome<T>> running = outcomeOf(std::move(action));
  Outcome<T> got = co_await std::move(running);
  if (got) co_return std::move(got).value();
  noteHandledFailure(area, outcome, got.failure());
  co_return fallback;
}

// The value of `action()`'s task, or nothing when it fails, the failure handed to `tell` (a
// callable taking the exception_ptr: the part's own log line).
template <typename F, typename Tell, typename T = typename detail::TaskValue<std::invoke_result_t<F&>>::type>
QCoro::Task<std::optional<T>> valueOrTell(F action, Tell tell) {
  QCoro::Task<Outcome<T>> running = outcomeOf(std::move(action));
  Outcome<T> got = co_await std::move(running);
  if (!got) {
    tell(got.failure());
    co_return std::nullopt;
  }
  co_return std::optional<T>(std::move(got).value());
}

// Whether a step a part goes on without ran through (what it gave, if anything, is not needed);
// its failure is handed to `tell`.
template <typename F, typename Tell>
QCoro::Task<bool> stepOrTell(F step, Tell tell) {
  auto running = outcomeOf(std::move(step));
  const auto done = co_await std::move(running);
  if (!done) tell(done.failure());
  co_return done.ok();
}

// The same two with the failure noted once as "[area] outcome: what": for a read whose absence
// the caller shows (a failed or kept view), and for a catch-up, a mark or a command.
template <typename F>
auto valueOrNothing(F action, const char* area, const char* outcome) {
  return valueOrTell(std::move(action), [area, outcome](const std::exception_ptr& failure) {
    noteHandledFailure(area, outcome, failure);
  });
}
template <typename F>
QCoro::Task<bool> stepOrNote(F step, const char* area, const char* outcome) {
  return stepOrTell(std::move(step),
                    [area, outcome](const std::exception_ptr& failure) { noteHandledFailure(area, outcome, failure); });
}

}  // namespace tarn::platform
