#pragma once
// The user's call on another of their devices, as the handover banner shows it.
//   callElsewhereProvider      true while the user has a user session, their own presence says
//                              on a call and this device has no call
//   callOnOtherDeviceProvider  while callElsewhereProvider is true: the user's live calls read at
//                              once and every 20 s; the first movable call on a known device other
//                              than this one, else none. A failed read keeps the last value; false
//                              stops the timer and gives none.
// Threading: event loop only.

#include "app/call/public/call_feature_records.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::call {

extern const platform::Provider<bool> callElsewhereProvider;

class CallOnOtherDeviceController final : public platform::Notifier<std::optional<LiveCallOnDevice>> {
 public:
  static constexpr platform::Millis kRefreshEvery{20000};
  std::optional<LiveCallOnDevice> build(platform::Ref& ref) override;
  QCoro::Task<void> refresh();

 private:
  std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
};

extern const platform::NotifierProvider<CallOnOtherDeviceController> callOnOtherDeviceProvider;

}  // namespace tarn::call
