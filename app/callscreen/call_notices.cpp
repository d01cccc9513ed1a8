/*
 * Holds what the call screen last handed over (call notice, error key, park result) and turns it
 * into text when QML reads it. The setters store without emitting changed; redraw() does that, so
 * a new value reaches QML with the screen's next redraw. The recording texts keep nothing here and
 * ask the features controller about the shown call on each read.
 */
#include "app/callscreen/call_notices.h"

#include "app/callscreen/call_screen_state.h"

#include "app/call/features/call_features_controller.h"
#include "app/core/l10n/localizer.h"
#include "app/types/enums/enum_traits.h"

namespace tarn::call::ui {

namespace {

constexpr platform::Millis kNoticeShown{8000};

}  // namespace

CallNotices::CallNotices(CallScreenState& screen) : QObject(&screen), screen_(screen) {}

// The comparison comes before the overwrite. A notice set again unchanged leaves its timer alone:
// shown at 0 s and repeated at 5 s, it still goes at 8 s; changed at 5 s, it goes at 13 s.
void CallNotices::setNotice(const CallNoticeState& notice) {
  const bool different = notice != notice_;
  notice_ = notice;
  // Shown 8 s from its first showing or its last change.
  if (different && notice.notice)
    screen_.armOnce(QStringLiteral("notice"), kNoticeShown, [this] { dismissNotice(); });
  else if (!notice.notice)
    screen_.cancelTimer(QStringLiteral("notice"));
}

// The old key goes first, so no error and notReady both end with no text. The key is kept rather
// than the text, which is looked up at each read.
void CallNotices::setActionError(std::optional<PhoneActionError> error) {
  actionErrorKey_.reset();
  if (error && *error != PhoneActionError::notReady) actionErrorKey_ = actionErrorTextKey(types::memberName(*error));
}

// Clears the provider's state, not notice_, which keeps its value until setNotice() brings the
// empty notice.
void CallNotices::dismissNotice() {
  screen_.container().readNotifier(callNoticeProvider).setStateIfChanged(CallNoticeState());
}

QString CallNotices::noticeText() const {
  if (!notice_.notice) return {};
  const NoticeText n = ui::noticeText(*notice_.notice, notice_.addFailure, notice_.code, notice_.detail,
                                      core::currentLocaleTag().value_or(QStringLiteral("en")));
  // A literal text wins. Without one the key is dereferenced, so ui::noticeText must give one or
  // the other.
  if (n.literal) return *n.literal;
  QVariantMap args;
  if (*notice_.notice == InCallNotice::participantMissed)
    args.insert(QStringLiteral("name"), notice_.detail.value_or(QString()));
  return n.viaCallTexts ? screen_.t(*n.key, args) : screen_.text(*n.key, args);
}

QString CallNotices::parkedText() const {
  if (!parkResult_) return {};
  // An empty result still means parked, but without a slot to name; no result at all gives no
  // text.
  if (parkResult_->isEmpty()) return screen_.t(QStringLiteral("app.call.park_label"));
  return screen_.t(QStringLiteral("app.call.parked"), {{QStringLiteral("slot"), *parkResult_}});
}

QString CallNotices::pickupText() const {
  if (!parkResult_) return {};
  const std::optional<QString> code = pickupCode(screen_.features()->parkDialPlan(), *parkResult_);
  if (!code) return {};
  return screen_.t(QStringLiteral("app.call.parked_pickup"), {{QStringLiteral("pickup"), *code}});
}

QString CallNotices::actionError() const { return actionErrorKey_ ? screen_.text(*actionErrorKey_) : QString(); }

QString CallNotices::recordingBanner() const {
  if (!screen_.shownCall() || !screen_.features()->recordingOn(screen_.shownCall()->id)) return {};
  return screen_.text(screen_.features()->recordingPaused(screen_.shownCall()->id)
                          ? QStringLiteral("app.call.recording_banner_paused")
                          : QStringLiteral("app.call.recording_banner"));
}

QString CallNotices::recordingLine() const {
  if (!screen_.shownCall() || !screen_.features()->recordingOn(screen_.shownCall()->id)) return {};
  return screen_.t(recordingPaused() ? QStringLiteral("app.call.recording_paused")
                                     : QStringLiteral("app.call.recording"));
}

bool CallNotices::recordingPaused() const {
  return screen_.shownCall() && screen_.features()->recordingPaused(screen_.shownCall()->id);
}

}  // namespace tarn::call::ui
