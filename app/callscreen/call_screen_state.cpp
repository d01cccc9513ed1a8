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
#include "app/core/directory/colleague_directory.h"
#include "app/core/history/recents_providers.h"
#include "app/core/l10n/localizer.h"
#include "app/core/numbers/number_format.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/portal/camera_access.h"
#include "app/platform/router/router.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtGui/QKeySequence>

using namespace std::chrono_literals;

namespace tarn::call::ui {

CallScreenState::CallScreenState(QObject* parent)
    : ScreenState(QStringLiteral("CallScreen"), parent),
      controls_(rowModel()),
      otherCalls_(rowModel()),
      sheets_(new CallSheets(*this)),
      caller_(new CallerBlock(*this)),
      video_(new CallCamera(*this)),
      mic_(new CallMicLevel(*this)),
      notices_(new CallNotices(*this)),
      roster_(new CallRoster(*this)) {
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
      const auto& p = input->pending();
      pendingDial_ = p && !p->cancelled && !p->failed ? std::optional<QString>(p->number) : std::nullopt;
      refresh();
    });
    own(platform::ScreenResource::subscription, QStringLiteral("dialEntry"), [c] { QObject::disconnect(c); });
    const auto& p = input->pending();
    pendingDial_ = p && !p->cancelled && !p->failed ? std::optional<QString>(p->number) : std::nullopt;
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
    prompts_ = p;
    refresh();
  });
  // The user's own call keys once they are read; the defaults until then and without a sign-in.
  ranOrNoted(
      [this] {
        watch(recents::effectiveCallKeysProvider,
              [this](const recents::EffectiveCallKeys& k) { keys_ = callKeyBindingsOf(k.ops, k.dtmf); });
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
  watch(heldSinceProvider, [this](const HeldSince& h) {
    heldSince_ = h;
    rebuildOtherCalls();
  });
  armPeriodic(QStringLiteral("ticker"), 1000ms, [this] {
    rebuildOtherCalls();  // the hold times advance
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
  caller_->redraw();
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
  rebuildControls();
  rebuildOtherCalls();
  sheets_->followCalls();
  roster_->rebuild();
  mic_->follow();
  bump();
  caller_->tick();
}

QString CallScreenState::callStateName() const { return shown_ ? types::memberName(shown_->state) : QString(); }

bool CallScreenState::pending() const { return !shown_ && pendingDial_.has_value(); }
QString CallScreenState::pendingNumber() const {
  return pendingDial_ ? recents::formatPhoneNumber(*pendingDial_) : QString();
}

void CallScreenState::rebuildControls() {
  QList<CallUiRow> rows;
  if (shown_ && shown_->state != CallState::incoming) {
    const CallInfo& c = *shown_;
    rows << makeRow(QStringLiteral("call-mute"),
                    text(c.muted ? QStringLiteral("app.phone.unmute") : QStringLiteral("app.phone.mute")), {},
                    c.muted ? 0xE119 : 0xE118, c.muted, isCallLive(c));
    rows << makeRow(QStringLiteral("call-keypad"), text(QStringLiteral("app.phone.keypad")), {}, 0xE0E9, false,
                    c.isLive());
    const QList<AudioOutputChoice> choices = outputs()->choices();
    if (choices.size() >= 2) {
      const std::optional<QString> selected = outputs()->selectedId();
      CallUiRow audio = makeRow(QStringLiteral("call-audio"), t(QStringLiteral("app.call.audio")), {}, 0xE1AA);
      for (const AudioOutputChoice& choice : choices) {
        if (choice.id != selected) continue;
        if (isNamedDeviceChoice(choice)) audio.label = choice.label.trimmed();
        audio.icon = choice.type == AudioRoute::speaker     ? 0xE1AB
                     : choice.type == AudioRoute::bluetooth ? 0xE05C
                     : choice.type == AudioRoute::wired     ? 0xE0F1
                                                            : 0xE1AA;
        audio.selected = choice.type == AudioRoute::speaker;
      }
      rows << audio;
    }
    if (c.state == CallState::active || c.state == CallState::held) {
      const bool shownHold = c.holdPending.value_or(c.held);
      CallUiRow hold = makeRow(QStringLiteral("call-hold"),
                               text(shownHold ? QStringLiteral("app.phone.resume") : QStringLiteral("app.phone.hold")),
                               {}, shownHold ? 0xE13C : 0xE12E, shownHold);
      hold.busy = c.holdPending.has_value();
      rows << hold;
      rows << makeRow(QStringLiteral("call-add"), t(QStringLiteral("app.call_add.button")), {}, 0xE134);
      rows << makeRow(QStringLiteral("call-more"), text(QStringLiteral("app.call_more.button")), {}, 0xE0B6);
    }
  }
  controls_->setItems(rows);
}

void CallScreenState::rebuildOtherCalls() {
  QList<CallUiRow> rows;
  if (shown_) {
    for (const CallInfo& c : calls_) {
      if (c.id == shown_->id || c.state != CallState::incoming) continue;
      CallUiRow r = makeRow(QStringLiteral("waiting-") + c.id, callPartyName(c));
      QStringList detail;
      if (nameDiffersFromNumber(c)) detail << recents::formatPhoneNumber(c.remoteNumber);
      detail << text(QStringLiteral("app.call_screen.calling_you"));
      r.detail = detail.join(QStringLiteral(" \u00b7 "));
      r.kind = QStringLiteral("waiting");
      r.value = c.id;
      r.reason = t(QStringLiteral("app.call.waiting"), {{QStringLiteral("caller"), callPartyTooltip(c)}});
      rows << r;
    }
    for (const CallInfo& c : calls_) {
      if (c.id == shown_->id || c.state == CallState::incoming) continue;
      const QString caller = c.remoteName.value_or(recents::formatPhoneNumber(c.remoteNumber));
      CallUiRow r = makeRow(QStringLiteral("other-call-") + c.id, caller);
      r.icon = c.state == CallState::held ? 0xE12E : 0xE133;
      if (c.state != CallState::held)
        r.detail = caller + QStringLiteral(" \u00b7 ") +
                   text(QStringLiteral("app.phone.call_state.") + types::memberName(c.state));
      else if (heldSince_.contains(c.id))
        r.detail = text(QStringLiteral("app.call_screen.on_hold_for"),
                        {{QStringLiteral("caller"), caller},
                         {QStringLiteral("time"), formatCallDuration(heldSince_.value(c.id).secsTo(clock_->now()))}});
      else
        r.detail = t(QStringLiteral("app.call.on_hold_with"), {{QStringLiteral("caller"), caller}});
      r.kind = QStringLiteral("other");
      r.value = c.id;
      r.reason = t(QStringLiteral("app.call.switch_to"), {{QStringLiteral("caller"), caller}});
      rows << r;
    }
  }
  otherCalls_->setItems(rows);
}

void CallScreenState::answer(bool video) {
  if (!shown_) return;
  container().readNotifier(callFocusProvider).setState(shown_->id);
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  if (!video) {
    platform::detach(phone.answer(shown_->id, false), QStringLiteral("[call ui] answer"));
    return;
  }
  // With the camera when it may be used, else as an audio call.
  platform::detach(call::answerWithVideo(phone, shown_->id, cameraRefused()),
                   QStringLiteral("[call ui] answer with video"));
}

std::function<void()> CallScreenState::cameraRefused() {
  return [self = QPointer<CallScreenState>(this)] {
    if (self && self->isShown()) emit self->cameraDenied();
  };
}

void CallScreenState::decline() {
  if (!shown_) return;
  platform::detach(container().readNotifier(phoneControllerProvider).decline(shown_->id),
                   QStringLiteral("[call ui] decline"));
}

void CallScreenState::hangUp() {
  if (shown_) {
    platform::detach(container().readNotifier(phoneControllerProvider).hangUp(shown_->id),
                     QStringLiteral("[call ui] hang up"));
    return;
  }
  // The pending view: the dial is cancelled and its call hung up when it comes.
  if (std::shared_ptr<recents::DialerInput> input = dialEntry(container())) input->cancelPending();
}

void CallScreenState::press(const QString& controlKey) {
  if (!shown_) return;
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  const CallInfo c = *shown_;
  if (controlKey == u"call-mute") {
    if (isCallLive(c)) platform::detach(phone.setMuted(c.id, !c.muted), QStringLiteral("[call ui] mute"));
  } else if (controlKey == u"call-keypad") {
    if (c.isLive()) sheets_->openSheet(QStringLiteral("keypad"));
  } else if (controlKey == u"call-hold") {
    platform::detach(phone.setHold(c.id, !c.holdPending.value_or(c.held)), QStringLiteral("[call ui] hold"));
  } else if (controlKey == u"call-add") {
    sheets_->openSheet(QStringLiteral("add"));
  } else if (controlKey == u"call-more") {
    sheets_->openSheet(QStringLiteral("more"));
  } else if (controlKey == u"call-audio") {
    sheets_->openSheet(QStringLiteral("audio"));
  } else if (controlKey == u"call-hangup") {
    hangUp();
  } else if (controlKey == u"call-video") {
    video_->toggleVideo();
  }
}

void CallScreenState::minimise() {
  if (!shown_ || shown_->state == CallState::incoming) return;
  container().readNotifier(callScreenMinimisedProvider).setState(true);
  if (platform::Router* router = platform::Router::of(this)) router->go(QStringLiteral("/home"));
}

void CallScreenState::otherCallAction(const QString& id, const QString& action) {
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  if (action == u"decline") {
    platform::detach(phone.decline(id), QStringLiteral("[call ui] decline waiting"));
    return;
  }
  QList<QString> toHold, toEnd;
  for (const CallInfo& c : calls_) {
    if (c.id == id) continue;
    if (action == u"end-answer" && c.state != CallState::incoming) toEnd << c.id;
    if ((action == u"hold-answer" || action == u"switch") && c.state == CallState::active) toHold << c.id;
  }
  container().readNotifier(callFocusProvider).setState(id);
  const bool answering = action == u"hold-answer" || action == u"end-answer";
  bool resume = false;
  for (const CallInfo& c : calls_)
    if (c.id == id && c.state == CallState::held) resume = true;
  auto steps = [](PhoneController* p, QList<QString> hold, QList<QString> end, QString target, bool answer,
                  bool resumeIt) -> QCoro::Task<void> {
    for (const QString& h : hold) {
      auto holding = p->setHold(h, true);
      co_await std::move(holding);
    }
    for (const QString& e : end) {
      auto ending = p->hangUp(e);
      co_await std::move(ending);
    }
    if (answer) {
      auto answering = p->answer(target);
      co_await std::move(answering);
    } else if (resumeIt) {
      auto resuming = p->setHold(target, false);
      co_await std::move(resuming);
    }
  };
  platform::detach(steps(&phone, toHold, toEnd, id, answering, resume), QStringLiteral("[call ui] switch"));
}

bool CallScreenState::handleKey(const QString& keyText, int key, int modifiers, bool inTextField) {
  if (!shown_ || !sheets_->sheet().isEmpty()) return false;
  KeyPress p;
  p.text = keyText.size() == 1 && keyText.front().isPrint() ? keyText : QString();
  p.keypadMultiply = key == Qt::Key_Asterisk && (modifiers & Qt::KeypadModifier);
  const QString label = QKeySequence(key).toString();
  p.label = label.size() == 1 ? label : QString();
  p.control = modifiers & Qt::ControlModifier;
  p.meta = modifiers & Qt::MetaModifier;
  p.alt = modifiers & Qt::AltModifier;
  p.inTextField = inTextField;
  const KeyOutcome out = callScreenKey(p, *shown_, keys_);
  if (!out.handled()) return false;
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  const CallInfo c = *shown_;
  if (out.dtmf) {
    platform::detach(phone.sendDtmf(c.id, *out.dtmf), QStringLiteral("[call ui] key tone"));
    return true;
  }
  switch (*out.shortcut) {
    case CallShortcut::answer:
      answer(false);
      break;
    case CallShortcut::hangup:
      hangUp();
      break;
    case CallShortcut::mute:
      press(QStringLiteral("call-mute"));
      break;
    case CallShortcut::hold:
      press(QStringLiteral("call-hold"));
      break;
    case CallShortcut::transfer:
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

void CallScreenState::followColleagues() {
  if (colleaguesFollowed_) return;
  colleaguesFollowed_ = true;
  const auto changed = [this] {
    roster_->rebuild();
    sheets_->colleaguesChanged();
  };
  const bool watched = ranOrNoted(
      [this, changed] {
        watch(contacts::colleagueDirectoryProvider, [this, changed](const contacts::ColleagueDirectoryState& s) {
          colleagues_ = s.entries;
          colleaguesLoading_ = s.loading;
          changed();
        });
        watch(types::meProfileProvider, [this, changed](const std::optional<core::MeProfile>& me) {
          ownUserId_ = me ? me->userId : QString();
          changed();
        });
      },
      "no colleague list");
  // Without a signed-in account there is nobody to list; a typed number still works.
  if (!watched) colleaguesLoading_ = false;
}

}  // namespace tarn::call::ui
