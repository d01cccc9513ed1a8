#include "app/call/phone/phone_call_placer.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/recents_providers.h"

namespace tarn::call {

PhoneCallPlacer::PhoneCallPlacer(platform::ProviderContainer& container, PhoneState state)
    : container_(container), state_(std::move(state)) {}

bool PhoneCallPlacer::ready() const { return state_.phase == PhoneSetup::ready; }

QStringList PhoneCallPlacer::callIds() const {
  QStringList ids;
  for (const CallInfo& c : state_.calls) ids << c.id;
  return ids;
}

bool PhoneCallPlacer::hasActionError() const { return state_.error.has_value(); }

QCoro::Task<void> PhoneCallPlacer::dial(QString number, bool video) {
  auto placing = container_.readNotifier(phoneControllerProvider).actions().dial(std::move(number), video);
  co_await std::move(placing);
}

QCoro::Task<void> PhoneCallPlacer::hangUp(QString callId) {
  auto ending = container_.readNotifier(phoneControllerProvider).actions().hangUp(std::move(callId));
  co_await std::move(ending);
}

const platform::Provider<std::shared_ptr<recents::CallPlacer>> phoneCallPlacerProvider(
    QStringLiteral("phoneCallPlacerProvider"), [](platform::Ref& ref) -> std::shared_ptr<recents::CallPlacer> {
      PhoneState state = ref.watch(phoneControllerProvider);
      return std::make_shared<PhoneCallPlacer>(ref.container(), std::move(state));
    });

recents::EndedCall endedCallOf(const CallInfo& call) {
  return recents::EndedCall{call.id,        call.direction,   call.remoteNumber, call.remoteName,
                            call.startedAt, call.connectedAt, call.endReason,    call.lineId};
}

const platform::Provider<bool> endedCallLogProvider(QStringLiteral("endedCallLogProvider"), [](platform::Ref& ref) {
  platform::ProviderContainer* c = &ref.container();
  ref.listen(phoneControllerProvider, [c](const PhoneState* previous, const PhoneState& next) {
    if (!next.lastEndedCall) return;
    if (previous && previous->lastEndedCall && previous->lastEndedCall->id == next.lastEndedCall->id) return;
    c->read(recents::localCallLogProvider)
        ->recordEndedCall(endedCallOf(*next.lastEndedCall), c->read(core::activeAccountIdProvider));
  });
  return true;
});

}  // namespace tarn::call
