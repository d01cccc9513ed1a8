#include "app/call/session/phone_resume.h"

#include "app/platform/async/detach.h"

namespace tarn::call {

PhoneResume::PhoneResume(Parts parts) : parts_(std::move(parts)) {}

bool PhoneResume::lifecycleChanged(platform::AppLifecycle state) {
  using platform::AppLifecycle;
  const QDateTime now = parts_.clock->now();
  switch (state) {
    case AppLifecycle::paused:
    case AppLifecycle::hidden:
    case AppLifecycle::inactive:
      if (!awaySince_) awaySince_ = now;
      return false;
    case AppLifecycle::detached:
      return false;
    case AppLifecycle::resumed:
      break;
  }
  const qint64 away = awaySince_ ? awaySince_->msecsTo(now) : 0;
  awaySince_.reset();
  const std::optional<PhoneResumeFacts> facts = parts_.facts ? parts_.facts() : std::nullopt;
  if (!facts) return false;
  if (lastAttempt_ && lastAttempt_->msecsTo(now) < kMinGap.count()) return false;
  if (facts->registered && (facts->callInProgress || away <= kAwayLimit.count())) return false;
  lastAttempt_ = now;
  if (parts_.reRegister) platform::detach(parts_.reRegister(), QStringLiteral("[phone] register on return"));
  return true;
}

}  // namespace tarn::call
