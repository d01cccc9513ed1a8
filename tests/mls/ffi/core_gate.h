#pragma once
// Holds every core call of one operation on its worker thread until the test opens the gate,
// so a test can act while calls are in flight (release a handle, count references).

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "mls/ffi/mls_device.h"

namespace tarn::mls::ffi::test {

class CoreGate {
 public:
  // The state lives as long as any hook call: a worker may still be waking up inside the hook
  // after the gate (and the test's scope) are gone.
  explicit CoreGate(std::string op) : state_(std::make_shared<State>()) {
    state_->op = std::move(op);
    testing::setCoreHook([state = state_](std::string_view name) {
      if (name != state->op) return;
      std::unique_lock lock(state->m);
      ++state->waiting;
      state->cv.notify_all();
      state->cv.wait(lock, [&] { return state->open; });
    });
  }
  ~CoreGate() {
    open();
    testing::setCoreHook(nullptr);
  }
  CoreGate(const CoreGate&) = delete;
  CoreGate& operator=(const CoreGate&) = delete;

  bool waitForCalls(int n) {
    std::unique_lock lock(state_->m);
    return state_->cv.wait_for(lock, std::chrono::seconds(20), [&] { return state_->waiting >= n; });
  }
  void open() {
    std::lock_guard lock(state_->m);
    state_->open = true;
    state_->cv.notify_all();
  }

 private:
  struct State {
    std::string op;
    std::mutex m;
    std::condition_variable cv;
    int waiting = 0;
    bool open = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace tarn::mls::ffi::test
