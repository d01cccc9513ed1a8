#pragma once
// Holds every core call of one operation on its worker thread until the test opens the gate,
// so a test can act while calls are in flight (release a handle, count references).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "mls/ffi/mls_device.h"

namespace tarn::mls::ffi::test {

class CoreGate {
 public:
  explicit CoreGate(std::string op) : op_(std::move(op)) {
    testing::setCoreHook([this](std::string_view name) {
      if (name != op_) return;
      std::unique_lock lock(m_);
      ++waiting_;
      cv_.notify_all();
      cv_.wait(lock, [&] { return open_; });
    });
  }
  ~CoreGate() {
    open();
    testing::setCoreHook(nullptr);
  }
  CoreGate(const CoreGate&) = delete;
  CoreGate& operator=(const CoreGate&) = delete;

  bool waitForCalls(int n) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return waiting_ >= n; });
  }
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::string op_;
  std::mutex m_;
  std::condition_variable cv_;
  int waiting_ = 0;
  bool open_ = false;
};

}  // namespace tarn::mls::ffi::test
