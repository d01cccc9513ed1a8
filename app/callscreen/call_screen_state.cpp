/*
 * Gathers what the phone, the dial entry, the audio outputs, the call features, the captions and
 * the camera prompts report, and turns it into the state of one call screen. onStart() subscribes
 * to these sources; most of their callbacks store the new value and end in refresh(), which picks
 * the shown call, has the parts rebuild from it and then calls bump() to raise the revision and
 * signal the QML. User actions run the other way: they go to the phone controller or a part as
 * detached tasks, and their effect comes back through the subscriptions. The parts read the shared
 * shown_, calls_ and callers_ through the screen's getters, so these must be set before a part is
 * rebuilt.
 */
#include "app/callscreen/call_screen_state.h"

#include "app/callscreen/call_screen_parts.h"

#include "app/call/audio/call_tones.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/features/call_video_actions.h"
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
#include "app/platform/router/router.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDebug>
#include <QtGui/QKeySequence>

using namespace std::chrono_literals;

namespace tarn::call::ui {

CallScreenState::CallScreenState(QObject* parent)
    : ScreenState(QStringLiteral("CallScreen"), parent),
      sheets_(new CallSheets(*this)),
      caller_(new CallerBlock(*this)),
      dialing_(new CallPendingDial(*this)),
      controls_(new CallControls(*this)),
      otherCalls_(new OtherCalls(*this)),
      video_(new CallCamera(*this)),
      mic_(new CallMicLevel(*this)),
      notices_(new CallNotices(*this)),
      roster_(new CallRoster(*this)),
      colleagues_(new CallColleagues(*this)) {
  // Goes to bump() and not to refresh(): refresh() calls followCalls(), which emits this signal
  // each time, so a connection to refresh() would recurse without end.
  connect(sheets_, &CallSheets::changed, this, &CallScreenState::bump);
}

// Ending here, in the destructor's body, lets the cleanups registered in onStart() still use
// members such as captionsChanged_.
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
    // The slot holds a shared pointer to its own sender, which keeps the input alive for as long
    // as the connection exists. The cleanup registered below cuts the connection and so lets go of
    // it.
    const QMetaObject::Connection c = connect(input.get(), &recents::DialerInput::changed, this, [this, input] {
      dialing_->take(input->pending());
      refresh();
    });
    own(platform::ScreenResource::subscription, QStringLiteral("dialEntry"), [c] { QObject::disconnect(c); });
    // The signal tells of later changes only, so a dial that is already pending is taken by hand.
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
    // Compared before callers_ is overwritten, and for the shown call alone: a name found for a
    // held call causes no redraw here. It calls bump() because refresh() itself writes to this
    // provider through keepOnly() and lookUp().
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
        // No redraw is needed, as handleKey() reads keys_ afresh at each press.
        watch(recents::effectiveCallKeysProvider,
              [this](const recents::EffectiveCallKeys& k) { keys_ = callKeyBindingsOf(k.ops, k.dtmf); });
      },
      "default call keys");
  ranOrNoted(
      [this] {
        watch(captions::captionsControllerProvider, [this](const std::shared_ptr<captions::CaptionsController>& c) {
          // The old controller's connection goes first, so that a replaced controller no longer
          // triggers refreshes. When the new one is null, captionsChanged_ simply stays
          // disconnected.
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
  // Reads captionsChanged_ when the cleanup runs, so it cuts whichever connection is current then
  // and not the one that existed at registration.
  own(platform::ScreenResource::subscription, QStringLiteral("captions"),
      [this] { QObject::disconnect(captionsChanged_); });
  watch(heldSinceProvider, [this](const HeldSince& h) { otherCalls_->setHeldSince(h); });
  // Runs just the two parts that show elapsed time, without a full refresh() each second.
  armPeriodic(QStringLiteral("ticker"), 1000ms, [this] {
    otherCalls_->rebuild();  // the hold times advance
    caller_->tick();
  });
  refresh();
}

// The getters are const while container() is not, hence the cast. The provider is read on each
// call and not kept, so a replaced object is picked up at the next use.
std::shared_ptr<CallFeatureActions> CallScreenState::features() const {
  return const_cast<CallScreenState*>(this)->container().read(callFeatureActionsProvider);
}

std::shared_ptr<AudioOutputSource> CallScreenState::outputs() const {
  return const_cast<CallScreenState*>(this)->container().read(audioOutputSourceProvider);
}

// Null when the provider can't be read, which ranOrNoted() absorbs; users of the result have to
// check it.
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

// Announces a change without recomputing anything. The parts redraw before changed() goes out, so
// bindings that react to the signal find them up to date.
void CallScreenState::bump() {
  ++rev_;
  caller_->redraw();
  dialing_->redraw();
  video_->redraw();
  notices_->redraw();
  roster_->redraw();
  emit changed();
}

// The order matters: shown_ is chosen first because the parts read it through shownCall(), and
// bump() comes after the rebuilds so that the QML sees their results. followCalls() also signals
// through bump(), so rev_ rises at least twice per refresh; it is a change marker, not a count of
// refreshes.
void CallScreenState::refresh() {
  if (!isShown()) return;
  const std::optional<QString> focus = container().read(callFocusProvider);
  shown_ = chooseShownCall(calls_, focus);
  ShownCallers& callers = container().readNotifier(shownCallersProvider);
  // Callers of ended calls are dropped before the shown one is looked up. Both steps may change
  // the provider watched in onStart(), which then updates callers_.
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

QString CallScreenState::callStateName() const { return shown_ ? types::memberName(shown_->state) : QString(); }

void CallScreenState::answer(bool video) {
  if (!shown_) return;
  // Focus moves to the answered call first, so that the next refresh() passes its id to
  // chooseShownCall() when several calls exist.
  container().readNotifier(callFocusProvider).setState(shown_->id);
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  if (!video) {
    platform::detach(phone.actions().answer(shown_->id, false), QStringLiteral("[call ui] answer"));
    return;
  }
  // With the camera when it may be used, else as an audio call.
  platform::detach(call::answerWithVideo(phone, shown_->id, video_->refused()),
                   QStringLiteral("[call ui] answer with video"));
}

void CallScreenState::decline() {
  if (!shown_) return;
  platform::detach(container().readNotifier(phoneControllerProvider).actions().decline(shown_->id),
                   QStringLiteral("[call ui] decline"));
}

void CallScreenState::hangUp() {
  if (shown_) {
    platform::detach(container().readNotifier(phoneControllerProvider).actions().hangUp(shown_->id),
                     QStringLiteral("[call ui] hang up"));
    return;
  }
  // The pending view: the dial is cancelled and its call hung up when it comes.
  dialing_->cancel();
}

void CallScreenState::minimise() {
  // A ringing call can't be minimised; it has to be answered or declined first.
  if (!shown_ || shown_->state == CallState::incoming) return;
  container().readNotifier(callScreenMinimisedProvider).setState(true);
  if (platform::Router* router = platform::Router::of(this)) router->go(QStringLiteral("/home"));
}

// Returns true when the key was used up. With no shown call or with a sheet open it returns false,
// which leaves the key to others, such as the sheet's own text fields.
bool CallScreenState::handleKey(const QString& keyText, int key, int modifiers, bool inTextField) {
  if (!shown_ || !sheets_->sheet().isEmpty()) return false;
  KeyPress p;
  // Keeps a single printable character only: "5" passes, while Backspace, whose text is a control
  // character, becomes empty.
  p.text = keyText.size() == 1 && keyText.front().isPrint() ? keyText : QString();
  p.keypadMultiply = key == Qt::Key_Asterisk && (modifiers & Qt::KeypadModifier);
  // Names the key itself, for presses with Ctrl held whose text may be a control character. The M
  // key gives "M"; F5 gives "F5", which is two characters long and is dropped.
  const QString label = QKeySequence(key).toString();
  p.label = label.size() == 1 ? label : QString();
  p.control = modifiers & Qt::ControlModifier;
  p.meta = modifiers & Qt::MetaModifier;
  p.alt = modifiers & Qt::AltModifier;
  p.inTextField = inTextField;
  const KeyOutcome out = callScreenKey(p, *shown_, keys_);
  if (!out.handled()) return false;
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  // A copy, since refresh() may replace shown_ while the key is being handled.
  const CallInfo c = *shown_;
  if (out.dtmf) {
    platform::detach(phone.actions().sendDtmf(c.id, *out.dtmf), QStringLiteral("[call ui] key tone"));
    return true;
  }
  // Reached without a tone, so handled() must mean that a shortcut is set, or this dereference
  // would be invalid.
  switch (*out.shortcut) {
    case CallShortcut::answer:
      answer(false);
      break;
    case CallShortcut::hangup:
      hangUp();
      break;
    case CallShortcut::mute:
      // Mute and hold press the on-screen button by its key, so the keyboard follows the same path
      // as a click.
      controls_->press(QStringLiteral("call-mute"));
      break;
    case CallShortcut::hold:
      controls_->press(QStringLiteral("call-hold"));
      break;
    case CallShortcut::transfer:
      // When no kind of transfer is offered nothing opens, yet the key still counts as handled.
      if (!sheets_->transferUnavailable()) sheets_->openSheet(QStringLiteral("transfer"));
      break;
    case CallShortcut::keypad:
      sheets_->openSheet(QStringLiteral("keypad"));
      break;
    case CallShortcut::video:
      video_->toggleVideo();
      break;
  }
  return true;
}

}  // namespace tarn::call::ui
