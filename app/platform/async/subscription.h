#pragma once
// Subscription: a move-only RAII handle; cancel() or destruction ends what it stands for
// (a provider listener, an event-channel listener, …). Cancelling twice is harmless.

#include <functional>

namespace tarn::platform {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::move(o.cancel_)) { o.cancel_ = nullptr; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      cancel();
      cancel_ = std::move(o.cancel_);
      o.cancel_ = nullptr;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }
  bool isActive() const { return static_cast<bool>(cancel_); }
  void cancel() {
    if (auto c = std::move(cancel_)) {
      cancel_ = nullptr;
      c();
    }
  }

 private:
  std::function<void()> cancel_;
};

}  // namespace tarn::platform
