#pragma once
// The phone controller as the recents' and dial pad's call placer. A placer is a snapshot of
// one phone state (a new one comes with every change, so the dial pad follows readiness); its
// calls go to the controller of the container it was made in.
// Threading: event loop only.

#include "app/call/phone/call_placer.h"
#include "app/call/phone/phone_state.h"
#include "app/core/history/device_call_log.h"
#include "app/platform/state/provider.h"

namespace tarn::call {

class PhoneCallPlacer final : public recents::CallPlacer {
 public:
  PhoneCallPlacer(platform::ProviderContainer& container, PhoneState state);
  bool ready() const override;
  QStringList callIds() const override;
  bool hasActionError() const override;
  QCoro::Task<void> dial(QString number, bool video) override;
  QCoro::Task<void> hangUp(QString callId) override;

 private:
  platform::ProviderContainer& container_;
  PhoneState state_;
};

// A placer over this container's phone controller, renewed with each of its states. The desktop
// entry point gives it to the recents as their call placer.
extern const platform::Provider<std::shared_ptr<recents::CallPlacer>> phoneCallPlacerProvider;

// The phone's ended calls go into the device call log, with the account active when each
// ended. The shell keeps it read for the life of the run.
extern const platform::Provider<bool> endedCallLogProvider;
recents::EndedCall endedCallOf(const CallInfo& call);

}  // namespace tarn::call
