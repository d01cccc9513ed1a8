#pragma once
// The life of one toast: entering, shown, leaving, gone. Timing runs on an injectable
// TimerService so that tests drive it with a FakeClock. Exactly one of timer expiry, action
// press, fling (all through dismiss(), which animates out first) or swipe (immediate) ends it,
// and onDismissed runs once.

#include "app/platform/async/clock.h"

#include <functional>

namespace tarn::design {

class ToastLifecycle {
 public:
  static constexpr platform::Millis kEnter{200};
  static constexpr platform::Millis kExit{120};
  static constexpr platform::Millis kDefaultDuration{4000};
  static constexpr double kFlingVelocity = 200;  // logical pixels per second, downwards

  enum class Phase { idle, entering, shown, leaving, gone };

  ToastLifecycle(platform::TimerService& timers, std::function<void()> onDismissed,
                 std::function<void(Phase)> onPhase = {});

  void start(platform::Millis duration = kDefaultDuration);
  void dismiss();                // animates out, then onDismissed
  void swipe();                  // onDismissed at once
  void fling(double velocityY);  // dismiss() when faster than 200 px/s downwards
  // The action: dismiss first, then the action's callback without waiting.
  void pressAction(const std::function<void()>& onPressed);

  Phase phase() const { return phase_; }
  bool dismissed() const { return dismissed_; }
  bool timerActive() const { return timer_.isActive(); }

 private:
  void setPhase(Phase p);
  void finish();

  platform::TimerService& timers_;
  std::function<void()> onDismissed_;
  std::function<void(Phase)> onPhase_;
  platform::Timer timer_, anim_;
  Phase phase_ = Phase::idle;
  bool dismissed_ = false;
};

}  // namespace tarn::design
