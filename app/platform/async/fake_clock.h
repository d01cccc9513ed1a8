#pragma once
// FakeClock: a Clock and a TimerService in one, for tests; time moves only when told.
//
// advance(d) walks time forward to now + d and fires every timer that falls due on the way,
// in due order (ties in the order they were started); while a callback runs, now() and
// monotonic() read that timer's due time. Callbacks (and the coroutines they resume) run
// inline, so after advance() returns everything due has happened. Timers started by a
// callback fire in the same advance() when they fall due within it. advance(0) fires what is
// due right now (zero delays). setNow() moves only the wall clock (a clock jump): timers
// follow monotonic time and do not fire.

#include "app/platform/async/clock.h"

#include <QtCore/QDateTime>

#include <cstdint>
#include <map>
#include <optional>

namespace tarn::platform {

class FakeClock final : public Clock, public TimerService {
 public:
  // Starts at 2024-01-15 09:00:00 local time unless told otherwise; monotonic starts at 0.
  FakeClock();
  explicit FakeClock(QDateTime start);
  ~FakeClock() override;

  QDateTime now() const override;
  Millis monotonic() const override { return mono_; }

  Timer singleShot(Millis delay, std::function<void()> fn) override;
  Timer periodic(Millis interval, std::function<void()> fn) override;

  void advance(Millis d);
  // Advances to the next pending timer and fires it (and any due at the same time); false
  // when none is pending.
  bool advanceToNext();
  void setNow(const QDateTime& wall);

  int pendingTimers() const { return static_cast<int>(timers_.size()); }
  // Delay from now until the next timer is due, if any.
  std::optional<Millis> nextDue() const;

 private:
  struct Entry {
    std::shared_ptr<detail::TimerState> state;
    std::function<void()> fn;
    Millis interval{0};  // 0: one-shot
  };
  using Key = std::pair<Millis, std::uint64_t>;  // due, sequence

  Timer add(Millis delay, Millis interval, std::function<void()> fn);
  bool fireDueUpTo(Millis target);  // false when a callback destroyed the clock

  QDateTime wallAtZero_;
  Millis mono_{0};
  std::uint64_t seq_ = 0;
  std::map<Key, Entry> timers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::platform
