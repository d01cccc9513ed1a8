#pragma once
// Operations that "run one after another".
//
// AsyncMutex: co_await lock() gives a Lock; holders get it in the order they asked (FIFO).
// Releasing hands the lock straight to the next waiter, which resumes inline.
// SerialQueue: run(f) starts f() only after every earlier run() finished (success or
// failure); each caller gets its own result or exception. Destroying either while work waits
// leaves the waiters suspended, so owners outlive their queued work.

#include "app/platform/async/promise.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <type_traits>

namespace tarn::platform {

class AsyncMutex {
  struct State {
    bool locked = false;
    std::deque<Promise<void>> waiters;
  };

 public:
  class Lock {
   public:
    Lock() = default;
    explicit Lock(std::shared_ptr<State> s) : state_(std::move(s)) {}
    Lock(Lock&&) noexcept = default;
    Lock& operator=(Lock&& o) noexcept {
      if (this != &o) {
        unlock();
        state_ = std::move(o.state_);
      }
      return *this;
    }
    ~Lock() { unlock(); }
    void unlock() {
      if (auto s = std::move(state_)) {
        state_.reset();
        if (s->waiters.empty()) {
          s->locked = false;
        } else {
          auto next = std::move(s->waiters.front());
          s->waiters.pop_front();
          next.resolve();  // stays locked: ownership passes on
        }
      }
    }

   private:
    std::shared_ptr<State> state_;
  };

  QCoro::Task<Lock> lock() {
    auto s = state_;
    if (!s->locked) {
      s->locked = true;
      co_return Lock(s);
    }
    Promise<void> turn;
    s->waiters.push_back(turn);
    co_await turn;
    co_return Lock(s);
  }
  bool isLocked() const { return state_->locked; }
  int waiting() const { return static_cast<int>(state_->waiters.size()); }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class SerialQueue {
 public:
  template <typename F>
  auto run(F f) -> std::invoke_result_t<F> {
    auto lock = co_await mutex_.lock();
    co_return co_await f();
  }
  bool isBusy() const { return mutex_.isLocked(); }
  int waiting() const { return mutex_.waiting(); }

 private:
  AsyncMutex mutex_;
};

}  // namespace tarn::platform
