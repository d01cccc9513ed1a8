// The SIP call's controls: hold, the camera, screen sharing, mute and DTMF.
#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"

#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/sip/sdp/sdp_rewrite.h"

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

QCoro::Task<void> SipCall::serialMediaOp(QString key, std::function<QCoro::Task<void>()> run) {
  auto self = shared_from_this();
  if (mediaOp_ && mediaOpKey_ == key) {
    const platform::Promise<void> same = *mediaOp_;
    co_await same;
    co_return;
  }
  const std::optional<platform::Promise<void>> previous = mediaOp_;
  const platform::Promise<void> mine;
  const quint64 id = ++mediaOpId_;
  mediaOp_ = mine;
  mediaOpKey_ = key;
  if (previous) {
    QCoro::Task<bool> waiting = stepRan([before = *previous]() -> QCoro::Task<void> { co_await before; },
                                        "the previous media change failed; this one runs anyway");
    co_await std::move(waiting);
  }
  QCoro::Task<platform::Outcome<void>> changing = platform::outcomeOf(std::move(run));
  const platform::Outcome<void> changed = co_await std::move(changing);
  if (mediaOpId_ == id) {
    mediaOp_.reset();
    mediaOpKey_.clear();
  }
  platform::Promise<void> settle = mine;
  if (!changed) {
    settle.reject(changed.failure());
    std::rethrow_exception(changed.failure());
  }
  settle.resolve();
}

QCoro::Task<void> SipCall::setCamera(bool on) {
  requireActive();
  // While sharing, `video` reports the shared screen: asking for the camera then ends the share.
  if (!mediaOp_ && on == info_.video && !info_.screenSharing) co_return;
  auto self = shared_from_this();
  if (info_.videoPending != on) change(changeOf([&](CallInfoChange& c) { c.videoPending = on; }));
  const QString key = on ? QStringLiteral("camera:true") : QStringLiteral("camera:false");
  QCoro::Task<platform::Outcome<void>> running =
      platform::outcomeOf([&] { return serialMediaOp(key, [this, on] { return cameraChange(on); }); });
  const platform::Outcome<void> changed = co_await std::move(running);
  const bool ours = !mediaOp_ || mediaOpKey_ == key;
  if (ours && !closed_ && info_.videoPending) change(changeOf([&](CallInfoChange& c) { c.clearVideoPending = true; }));
  if (!changed) std::rethrow_exception(changed.failure());
}

QCoro::Task<void> SipCall::cameraChange(bool on) {
  requireActive();
  auto self = shared_from_this();
  if (info_.screenSharing) {
    // The camera takes the place of the shared screen.
    auto camera = media_->setVideo(on);
    co_await std::move(camera);
    auto unshare = shareChange(false, std::nullopt);
    co_await std::move(unshare);
    co_return;
  }
  if (on == info_.video) co_return;
  auto camera = media_->setVideo(on);
  co_await std::move(camera);
  auto idle = waitRenegotiationIdle();
  co_await std::move(idle);
  bool ok = false;
  if (!closed_) {
    auto renegotiation = renegotiate(info_.held, false);
    ok = co_await std::move(renegotiation);
  }
  if (closed_) throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("call ended"));
  if (!ok) {
    QCoro::Task<bool> undoing =
        stepRan([&] { return media_->setVideo(!on); }, "video could not be put back after a refused change");
    co_await std::move(undoing);
    throw SipEngineException(SipEngineErrorKind::videoFailed);
  }
  change(changeOf([&](CallInfoChange& c) {
    c.video = on;
    c.remoteVideo = sip::sendsVideo(remoteSdp_);
    c.remoteScreenSharing = sip::hasSlidesVideo(remoteSdp_);
  }));
}

QCoro::Task<void> SipCall::shareScreen(bool on, std::optional<QString> sourceId) {
  requireActive();
  if (!mediaOp_ && on == info_.screenSharing) co_return;
  auto self = shared_from_this();
  const QString key = on ? QStringLiteral("share:true") : QStringLiteral("share:false");
  auto running = serialMediaOp(key, [this, on, sourceId] { return shareChange(on, sourceId); });
  co_await std::move(running);
}

QCoro::Task<void> SipCall::shareChange(bool on, std::optional<QString> sourceId) {
  requireActive();
  if (on == info_.screenSharing) co_return;
  auto self = shared_from_this();
  auto sharing = media_->setScreenShare(on, sourceId);
  co_await std::move(sharing);
  auto idle = waitRenegotiationIdle();
  co_await std::move(idle);
  bool ok = false;
  if (!closed_) {
    auto renegotiation = renegotiate(info_.held, false);
    ok = co_await std::move(renegotiation);
  }
  if (!closed_ && ok) {
    change(changeOf([&](CallInfoChange& c) {
      c.screenSharing = on;
      c.video = media_->videoRoster().localStream.has_value();
      c.remoteVideo = sip::sendsVideo(remoteSdp_);
      c.remoteScreenSharing = sip::hasSlidesVideo(remoteSdp_);
    }));
    co_return;
  }
  if (!closed_) {
    QCoro::Task<bool> undoing = stepRan([&] { return media_->setScreenShare(!on, std::nullopt); },
                                        "screen share could not be put back after a refused change");
    co_await std::move(undoing);
  }
  throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("screen share not negotiated"));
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
