#include "app/platform/async/fake_clock.h"

#include <algorithm>

namespace tarn::platform {

FakeClock::FakeClock() : FakeClock(QDateTime(QDate(2024, 1, 15), QTime(9, 0))) {}

FakeClock::FakeClock(QDateTime start) : wallAtZero_(std::move(start)) {}

FakeClock::~FakeClock() {
  *alive_ = false;
  for (auto& [key, e] : timers_) {
    e.state->active = false;
    e.state->stop = nullptr;
  }
}

QDateTime FakeClock::now() const { return wallAtZero_.addMSecs(mono_.count()); }

void FakeClock::setNow(const QDateTime& wall) { wallAtZero_ = wall.addMSecs(-mono_.count()); }

Timer FakeClock::add(Millis delay, Millis interval, std::function<void()> fn) {
  auto state = std::make_shared<detail::TimerState>();
  Key key{mono_ + std::max(Millis(0), delay), seq_++};
  timers_.emplace(key, Entry{state, std::move(fn), interval});
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<detail::TimerState> weak = state;
  // The key changes when a periodic timer re-arms, so stop() searches by state.
  state->stop = [this, alive, weak] {
    if (alive.expired()) return;
    auto s = weak.lock();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.state == s) {
        timers_.erase(it);
        return;
      }
    }
  };
  return Timer(state);
}

Timer FakeClock::singleShot(Millis delay, std::function<void()> fn) { return add(delay, Millis(0), std::move(fn)); }

Timer FakeClock::periodic(Millis interval, std::function<void()> fn) {
  interval = std::max(Millis(1), interval);
  return add(interval, interval, std::move(fn));
}

bool FakeClock::fireDueUpTo(Millis target) {
  auto alive = alive_;
  while (!timers_.empty() && timers_.begin()->first.first <= target) {
    auto node = timers_.extract(timers_.begin());
    Entry& e = node.mapped();
    mono_ = std::max(mono_, node.key().first);
    std::function<void()> fn;
    if (e.interval.count() > 0) {
      fn = e.fn;
      timers_.emplace(Key{node.key().first + e.interval, seq_++}, Entry{e.state, e.fn, e.interval});
    } else {
      fn = std::move(e.fn);
      e.state->active = false;
      e.state->stop = nullptr;
    }
    fn();
    if (!*alive) return false;  // a callback destroyed the clock
  }
  return true;
}

void FakeClock::advance(Millis d) {
  Millis target = mono_ + std::max(Millis(0), d);
  if (!fireDueUpTo(target)) return;
  mono_ = std::max(mono_, target);
}

bool FakeClock::advanceToNext() {
  if (timers_.empty()) return false;
  Millis due = timers_.begin()->first.first;
  if (!fireDueUpTo(due)) return true;
  mono_ = std::max(mono_, due);
  return true;
}

std::optional<Millis> FakeClock::nextDue() const {
  if (timers_.empty()) return std::nullopt;
  return std::max(Millis(0), timers_.begin()->first.first - mono_);
}

}  // namespace tarn::platform
