// The call screen's caller block and its lines: who, the state and timer, the chip, notices.
#include "app/callscreen/call_screen_parts.h"
#include "app/callscreen/call_screen_state.h"
#include "app/callscreen/video/preview_corners.h"

#include "app/call/features/call_features_controller.h"
#include "app/call/media/microphone_meter.h"
#include "app/call/phone/dialer_input.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/captions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/device_prefs.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/l10n/localizer.h"
#include "app/core/numbers/number_format.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/router/router.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QSet>

using namespace std::chrono_literals;

namespace tarn::call::ui {

QString CallScreenState::callStateName() const { return shown_ ? types::memberName(shown_->state) : QString(); }

QString CallScreenState::callerPopPhase() const {
  const bool answered = shown_ && (shown_->state == CallState::active || shown_->state == CallState::held);
  return answered ? QStringLiteral("answer") : QStringLiteral("ring");
}
QString CallScreenState::partyName() const {
  if (!shown_) return {};
  const auto found = callers_.constFind(shown_->id);
  return found != callers_.cend() && !found->identity.title.isEmpty() ? found->identity.title : callPartyName(*shown_);
}
// The party as shown, with the number when the name is not the number.
QString CallScreenState::partyTooltip() const {
  if (!shown_) return {};
  const QString name = partyName();
  const QString number = recents::formatPhoneNumber(shown_->remoteNumber);
  return name == number ? number : name + QStringLiteral(" (") + number + u')';
}

QString CallScreenState::numberLine() const {
  if (!shown_) return {};
  const auto found = callers_.constFind(shown_->id);
  if (found != callers_.cend()) return found->identity.subtitle.value_or(QString());
  if (!nameDiffersFromNumber(*shown_)) return {};
  return recents::formatPhoneNumber(shown_->remoteNumber);
}

QString CallScreenState::picture() const {
  if (!shown_) return {};
  return callers_.value(shown_->id).picture;
}

QString CallScreenState::avatarName() const {
  if (!shown_ || partyName() == recents::formatPhoneNumber(shown_->remoteNumber)) return {};
  return partyName();
}

QString CallScreenState::initials() const {
  if (!shown_ || partyName() == recents::formatPhoneNumber(shown_->remoteNumber)) return {};
  QString out;
  for (const QString& part : partyName().split(u' ', Qt::SkipEmptyParts)) {
    if (out.size() == 2) break;
    out += part.front().toUpper();
  }
  return out;
}

bool CallScreenState::remoteHold() const {
  return shown_ && shown_->remoteHeld && (shown_->state == CallState::active || shown_->state == CallState::held);
}

QString CallScreenState::stateText() const {
  if (!shown_) return {};
  if (remoteHold()) return t(QStringLiteral("app.call.on_hold_by"), {{QStringLiteral("name"), partyName()}});
  const QString stateKey = shown_->state == CallState::ended
                               ? QStringLiteral("app.phone.ended.local_hangup")
                               : QStringLiteral("app.phone.call_state.") + types::memberName(shown_->state);
  if (nameDiffersFromNumber(*shown_) && shown_->state == CallState::active)
    return recents::formatPhoneNumber(shown_->remoteNumber);
  return text(stateKey);
}

QString CallScreenState::stateNumber() const {
  if (!shown_ || !nameDiffersFromNumber(*shown_) || remoteHold() || shown_->state == CallState::active) return {};
  return recents::formatPhoneNumber(shown_->remoteNumber);
}

QString CallScreenState::timerText() const {
  if (!shown_ || !shown_->connectedAt) return {};
  return formatCallDuration(shown_->connectedAt->secsTo(clock_->now()));
}

QString CallScreenState::timerLabel() const {
  return t(QStringLiteral("app.call.timer"), {{QStringLiteral("time"), timerText()}});
}

bool CallScreenState::showChip() const {
  return shown_ && (shown_->state == CallState::active || shown_->state == CallState::held);
}

CallQualityChip CallScreenState::chip() const {
  if (!shown_) return {};
  const QualityChip c = qualityChipFor(*shown_);
  return {c.colour, text(c.textKey), c.showText, c.mos ? QStringLiteral("MOS ") + *c.mos : QString()};
}

QString CallScreenState::weakHint() const {
  if (!shown_) return {};
  const std::optional<WeakHint> hint = weakConnectionHint(*shown_);
  if (!hint) return {};
  return text(hint->key, hint->name.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("name"), hint->name}});
}

QString CallScreenState::reconnectingText() const { return text(QStringLiteral("app.call_media.reconnecting")); }

CallerVerificationBadge CallScreenState::verification() const {
  if (!shown_ || shown_->direction != CallDirection::incoming) return {};
  const std::optional<CallerVerification> v = callerVerificationOf(shown_->verstat);
  if (!v) return {};
  const QString name = callerVerificationName(*v);
  static const QHash<QString, QString> tones = {{QStringLiteral("passed"), QStringLiteral("success")},
                                                {QStringLiteral("failed"), QStringLiteral("danger")},
                                                {QStringLiteral("none"), QStringLiteral("neutral")}};
  return {QStringLiteral("call-verstat-") + name, t(QStringLiteral("app.stir.") + name),
          tones.value(name, QStringLiteral("neutral"))};
}

QString CallScreenState::handoverNote() const {
  if (!shown_ || shown_->direction != CallDirection::incoming) return {};
  return shown_->note.value_or(QString());
}

QString CallScreenState::accountLine() const {
  if (!incoming()) return {};
  core::AccountServices* services = nullptr;
  try {
    services = const_cast<CallScreenState*>(this)->container().read(core::accountServicesProvider);
  } catch (const std::exception&) {
    platform::noteHandledFailure("call.ui", "no account line");
    return {};
  }
  if (!services || services->accountList().accounts.size() < 2) return {};
  const std::optional<core::SavedAccount> account =
      services->accountList().find(shown_->lineId ? shown_->lineId : services->activeAccountId());
  if (!account) return {};
  return text(QStringLiteral("app.accounts.incoming_for"), {{QStringLiteral("name"), account->login}});
}

QString CallScreenState::remoteMutedText() const {
  if (!shown_ || !showsRemoteMuted(*shown_)) return {};
  return text(QStringLiteral("app.call_remote.muted"), {{QStringLiteral("name"), partyName()}});
}

QString CallScreenState::noMicrophoneText() const {
  if (!shown_ || !shown_->noMicrophone || !isCallLive(*shown_)) return {};
  return text(QStringLiteral("app.phone.error.microphone"));
}

CallToggleLook CallScreenState::camera() const {
  if (!shown_) return {QString(), 0xE1A6};
  const bool on = shown_->videoPending.value_or(shown_->video);
  const bool active = shown_->state == CallState::active;
  // A call video is not offered for says why while the camera is off; once on it can go off.
  const bool offered =
      on || !active || video::videoOfferedFor(const_cast<CallScreenState*>(this)->container(), *shown_);
  return {text(on ? QStringLiteral("app.call.video.off") : QStringLiteral("app.call.video.on")),
          on ? 0xE1A5 : 0xE1A6,
          on,
          shown_->videoPending.has_value(),
          active && !shown_->screenSharing,
          offered ? QString() : text(QStringLiteral("app.call.video.external_only"))};
}

CallToggleLook CallScreenState::share() const {
  if (!shown_) return {QString(), 0xE14F};
  // Choosing a screen needs the screen-share chooser, which this build does not have yet.
  return {text(shown_->screenSharing ? QStringLiteral("app.call.video.stop_sharing")
                                     : QStringLiteral("app.call.video.share")),
          shown_->screenSharing ? 0xE150 : 0xE14F, shown_->screenSharing, false, false};
}

QString CallScreenState::noticeText() const {
  if (!notice_.notice) return {};
  const NoticeText n = ui::noticeText(*notice_.notice, notice_.addFailure, notice_.code, notice_.detail,
                                      core::currentLocaleTag().value_or(QStringLiteral("en")));
  if (n.literal) return *n.literal;
  QVariantMap args;
  if (*notice_.notice == InCallNotice::participantMissed)
    args.insert(QStringLiteral("name"), notice_.detail.value_or(QString()));
  return n.viaCallTexts ? t(*n.key, args) : text(*n.key, args);
}

QString CallScreenState::parkedText() const {
  if (!parkResult_) return {};
  if (parkResult_->isEmpty()) return t(QStringLiteral("app.call.park_label"));
  return t(QStringLiteral("app.call.parked"), {{QStringLiteral("slot"), *parkResult_}});
}

QString CallScreenState::pickupText() const {
  if (!parkResult_) return {};
  const std::optional<QString> code = pickupCode(features()->parkDialPlan(), *parkResult_);
  if (!code) return {};
  return t(QStringLiteral("app.call.parked_pickup"), {{QStringLiteral("pickup"), *code}});
}

QString CallScreenState::actionError() const { return actionErrorKey_ ? text(*actionErrorKey_) : QString(); }

bool CallScreenState::blindAvailable() const { return features()->features().contains(CallFeature::blindTransfer); }

bool CallScreenState::transferUnavailable() const {
  const QSet<CallFeature> f = features()->features();
  return !f.contains(CallFeature::blindTransfer) && !f.contains(CallFeature::attendedTransfer);
}

QString CallScreenState::recordingBanner() const {
  if (!shown_ || !features()->recordingOn(shown_->id)) return {};
  return text(features()->recordingPaused(shown_->id) ? QStringLiteral("app.call.recording_banner_paused")
                                                      : QStringLiteral("app.call.recording_banner"));
}

QString CallScreenState::recordingLine() const {
  if (!shown_ || !features()->recordingOn(shown_->id)) return {};
  return t(recordingPaused() ? QStringLiteral("app.call.recording_paused") : QStringLiteral("app.call.recording"));
}

bool CallScreenState::recordingPaused() const { return shown_ && features()->recordingPaused(shown_->id); }

QString CallScreenState::cameraPrompt() const {
  if (!shown_) return {};
  return cameraPromptText(prompts_, shown_->id,
                          [this](const QString& key, const QVariantMap& args) { return text(key, args); });
}

void CallScreenState::cameraPromptNotNow() {
  if (shown_) dismissCameraPrompt(container(), shown_->id);
}

void CallScreenState::cameraPromptTurnOn() {
  if (!shown_) return;
  platform::detach(turnOnCameraFromPrompt(&container(), shown_->id, shownGuard(), cameraRefused()),
                   QStringLiteral("[call ui] camera from prompt"));
}

}  // namespace tarn::call::ui
