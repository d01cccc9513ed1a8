/*
 * Decides whether the user is on a call elsewhere and, while that holds, keeps reading which call
 * could be taken over here. The provider combines session, profile, presence and the phone's own
 * calls; the controller watches it and is built anew when it changes. Each build gets its own busy
 * flag, timer and alive guard, so a slow read from an earlier build can neither block the current
 * one nor write into it.
 */
#include "app/callscreen/call_on_other_device.h"

#include "app/call/phone/phone_controller.h"
#include "app/call/public/call_features_service.h"
#include "app/call/public/call_handover.h"
#include "app/call/public/stored_sip_device.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/http/api_client.h"
#include "app/core/state/me_profile_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::call {

const platform::Provider<bool> callElsewhereProvider(QStringLiteral("callElsewhereProvider"), [](platform::Ref& ref) {
  if (!ref.watch(platform::select(auth::authStateProvider, auth::hasUserSession))) return false;
  const QString me = ref.watch(platform::select(
      types::meProfileProvider, [](const std::optional<core::MeProfile>& p) { return p ? p->userId : QString(); }));
  // Without a profile there is no id to look up in the presence list, so the answer is no.
  if (me.isEmpty()) return false;
  const bool onCall =
      ref.watch(platform::select(contacts::directoryPresenceProvider, [me](const contacts::DirectoryPresenceState& s) {
        const contacts::DirectoryPresence* p = s.presence.find(me);
        return p && p->onCall;
      }));
  return onCall &&
         ref.watch(platform::select(phoneControllerProvider, [](const PhoneState& s) { return s.calls.isEmpty(); }));
});

std::optional<LiveCallOnDevice> CallOnOtherDeviceController::build(platform::Ref& ref) {
  // A new flag rather than a reset one: a read still running from the last build holds the old
  // flag and clears that one when it ends.
  busy_ = std::make_shared<bool>(false);
  if (!ref.watch(callElsewhereProvider)) return std::nullopt;
  platform::TimerService* timers = ref.read(core::timersProvider);
  const platform::AliveGuard build = ref.alive();
  ref.keep(timers->periodic(kRefreshEvery, [this, build] {
    if (build) platform::detach(refresh(), QStringLiteral("[call] calls on other devices"));
  }));
  // The first read waits until build() has returned its empty start value, so its result comes
  // after that value and is not overwritten by it.
  platform::deferred(build, [this] { platform::detach(refresh(), QStringLiteral("[call] calls on other devices")); });
  return std::nullopt;
}

QCoro::Task<void> CallOnOtherDeviceController::refresh() {
  // One read at a time per build; a read left over from an earlier build does not hold this one up.
  const std::shared_ptr<bool> busy = busy_;
  // With a read begun at 0 s that takes 25 s, the tick at 20 s ends here and the one at 40 s reads
  // again.
  if (*busy) co_return;
  const platform::AliveGuard build = ref().alive();
  std::shared_ptr<core::ApiClient> api = ref().read(core::apiClientProvider);
  // Leaves before the flag is set, so a later tick can try again.
  if (!api) co_return;
  *busy = true;
  // The lambda captures locals by reference; they live in this coroutine's frame, which stays
  // until the step has been awaited. A failure in either read is noted by the step, and the flag
  // is still cleared below.
  QCoro::Task<bool> reading = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> readingDevice = ref().readFuture(storedSipDeviceId);
        const std::optional<QString> thisDevice = co_await std::move(readingDevice);
        QCoro::Task<MyLiveCalls> fetching = api->group<LiveCallsApi>().myLiveCalls();
        const MyLiveCalls live = co_await std::move(fetching);
        // A read that outlived its build (the call here began, the presence changed) is dropped.
        if (build) setStateIfChanged(handoverOfferOf(live, thisDevice));
      },
      "call", "calls on other devices not read, the last offer stays");
  (void)co_await std::move(reading);
  *busy = false;
}

const platform::NotifierProvider<CallOnOtherDeviceController> callOnOtherDeviceProvider(
    QStringLiteral("callOnOtherDeviceProvider"));

}  // namespace tarn::call
