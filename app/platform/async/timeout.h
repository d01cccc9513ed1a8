#pragma once
// withTimeout(task, d, timers): the task's result, or TimeoutError once d passed first.
//
// The task itself runs on after a time-out (a QCoro task cannot be stopped from outside);
// its late result or error is dropped. Give it a CancelToken when it should stop early.

#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/promise.h"
#include "app/platform/async/timeout_error.h"

#include <QCoro/QCoroTask>

namespace tarn::platform {

template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, Millis limit, TimerService& timers) {
  Promise<T> outcome;
  Timer timer =
      timers.singleShot(limit, [outcome]() mutable { outcome.reject(std::make_exception_ptr(TimeoutError())); });
  [](QCoro::Task<T> t, Promise<T> p) -> QCoro::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
        p.resolve();
      } else {
        p.resolve(co_await std::move(t));
      }
    } catch (...) {
      p.reject(std::current_exception());
    }
  }(std::move(task), outcome);
  co_return co_await outcome;
}

}  // namespace tarn::platform
