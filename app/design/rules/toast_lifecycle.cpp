#include "app/design/rules/toast_lifecycle.h"

namespace tarn::design {

ToastLifecycle::ToastLifecycle(platform::TimerService& timers, std::function<void()> onDismissed,
                               std::function<void(Phase)> onPhase)
    : timers_(timers), onDismissed_(std::move(onDismissed)), onPhase_(std::move(onPhase)) {}

void ToastLifecycle::setPhase(Phase p) {
  if (phase_ == p) return;
  phase_ = p;
  if (onPhase_) onPhase_(p);
}

void ToastLifecycle::start(platform::Millis duration) {
  if (phase_ != Phase::idle) return;
  setPhase(Phase::entering);
  anim_ = timers_.singleShot(kEnter, [this] {
    if (phase_ == Phase::entering) setPhase(Phase::shown);
  });
  timer_ = timers_.singleShot(duration, [this] { dismiss(); });
}

void ToastLifecycle::dismiss() {
  if (dismissed_ || phase_ == Phase::idle) return;
  dismissed_ = true;
  timer_.cancel();
  setPhase(Phase::leaving);
  anim_ = timers_.singleShot(kExit, [this] { finish(); });
}

void ToastLifecycle::swipe() {
  if (dismissed_ || phase_ == Phase::idle) return;
  dismissed_ = true;
  timer_.cancel();
  anim_.cancel();
  finish();
}

void ToastLifecycle::fling(double velocityY) {
  if (velocityY > kFlingVelocity) dismiss();
}

void ToastLifecycle::pressAction(const std::function<void()>& onPressed) {
  dismiss();
  if (onPressed) onPressed();
}

void ToastLifecycle::finish() {
  if (phase_ == Phase::gone) return;
  setPhase(Phase::gone);
  if (onDismissed_) onDismissed_();
}

}  // namespace tarn::design
