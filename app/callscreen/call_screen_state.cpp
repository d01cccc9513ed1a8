#include "app/callscreen/call_screen_state.h"

#include "app/callscreen/call_screen_parts.h"

#include "app/call/audio/call_tones.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/media/microphone_meter.h"
#include "app/call/phone/dialer_input.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/captions.h"
#include "app/callscreen/video/preview_corners.h"
#include "app/core/accounts/account_services.h"
#include "app/core/history/recents_providers.h"
#include "app/core/l10n/localizer.h"
#include "app/core/numbers/number_format.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/portal/camera_access.h"

#include <QtCore/QDebug>

using namespace std::chrono_literals;

namespace tarn::call::ui {

CallScreenState::CallScreenState(QObject* parent)
    : ScreenState(QStringLiteral("CallScreen"), parent),
      sheets_(new CallSheets(*this)),
      call_(new CallOnScreen(*this)),
      caller_(new CallerBlock(*this)),
      dialing_(new CallPendingDial(*this)),
      controls_(new CallControls(*this)),
      otherCalls_(new OtherCalls(*this)),
      video_(new CallCamera(*this)),
      mic_(new CallMicLevel(*this)),
      notices_(new CallNotices(*this)),
      roster_(new CallRoster(*this)),
      colleagues_(new CallColleagues(*this)) {
  connect(sheets_, &CallSheets::changed, this, &CallScreenState::bump);
}

CallScreenState::~CallScreenState() { end(); }

void CallScreenState::onStart() {
  watch(phoneControllerProvider, [this](const PhoneState& s) {
    calls_ = s.calls;
    lineReady_ = s.phase == types::PhoneSetup::ready;
    notices_->setActionError(s.error);
    refresh();
  });
  watch(callFocusProvider, [this](const std::optional<QString>&) { refresh(); });
  watch(callParkResultProvider, [this](const std::optional<QString>& r) {
    notices_->setParkResult(r);
    refresh();
  });
  watch(callNoticeProvider, [this](const CallNoticeState& n) {
    notices_->setNotice(n);
    refresh();
  });
  if (std::shared_ptr<recents::DialerInput> input = dialEntry(container())) {
    const QMetaObject::Connection c = connect(input.get(), &recents::DialerInput::changed, this, [this, input] {
      dialing_->take(input->pending());
      refresh();
    });
    own(platform::ScreenResource::subscription, QStringLiteral("dialEntry"), [c] { QObject::disconnect(c); });
    dialing_->take(input->pending());
  }
  if (std::shared_ptr<AudioOutputSource> source = outputs()) {
    const QMetaObject::Connection c = connect(source.get(), &AudioOutputSource::changed, this, [this] { refresh(); });
    own(platform::ScreenResource::subscription, QStringLiteral("audioOutputs"), [c] { QObject::disconnect(c); });
    // A headset plugged in since the last call is offered in this one.
    source->refresh();
  }
  // Without a sign-in (a screen shown on its own) there are no server features or captions.
  {
    auto changes = std::make_shared<platform::Subscription>(features()->onChanged([this] { refresh(); }));
    own(platform::ScreenResource::subscription, QStringLiteral("callFeatures"), [changes] { changes->cancel(); });
  }
  watch(shownCallersProvider, [this](const QHash<QString, ShownCaller>& callers) {
    const bool redraw = shown_ && callers.value(shown_->id) != callers_.value(shown_->id);
    callers_ = callers;
    if (redraw) bump();
  });
  // Whether video is offered follows the conference calls and the colleagues.
  ranOrNoted([this] { watch(video::videoContextProvider, [this](const video::VideoContext&) { bump(); }); },
             "video offered by the call alone");
  watch(cameraPromptsProvider, [this](const CameraPrompts& p) {
    video_->setPrompts(p);
    refresh();
  });
  // The user's own call keys once they are read; the defaults until then and without a sign-in.
  ranOrNoted(
      [this] {
        watch(recents::effectiveCallKeysProvider,
              [this](const recents::EffectiveCallKeys& k) { call_->setKeys(callKeyBindingsOf(k.ops, k.dtmf)); });
      },
      "default call keys");
  ranOrNoted(
      [this] {
        watch(captions::captionsControllerProvider, [this](const std::shared_ptr<captions::CaptionsController>& c) {
          QObject::disconnect(captionsChanged_);
          if (c) {
            captionsChanged_ = connect(c.get(), &captions::CaptionsController::changed, this, [this] { refresh(); });
            platform::detach(c->loadOptions(), QStringLiteral("[call ui] captions options"));
          }
          refresh();
        });
      },
      "no captions");
  own(platform::ScreenResource::subscription, QStringLiteral("contactSearches"), [this] { sheets_->drop(); });
  own(platform::ScreenResource::subscription, QStringLiteral("captions"),
      [this] { QObject::disconnect(captionsChanged_); });
  watch(heldSinceProvider, [this](const HeldSince& h) { otherCalls_->setHeldSince(h); });
  armPeriodic(QStringLiteral("ticker"), 1000ms, [this] {
    otherCalls_->rebuild();  // the hold times advance
    caller_->tick();
  });
  refresh();
}

std::shared_ptr<CallFeatureActions> CallScreenState::features() const {
  return const_cast<CallScreenState*>(this)->container().read(callFeatureActionsProvider);
}

std::shared_ptr<AudioOutputSource> CallScreenState::outputs() const {
  return const_cast<CallScreenState*>(this)->container().read(audioOutputSourceProvider);
}

std::shared_ptr<captions::CaptionsController> CallScreenState::captionsController() const {
  std::shared_ptr<captions::CaptionsController> controller;
  ranOrNoted(
      [&] { controller = const_cast<CallScreenState*>(this)->container().read(captions::captionsControllerProvider); },
      "no captions");
  return controller;
}

CallUiTexts CallScreenState::texts() const { return CallUiTexts(appCatalogue()); }

QString CallScreenState::t(const QString& key, const QVariantMap& args) const { return texts().text(key, args); }
QString CallScreenState::text(const QString& key, const QVariantMap& args) const { return catalogueText(key, args); }

void CallScreenState::bump() {
  ++rev_;
  call_->redraw();
  caller_->redraw();
  dialing_->redraw();
  video_->redraw();
  notices_->redraw();
  roster_->redraw();
  emit changed();
}

void CallScreenState::refresh() {
  if (!isShown()) return;
  const std::optional<QString> focus = container().read(callFocusProvider);
  shown_ = chooseShownCall(calls_, focus);
  ShownCallers& callers = container().readNotifier(shownCallersProvider);
  callers.keepOnly(calls_);
  if (shown_) callers.lookUp(*shown_);
  controls_->rebuild();
  otherCalls_->rebuild();
  sheets_->followCalls();
  roster_->rebuild();
  mic_->follow();
  bump();
  caller_->tick();
}

}  // namespace tarn::call::ui
