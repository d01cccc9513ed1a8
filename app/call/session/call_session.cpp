// The phone's services for the run: the line follows the sign-in state, the return from being
// away acts on it, and the call features, tones, other accounts' lines and the tray follow its
// calls. The shell starts this part once it has its state container.
#include "app/call/audio/call_tones.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/lines/account_lines_controller.h"
#include "app/call/lines/other_account_calls.h"
#include "app/call/lines/recipients_export.h"
#include "app/call/phone/call_placer.h"
#include "app/call/phone/call_services.h"
#include "app/call/phone/phone_call_placer.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/session/phone_resume.h"
#include "app/core/history/recents_providers.h"
#include "app/core/realtime/other_accounts_activity.h"
#include "app/core/state/call_presence.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/channels/channels.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

#include <QtCore/QSet>

#include <algorithm>

namespace tarn::call {

namespace {

std::optional<PhoneResumeFacts> phoneResumeFacts(platform::ProviderContainer& container) {
  PhoneController& phone = container.readNotifier(phoneControllerProvider);
  const PhoneState& state = phone.state();
  if (!phone.engine() || state.phase != PhoneSetup::ready) return std::nullopt;
  PhoneResumeFacts facts;
  facts.registered = state.registration.state == RegistrationState::registered;
  facts.callInProgress = anyCallLive(state.calls);
  return facts;
}

QCoro::Task<void> registerOnReturn(PhoneController& phone) {
  QCoro::Task<void> registering = phone.lineWatch().reRegister(phone.generation());
  co_await std::move(registering);
  QCoro::Task<void> refreshing = phone.turn().refreshIfExpiring();
  co_await std::move(refreshing);
}

class CallSession final : public shell::SessionPart {
 public:
  explicit CallSession(platform::ProviderContainer& container) {
    // The phone first: everything below reads it. From now on a signed-in account gets its line.
    (void)container.read(phoneControllerProvider);
    // Back from being away, the line registers again when it needs to.
    resume_ = std::make_unique<PhoneResume>(
        PhoneResume::Parts{&platform::systemClock(), [&container] { return phoneResumeFacts(container); },
                           [&container] { return registerOnReturn(container.readNotifier(phoneControllerProvider)); }});
    // The call tones and the ringtone follow the phone from now on.
    (void)container.read(callToneServiceProvider);
    // So do the outgoing-call cues, the screen wake lock during video and the call-log refresh.
    startCallServices(container);
    // Every other signed-in account gets a line of its own beside it, and those accounts' new
    // voicemails and messages are counted over their own sockets.
    lineIds_ = container.listen(
        accountLinesControllerProvider,
        [&container](const AccountLinesState& lines) {
          const QStringList ids = lines.lines.keys();
          container.readNotifier(core::lineAccountIdsProvider).set(QSet<QString>(ids.begin(), ids.end()));
        },
        platform::ListenOptions{true});
    // Recording states and conferences follow the live calls from here on.
    (void)container.read(callFeaturesControllerProvider);
    // What ends on the other accounts' lines is listed for the accounts screen.
    (void)container.read(otherAccountCallsProvider);
    // The recipients file for the host's extensions (off on this host).
    (void)container.read(recipientsExporterProvider);
    endedCallLog_ = container.listen(endedCallLogProvider, [](bool) {});
  }

  void lifecycleChanged(platform::AppLifecycle state) override { resume_->lifecycleChanged(state); }

 private:
  std::unique_ptr<PhoneResume> resume_;
  platform::Subscription lineIds_;
  platform::Subscription endedCallLog_;
};

}  // namespace

}  // namespace tarn::call

TARN_FEATURE(callSession) {
  using namespace tarn;
  // The phone's services start before the tray's feeds (order 40 and up), which read the calls.
  r.run().addSessionPart(
      {QStringLiteral("call"), 30,
       [](const shell::RunServices& run) {
         std::vector<platform::Override> overrides;
         overrides.push_back(call::phoneControllerPartsProvider.overrideWith(
             [keep = run.keepAlive](platform::Ref& ref) { return call::phoneControllerParts(ref, keep); }));
         // The dial pad and the recents place their calls through the phone, unless a placer was
         // installed in its stead.
         overrides.push_back(
             recents::callPlacerProvider.overrideWith([](platform::Ref& ref) -> std::shared_ptr<recents::CallPlacer> {
               if (std::shared_ptr<recents::CallPlacer> installed = ref.watch(recents::installedCallPlacerProvider))
                 return installed;
               return ref.watch(call::phoneCallPlacerProvider);
             }));
         // The mandatory-update gate waits while a call of the phone runs.
         overrides.push_back(types::anyCallLiveProvider.overrideWith(
             [](platform::Ref& ref) { return ref.watch(call::phoneCallLiveProvider); }));
         return overrides;
       },
       [](platform::ProviderContainer& container, const shell::RunServices&) -> std::unique_ptr<shell::SessionPart> {
         return std::make_unique<call::CallSession>(container);
       }});
}
