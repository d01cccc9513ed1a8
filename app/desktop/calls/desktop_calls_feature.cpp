// The desktop's parts on the phone's calls for the run, started right after the phone's own:
// the headset's button and media keys (while the desktop options' switch is on), the line
// woken after the computer slept, and the desktop options' reactions to calls (automatic
// answer, the window forward, the caller's page). The call feature knows none of them.
#include "app/call/phone/phone_controller.h"
#include "app/call/phone/phone_state.h"
#include "app/core/history/recents_providers.h"
#include "app/desktop/calls/desktop_call_reactions.h"
#include "app/desktop/calls/headset_calls.h"
#include "app/desktop/calls/phone_wake.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/platform/async/subscription.h"
#include "app/platform/channels/channels.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

#include <QtCore/QObject>

#include <memory>

namespace tarn::desktop {

namespace {

QCoro::Task<void> actOnCall(call::PhoneController& phone, HeadsetAction action) {
  switch (action.kind) {
    case HeadsetAction::Kind::answer: {
      QCoro::Task<void> answering = phone.actions().answer(action.callId);
      co_await std::move(answering);
      break;
    }
    case HeadsetAction::Kind::hangUp: {
      QCoro::Task<void> ending = phone.actions().hangUp(action.callId);
      co_await std::move(ending);
      break;
    }
    case HeadsetAction::Kind::mute:
    case HeadsetAction::Kind::unmute: {
      QCoro::Task<void> muting = phone.actions().setMuted(action.callId, action.kind == HeadsetAction::Kind::mute);
      co_await std::move(muting);
      break;
    }
  }
}

class DesktopCallsSession final : public shell::SessionPart {
 public:
  explicit DesktopCallsSession(platform::ProviderContainer& container) {
    // The headset's button and the media keys answer, end and mute the calls.
    headset_ = std::make_unique<HeadsetCalls>(
        HeadsetCalls::Parts{[&container] { return container.read(call::phoneControllerProvider).calls; },
                            [&container](HeadsetAction action) {
                              return actOnCall(container.readNotifier(call::phoneControllerProvider), action);
                            }},
        platform::ChannelHub::instance());
    headsetCalls_ =
        container.listen(call::phoneControllerProvider, [this](const call::PhoneState&) { headset_->callsChanged(); });
    // The desktop options' headset switch starts and stops it, once the window is up: taking the
    // media keys' name on the bus is a round trip the first frame does not wait for.
    if (const std::shared_ptr<DesktopExtras> extras = container.read(desktopExtrasProvider)) {
      options_ = extras;
      QObject::connect(extras.get(), &DesktopExtras::changed, &context_, [this] {
        if (shown_) followHeadsetSwitch();
      });
    }
    (void)container.read(desktopCallReactionsProvider);
    phoneWake_ = container.listen(phoneWakeProvider, [](bool) {});
  }

  void windowShown() override {
    shown_ = true;
    followHeadsetSwitch();
  }

  ~DesktopCallsSession() override {
    // The subscriptions before the headset they call.
    headsetCalls_ = {};
    headset_.reset();
  }

 private:
  void followHeadsetSwitch() {
    if (const std::shared_ptr<DesktopExtras> options = options_.lock(); options && headset_)
      headset_->follow(options->prefs().headset);
  }

  QObject context_;  // ends the connections to the desktop options with the part
  std::weak_ptr<DesktopExtras> options_;
  bool shown_ = false;
  std::unique_ptr<HeadsetCalls> headset_;
  platform::Subscription headsetCalls_;
  platform::Subscription phoneWake_;
};

}  // namespace

}  // namespace tarn::desktop

TARN_FEATURE(desktopCalls) {
  using namespace tarn;
  // Right after the phone's services (30), before the tray's feeds (40).
  r.run().addSessionPart(
      {QStringLiteral("desktop.calls"), 31, {}, [](platform::ProviderContainer& c, const shell::RunServices&) {
         return std::unique_ptr<shell::SessionPart>(std::make_unique<desktop::DesktopCallsSession>(c));
       }});
}
