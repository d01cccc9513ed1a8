/*
 * Follows the shown call and polls its media session for the microphone level. follow() picks the
 * call and starts or stops the timer, and each tick runs sample(), whose answer comes back later
 * through the screen. callId_ ties the two together: an answer for a call that is no longer
 * followed changes no level.
 */
#include "app/callscreen/call_mic_level.h"

#include "app/callscreen/call_screen_state.h"

#include "app/call/media/microphone_meter.h"
#include "app/call/phone/phone_controller.h"

using namespace std::chrono_literals;

namespace tarn::call::ui {

CallMicLevel::CallMicLevel(CallScreenState& screen) : QObject(&screen), screen_(screen) {}

void CallMicLevel::follow() {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  const bool connected = shown && (shown->state == CallState::active || shown->state == CallState::held);
  const QString id = connected ? shown->id : QString();
  // A change between active and held keeps the id, so the level and the timer carry on.
  if (id == callId_) return;
  callId_ = id;
  if (level_) {
    level_.reset();
    emit changed();
  }
  if (id.isEmpty()) {
    screen_.cancelTimer(QStringLiteral("micLevel"));
    return;
  }
  screen_.armPeriodic(QStringLiteral("micLevel"), 250ms, [this] { sample(); });
}

bool CallMicLevel::high() const { return micMeterHigh(level()); }
QString CallMicLevel::levelText() const { return micMeterValueText(level()); }

void CallMicLevel::sample() {
  // One request at a time; a tick that falls due meanwhile is skipped.
  if (sampling_ || callId_.isEmpty()) return;
  PhoneController& phone = screen_.container().readNotifier(phoneControllerProvider);
  WebRtcMediaSession* session = phone.engine() ? phone.engine()->mediaSession(callId_) : nullptr;
  if (!session) return;
  sampling_ = true;
  const QString id = callId_;
  screen_.applyWhileShown(
      session->stats(),
      [this, id](const MediaStats& stats) {
        sampling_ = false;
        // The call may have changed while the request ran, and a report may carry no audio level;
        // the last level then stays.
        if (id != callId_ || !stats.audioLevel) return;
        bool muted = false;
        for (const CallInfo& c : screen_.calls())
          if (c.id == id) muted = c.muted;
        // The level shown before goes in with the new reading; the first sample of a call starts
        // from 0.
        level_ = muted ? 0.0 : micMeterShown(level_.value_or(0), micLevelFromAudioLevel(*stats.audioLevel));
        emit changed();
      },
      [this](const std::exception_ptr&) {
        sampling_ = false;
        // With no level yet, a failure leaves hasLevel false instead of inventing a 0.
        if (!level_ || *level_ == 0) return;
        level_ = 0.0;
        emit changed();
      });
}

}  // namespace tarn::call::ui
