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

QString CallScreenState::noticeText() const {
  // A notice's text takes one of three ways: a literal is returned untouched, otherwise a key is
  // resolved through t() or text() as viaCallTexts says. The locale tag falls back to "en" when
  // none is set.
  if (!notice_.notice) return {};
  const NoticeText n = ui::noticeText(*notice_.notice, notice_.addFailure, notice_.code, notice_.detail,
                                      core::currentLocaleTag().value_or(QStringLiteral("en")));
  // This return must come before the key is used: below it n.key is dereferenced unchecked, so a
  // notice without a literal has to carry a key.
  if (n.literal) return *n.literal;
  QVariantMap args;
  // Only a missed participant puts the detail into the text as "name"; an absent detail becomes an
  // empty name.
  if (*notice_.notice == InCallNotice::participantMissed)
    args.insert(QStringLiteral("name"), notice_.detail.value_or(QString()));
  return n.viaCallTexts ? t(*n.key, args) : text(*n.key, args);
}

QString CallScreenState::parkedText() const {
  // An unset result and an empty one differ: unset gives no line, "" gives the plain park label,
  // and "701" gives the parked text with slot 701.
  if (!parkResult_) return {};
  if (parkResult_->isEmpty()) return t(QStringLiteral("app.call.park_label"));
  return t(QStringLiteral("app.call.parked"), {{QStringLiteral("slot"), *parkResult_}});
}

QString CallScreenState::pickupText() const {
  if (!parkResult_) return {};
  // The code is worked out from the features' park dial plan and the slot; when that yields none
  // the line stays empty, though parkedText() may still show.
  const std::optional<QString> code = pickupCode(features()->parkDialPlan(), *parkResult_);
  if (!code) return {};
  return t(QStringLiteral("app.call.parked_pickup"), {{QStringLiteral("pickup"), *code}});
}

QString CallScreenState::actionError() const { return actionErrorKey_ ? text(*actionErrorKey_) : QString(); }

QString CallScreenState::recordingBanner() const {
  // The shown_ test guards the dereference after it. Paused only picks between two texts once
  // recording is on, so a paused flag alone brings up no banner.
  if (!shown_ || !features()->recordingOn(shown_->id)) return {};
  return text(features()->recordingPaused(shown_->id) ? QStringLiteral("app.call.recording_banner_paused")
                                                      : QStringLiteral("app.call.recording_banner"));
}

QString CallScreenState::recordingLine() const {
  if (!shown_ || !features()->recordingOn(shown_->id)) return {};
  return t(recordingPaused() ? QStringLiteral("app.call.recording_paused") : QStringLiteral("app.call.recording"));
}

// This doesn't ask whether recording is on; recordingLine() tests that before it calls here.
bool CallScreenState::recordingPaused() const { return shown_ && features()->recordingPaused(shown_->id); }

}  // namespace tarn::call::ui
