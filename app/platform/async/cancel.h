#pragma once
// Cancellation for tasks and waits on the one event loop (not thread-safe by design).
//
// A CancelSource owns the right to cancel; it hands out CancelTokens that work observes.
// cancel() runs the registered callbacks once, in registration order, synchronously.
// A default-constructed CancelToken is never cancelled. A CancelRegistration removes its
// callback when it is destroyed, so a wait that ended normally leaves nothing behind.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace tarn::platform {

namespace detail {
struct CancelState {
  bool cancelled = false;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::function<void()>> callbacks;
};
}  // namespace detail

class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
  CancelRegistration(CancelRegistration&& o) noexcept : state_(std::move(o.state_)), id_(o.id_) { o.id_ = 0; }
  CancelRegistration& operator=(CancelRegistration&& o) noexcept;
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;
  ~CancelRegistration() { reset(); }
  // Unregisters the callback (no-op when it already ran or was never registered).
  void reset();

 private:
  std::weak_ptr<detail::CancelState> state_;
  std::uint64_t id_ = 0;
};

class CancelToken {
 public:
  CancelToken() = default;  // never cancelled
  bool isCancelled() const { return state_ && state_->cancelled; }
  // Runs fn when the source is cancelled; at once when it already is (then the returned
  // registration is empty).
  [[nodiscard]] CancelRegistration onCancel(std::function<void()> fn) const;

 private:
  friend class CancelSource;
  explicit CancelToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::CancelState> state_;
};

class CancelSource {
 public:
  CancelSource() : state_(std::make_shared<detail::CancelState>()) {}
  CancelToken token() const { return CancelToken(state_); }
  bool isCancelled() const { return state_->cancelled; }
  // Idempotent; callbacks run once.
  void cancel();

 private:
  std::shared_ptr<detail::CancelState> state_;
};

}  // namespace tarn::platform
