/*
 * Turns hold, mute and key presses into work on the call's dialog and media. Hold requests write a
 * target and wait on one shared promise, while a single detached loop renegotiates until the call
 * matches the latest target or an attempt fails. Mute and DTMF bypass that loop and go straight to
 * the audio.
 */
#include "app/call/engine/sip_call_controls.h"

#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"

namespace tarn::call {

using sip::SessionState;
using namespace detail;

QCoro::Task<void> SipCallControls::setHold(bool hold) {
  // A confirmed call whose media still connects can be held too: refused, the hold asked for
  // in those first moments was lost (the connection leaves a held call held).
  if (call_.dialog_->state() != SessionState::confirmed ||
      (call_.info_.state != CallState::active && call_.info_.state != CallState::held &&
       call_.info_.state != CallState::connecting))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not in a call"));
  // Only an idle loop makes an equal request a no-op. If the call is not held and a hold is under
  // way, a resume also equals info_.held, yet it must replace the target.
  if (!holdRunning_ && hold == call_.info_.held) co_return;
  auto self = call_.shared_from_this();
  holdTarget_ = hold;
  if (call_.info_.holdPending != hold) call_.change(changeOf([&](CallInfoChange& c) { c.holdPending = hold; }));
  if (!holdRunning_) {
    holdRunning_ = true;
    holdDone_ = platform::Promise<void>();
    // The loop resets holdDone_ when it finishes, so the wait is on a copy.
    const platform::Promise<void> done = *holdDone_;
    platform::detach(holdLoop(), QStringLiteral("hold"));
    co_await done;
    co_return;
  }
  const platform::Promise<void> done = *holdDone_;
  co_await done;
}

QCoro::Task<void> SipCallControls::holdLoop() {
  auto self = call_.shared_from_this();
  std::exception_ptr failure;
  for (;;) {
    if (call_.closed_) break;
    // Copied for this pass because a newer request may change holdTarget_ during the waits. A
    // resume that arrives while the hold is being negotiated is seen on the next pass, which sends
    // a second renegotiation.
    const auto target = holdTarget_;
    if (!target || *target == call_.info_.held) break;
    auto idle = call_.renegotiation_.waitIdle();
    co_await std::move(idle);
    if (call_.closed_ || call_.dialog_->state() != SessionState::confirmed) break;
    auto renegotiation = call_.renegotiation_.run(*target, false);
    const bool ok = co_await std::move(renegotiation);
    if (ok) {
      call_.info_ = call_.info_.copyWith(changeOf([&](CallInfoChange& c) { c.held = *target; }));
      call_.setState(*target ? CallState::held : CallState::active);
      continue;
    }
    if (call_.closed_ || call_.dialog_->state() != SessionState::confirmed) continue;
    // A failure is reported only if nobody has asked for something else meanwhile; otherwise the
    // loop goes on with the newer target.
    if (holdTarget_ == target) {
      failure = std::make_exception_ptr(SipEngineException(SipEngineErrorKind::holdFailed));
      break;
    }
  }
  // All loop state is cleared before the promise settles, so a waiter that resumes and calls
  // setHold again starts a new loop.
  holdRunning_ = false;
  holdTarget_.reset();
  platform::Promise<void> done = holdDone_.value_or(platform::Promise<void>());
  holdDone_.reset();
  if (!call_.closed_ && call_.info_.holdPending)
    call_.change(changeOf([&](CallInfoChange& c) { c.clearHoldPending = true; }));
  if (failure)
    done.reject(failure);
  else
    done.resolve();
}

void SipCallControls::setMuted(bool muted) {
  if (muted == call_.info_.muted) return;
  if (call_.media_) call_.media_->audio().setMuted(muted);
  call_.change(changeOf([&](CallInfoChange& c) { c.muted = muted; }));
}

QCoro::Task<void> SipCallControls::sendDtmf(QString digits, std::optional<int> durationMs) {
  // Keys may go out before the call is answered, but only once early media is present.
  const bool early =
      call_.info_.earlyMedia && (call_.info_.state == CallState::ringing || call_.info_.state == CallState::calling);
  if (!call_.media_ || (call_.info_.state != CallState::active && call_.info_.state != CallState::held && !early))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("no audio to send keys on"));
  auto self = call_.shared_from_this();
  auto sending = call_.media_->audio().sendDtmf(digits.toUpper(), durationMs);
  co_await std::move(sending);
}

}  // namespace tarn::call
