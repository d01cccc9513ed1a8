#pragma once
// Time for everything in App: a Clock to read and a TimerService to wait on.
//
// Code never reads QDateTime::currentDateTime() or starts a QTimer for a timing rule itself;
// it takes a Clock& / TimerService& (normally from a provider) so that tests substitute a
// FakeClock (app/platform/async/fake_clock.h) and advance time by hand.
//
// - Clock::now() is the wall-clock local time; Clock::monotonic() never jumps and is the one
//   to measure intervals and expiries with.
// - TimerService::singleShot / periodic return a Timer handle: destroying or cancelling it
//   stops the timer, so a holder that keeps its Timers as members releases them with itself.
//   Callbacks run on the event loop. Delays below zero count as zero; delays are clamped to
//   what a QTimer can hold (about 24.8 days).
// - TimerService::wait(d, token) is the awaitable form: true after d, false as soon as the
//   token is cancelled (at once when it already is). Back-off loops use it with a Backoff.
// Single-threaded: use from the event loop thread only.

#include "app/platform/async/cancel.h"

#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace tarn::platform {

using Millis = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;
  virtual Millis monotonic() const = 0;
};

namespace detail {
struct TimerState {
  bool active = true;
  std::function<void()> stop;  // stops the underlying timer; set by the service
};
}  // namespace detail

// Move-only handle of a running timer. Empty (default) handles are inactive.
class Timer {
 public:
  Timer() = default;
  explicit Timer(std::shared_ptr<detail::TimerState> s) : state_(std::move(s)) {}
  Timer(Timer&&) noexcept = default;
  Timer& operator=(Timer&& o) noexcept {
    if (this != &o) {
      cancel();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { cancel(); }

  // A one-shot timer is inactive once it fired; a periodic one until cancelled.
  bool isActive() const { return state_ && state_->active; }
  void cancel();

 private:
  std::shared_ptr<detail::TimerState> state_;
};

class TimerService {
 public:
  virtual ~TimerService() = default;
  [[nodiscard]] virtual Timer singleShot(Millis delay, std::function<void()> fn) = 0;
  // First call after one interval; an interval below 1 ms counts as 1 ms.
  [[nodiscard]] virtual Timer periodic(Millis interval, std::function<void()> fn) = 0;
  // true when the delay passed, false when the token cut it short.
  QCoro::Task<bool> wait(Millis delay, CancelToken cancel = {});
};

// The real clock (system time, steady clock) and the real timers (QTimer, precise).
class SystemClock final : public Clock {
 public:
  QDateTime now() const override;
  Millis monotonic() const override;
};

class QtTimerService final : public TimerService {
 public:
  Timer singleShot(Millis delay, std::function<void()> fn) override;
  Timer periodic(Millis interval, std::function<void()> fn) override;
};

// Process-wide real instances (what the default providers hand out).
Clock& systemClock();
TimerService& systemTimers();

// Clamps a duration to the range a QTimer accepts.
int clampToTimerMs(Millis d);

}  // namespace tarn::platform
