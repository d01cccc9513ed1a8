// The SIP call's controls: hold, mute and DTMF.
#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"

#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"

namespace tarn::call {

using sip::SessionState;
using namespace std::chrono_literals;
using namespace detail;

// --- hold, mute, keys

QCoro::Task<void> SipCall::setHold(bool hold) {
  // A confirmed call whose media still connects can be held too: refused, the hold asked for
  // in those first moments was lost (the connection leaves a held call held).
  if (dialog_->state() != SessionState::confirmed ||
      (info_.state != CallState::active && info_.state != CallState::held && info_.state != CallState::connecting))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not in a call"));
  if (!holdRunning_ && hold == info_.held) co_return;
  auto self = shared_from_this();
  holdTarget_ = hold;
  if (info_.holdPending != hold) change(changeOf([&](CallInfoChange& c) { c.holdPending = hold; }));
  if (!holdRunning_) {
    holdRunning_ = true;
    holdDone_ = platform::Promise<void>();
    const platform::Promise<void> done = *holdDone_;
    platform::detach(holdLoop(), QStringLiteral("hold"));
    co_await done;
    co_return;
  }
  const platform::Promise<void> done = *holdDone_;
  co_await done;
}

QCoro::Task<void> SipCall::holdLoop() {
  auto self = shared_from_this();
  std::exception_ptr failure;
  for (;;) {
    if (closed_) break;
    const auto target = holdTarget_;
    if (!target || *target == info_.held) break;
    auto idle = waitRenegotiationIdle();
    co_await std::move(idle);
    if (closed_ || dialog_->state() != SessionState::confirmed) break;
    auto renegotiation = renegotiate(*target, false);
    const bool ok = co_await std::move(renegotiation);
    if (ok) {
      info_ = info_.copyWith(changeOf([&](CallInfoChange& c) { c.held = *target; }));
      setState(*target ? CallState::held : CallState::active);
      continue;
    }
    if (closed_ || dialog_->state() != SessionState::confirmed) continue;
    if (holdTarget_ == target) {
      failure = std::make_exception_ptr(SipEngineException(SipEngineErrorKind::holdFailed));
      break;
    }
  }
  holdRunning_ = false;
  holdTarget_.reset();
  platform::Promise<void> done = holdDone_.value_or(platform::Promise<void>());
  holdDone_.reset();
  if (!closed_ && info_.holdPending) change(changeOf([&](CallInfoChange& c) { c.clearHoldPending = true; }));
  if (failure)
    done.reject(failure);
  else
    done.resolve();
}

QCoro::Task<void> SipCall::waitRenegotiationIdle() {
  auto self = shared_from_this();
  for (int i = 0; renegotiating_ && !closed_ && i < 200; ++i) {
    auto pause = engine_.timers().wait(50ms);
    co_await std::move(pause);
  }
}

void SipCall::requireActive() const {
  if (closed_ || dialog_->state() != SessionState::confirmed || info_.state != CallState::active)
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not in an active call"));
}

void SipCall::setMuted(bool muted) {
  if (muted == info_.muted) return;
  if (media_) media_->setMuted(muted);
  change(changeOf([&](CallInfoChange& c) { c.muted = muted; }));
}

QCoro::Task<void> SipCall::sendDtmf(QString digits, std::optional<int> durationMs) {
  const bool early = info_.earlyMedia && (info_.state == CallState::ringing || info_.state == CallState::calling);
  if (!media_ || (info_.state != CallState::active && info_.state != CallState::held && !early))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("no audio to send keys on"));
  auto self = shared_from_this();
  auto sending = media_->sendDtmf(digits.toUpper(), durationMs);
  co_await std::move(sending);
}

}  // namespace tarn::call
