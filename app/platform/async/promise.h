#pragma once
// Promise<T>: a single-assignment result that any number of coroutines co_await.
//
// Settling (resolve/reject) resumes the waiters inline, in the order they started waiting,
// before resolve() returns; later settles are ignored (first one wins). Copies share one
// state. A coroutine that awaits an already settled promise continues without suspending.
// A promise dropped unsettled leaves its waiters suspended: owners settle before they go.

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace tarn::platform {

template <typename T>
class Promise {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  struct State {
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
    bool settled() const { return value.has_value() || error != nullptr; }
  };

 public:
  Promise() : state_(std::make_shared<State>()) {}

  bool isSettled() const { return state_->settled(); }

  template <typename U = T>
  requires(!std::is_void_v<U>) bool resolve(U value) {
    if (state_->settled()) return false;
    state_->value.emplace(std::move(value));
    wake();
    return true;
  }

  template <typename U = T>
  requires std::is_void_v<U>
  bool resolve() {
    if (state_->settled()) return false;
    state_->value.emplace();
    wake();
    return true;
  }

  bool reject(std::exception_ptr error) {
    if (state_->settled()) return false;
    state_->error = std::move(error);
    wake();
    return true;
  }

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->settled(); }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    T await_resume() {
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (!std::is_void_v<T>) return *state->value;  // copies: several waiters read it
    }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

  // The result as a task (for APIs that hand out QCoro::Task).
  QCoro::Task<T> task() const {
    auto copy = *this;
    co_return co_await copy;
  }

 private:
  void wake() {
    auto s = state_;  // a waiter may drop the last other copy
    auto waiters = std::move(s->waiters);
    s->waiters.clear();
    for (auto h : waiters) h.resume();
  }

  std::shared_ptr<State> state_;
};

}  // namespace tarn::platform
