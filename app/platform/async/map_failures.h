#pragma once
// Runs an awaited action and hands any failure it ends with to a function that throws what the
// caller is to see instead (a feature's own error kind).

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <type_traits>

namespace tarn::platform {

template <typename T, typename Rethrow>
QCoro::Task<T> mapAllFailures(std::function<QCoro::Task<T>()> action, Rethrow rethrow) {
  std::exception_ptr thrown;
  try {
    QCoro::Task<T> running = action();
    if constexpr (std::is_void_v<T>) {
      co_await std::move(running);
      co_return;
    } else {
      co_return co_await std::move(running);
    }
  } catch (...) {
    thrown = std::current_exception();
  }
  rethrow(thrown);
  std::terminate();  // rethrow always throws
}

}  // namespace tarn::platform
