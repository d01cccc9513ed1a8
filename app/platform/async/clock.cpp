#include "app/platform/async/clock.h"

#include "app/platform/async/promise.h"

#include <QtCore/QTimer>

#include <climits>

namespace tarn::platform {

void Timer::cancel() {
  if (!state_) return;
  auto s = std::move(state_);
  if (s->active) {
    s->active = false;
    if (s->stop) s->stop();
  }
  s->stop = nullptr;
}

QCoro::Task<bool> TimerService::wait(Millis delay, CancelToken cancel) {
  if (cancel.isCancelled()) co_return false;
  Promise<bool> done;
  Timer timer = singleShot(delay, [done]() mutable { done.resolve(true); });
  CancelRegistration reg = cancel.onCancel([done]() mutable { done.resolve(false); });
  co_return co_await done;
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

Millis SystemClock::monotonic() const {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

int clampToTimerMs(Millis d) {
  if (d.count() <= 0) return 0;
  if (d.count() >= INT_MAX) return INT_MAX;
  return static_cast<int>(d.count());
}

namespace {

Timer startQtTimer(Millis delay, bool repeat, std::function<void()> fn) {
  auto* qt = new QTimer();
  qt->setTimerType(Qt::PreciseTimer);
  qt->setSingleShot(!repeat);
  qt->setInterval(repeat ? std::max(1, clampToTimerMs(delay)) : clampToTimerMs(delay));
  auto state = std::make_shared<detail::TimerState>();
  std::weak_ptr<detail::TimerState> weak = state;
  // Deleted later: cancelling from inside the callback must not free the emitting timer.
  state->stop = [qt] {
    qt->stop();
    qt->deleteLater();
  };
  QObject::connect(qt, &QTimer::timeout, qt, [qt, weak, repeat, fn = std::move(fn)] {
    auto s = weak.lock();
    if (!s || !s->active) return;
    if (!repeat) {
      s->active = false;
      s->stop = nullptr;
      qt->deleteLater();
    }
    auto keep = fn;  // fn may cancel this timer
    keep();
  });
  qt->start();
  return Timer(state);
}

}  // namespace

Timer QtTimerService::singleShot(Millis delay, std::function<void()> fn) {
  return startQtTimer(delay, false, std::move(fn));
}

Timer QtTimerService::periodic(Millis interval, std::function<void()> fn) {
  return startQtTimer(interval, true, std::move(fn));
}

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

TimerService& systemTimers() {
  static QtTimerService timers;
  return timers;
}

}  // namespace tarn::platform
