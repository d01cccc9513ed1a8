#include "app/platform/screens/resume_hooks.h"

#include <memory>

namespace tarn::platform {

Subscription installPttResumeHook(AppLifecycleHub& hub, PttResumeTarget target) {
  auto shared = std::make_shared<PttResumeTarget>(std::move(target));
  return hub.observe([shared](AppLifecycle state) {
    if (state != AppLifecycle::resumed || !shared->inBackground()) return;
    shared->markForeground();
    if (shared->hasActiveChannelWithLabels()) shared->announceChannel();
  });
}

GoogleStatusRecheck::GoogleStatusRecheck(AppLifecycleHub& hub, std::function<void()> invalidateStatus)
    : invalidate_(std::move(invalidateStatus)) {
  subscription_ = hub.observe([this](AppLifecycle state) {
    if (state == AppLifecycle::resumed && opened_ && invalidate_) invalidate_();
  });
}

}  // namespace tarn::platform
