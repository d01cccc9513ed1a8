#pragma once
// launch(lambda): runs a coroutine lambda whose closure lives as long as the task.
// Calling `[&]() -> QCoro::Task<void> {...}()` directly destroys the closure at the end of the
// statement while the coroutine still reads its captures after the first suspension.

#include <QCoro/QCoroTask>

#include <type_traits>

namespace tarn::test {

template <typename F>
auto launch(F f) -> std::invoke_result_t<F&> {
  co_return co_await f();
}

}  // namespace tarn::test
