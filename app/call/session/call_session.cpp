// The phone's services for the run: the line follows the sign-in state, the headset and the
// return from being away act on it, and the call features, tones, other accounts' lines and
// the tray follow its calls. The shell starts this part once it has its state container.
#include "app/call/audio/call_tones.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/lines/account_lines_controller.h"
#include "app/call/lines/other_account_calls.h"
#include "app/call/lines/recipients_export.h"
#include "app/call/phone/call_placer.h"
#include "app/call/phone/call_services.h"
#include "app/call/phone/desktop_call_reactions.h"
#include "app/call/phone/phone_call_placer.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/phone/phone_wake.h"
#include "app/call/session/headset_calls.h"
#include "app/call/session/phone_resume.h"
#include "app/core/history/desktop_extras.h"
#include "app/core/history/recents_providers.h"
#include "app/core/realtime/other_accounts_activity.h"
#include "app/core/state/call_presence.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/channels/channels.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

#include <QtCore/QObject>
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
  QCoro::Task<void> registering = phone.reRegister(phone.generation());
  co_await std::move(registering);
  QCoro::Task<void> refreshing = phone.refreshIfExpiring();
  co_await std::move(refreshing);
}

QCoro::Task<void> actOnCall(PhoneController& phone, HeadsetAction action) {
  switch (action.kind) {
    case HeadsetAction::Kind::answer: {
      QCoro::Task<void> answering = phone.answer(action.callId);
      co_await std::move(answering);
      break;
    }
    case HeadsetAction::Kind::hangUp: {
      QCoro::Task<void> ending = phone.hangUp(action.callId);
      co_await std::move(ending);
      break;
    }
    case HeadsetAction::Kind::mute:
    case HeadsetAction::Kind::unmute: {
      QCoro::Task<void> muting = phone.setMuted(action.callId, action.kind == HeadsetAction::Kind::mute);
      co_await std::move(muting);
      break;
    }
  }
}

class CallSession final : public shell::SessionPart {
 public:
  explicit CallSession(platform::ProviderContainer& container) {
    // The phone first: everything below reads it. From now on a signed-in account gets its line.
    (void)container.read(phoneControllerProvider);
    // The headset's button and the media keys answer, end and mute its calls.
    headset_ = std::make_unique<HeadsetCalls>(
        HeadsetCalls::Parts{[&container] { return container.read(phoneControllerProvider).calls; },
                            [&container](HeadsetAction action) {
                              return actOnCall(container.readNotifier(phoneControllerProvider), action);
                            }},
        platform::ChannelHub::instance());
    headsetCalls_ = container.listen(phoneControllerProvider, [this](const PhoneState&) { headset_->callsChanged(); });
    // The desktop options' headset switch starts and stops it.
    if (const std::shared_ptr<recents::DesktopExtras> extras = container.read(recents::desktopExtrasProvider)) {
      recents::DesktopExtras* options = extras.get();
      QObject::connect(options, &recents::DesktopExtras::changed, &context_, [this, options] {
        if (headset_) headset_->follow(options->prefs().headset);
      });
      headset_->follow(options->prefs().headset);
    }
    // Back from being away, the line registers again when it needs to.
    resume_ = std::make_unique<PhoneResume>(
        PhoneResume::Parts{&platform::systemClock(), [&container] { return phoneResumeFacts(container); },
                           [&container] { return registerOnReturn(container.readNotifier(phoneControllerProvider)); }});
    // The call tones and the ringtone follow the phone from now on.
    (void)container.read(callToneServiceProvider);
    // So do the outgoing-call cues, the screen wake lock during video and the call-log refresh.
    startCallServices(container);
    // The desktop's options act on the calls: automatic answer, the window forward, the CRM page.
    (void)container.read(desktopCallReactionsProvider);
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
    phoneWake_ = container.listen(phoneWakeProvider, [](bool) {});
  }

  ~CallSession() override {
    // The subscriptions before the headset they call.
    headsetCalls_ = {};
    headset_.reset();
  }

  void lifecycleChanged(platform::AppLifecycle state) override { resume_->lifecycleChanged(state); }

 private:
  QObject context_;  // ends the connections to the desktop options with the part
  std::unique_ptr<HeadsetCalls> headset_;
  std::unique_ptr<PhoneResume> resume_;
  platform::Subscription headsetCalls_;
  platform::Subscription lineIds_;
  platform::Subscription endedCallLog_;
  platform::Subscription phoneWake_;
};

}  // namespace

}  // namespace tarn::call

TARN_FEATURE(callSession) {
  using namespace tarn;
  // The phone's services start before the tray's feeds (order 40 and up), which read the calls.
  r.addSessionPart(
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
