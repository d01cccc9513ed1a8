#include "app/call/phone/phone_call_actions.h"

#include "app/call/phone/phone_controller.h"

namespace tarn::call {

namespace {

QCoro::Task<void> holdAction(WebRtcSipEngine& engine, QString callId, bool hold, std::shared_ptr<bool> refused) {
  try {
    auto holding = engine.setHold(callId, hold);
    co_await std::move(holding);
  } catch (const SipEngineException& e) {
    if (e.kind() != SipEngineErrorKind::holdFailed) throw;
    *refused = true;
  }
}

}  // namespace

std::optional<PhoneActionError> PhoneCallActions::actionErrorFor(SipEngineErrorKind kind) {
  switch (kind) {
    case SipEngineErrorKind::microphoneUnavailable:
      return PhoneActionError::microphone;
    case SipEngineErrorKind::invalidTarget:
      return PhoneActionError::invalidNumber;
    case SipEngineErrorKind::cameraUnavailable:
      return PhoneActionError::camera;
    case SipEngineErrorKind::screenShareUnavailable:
      return PhoneActionError::screenShare;
    case SipEngineErrorKind::videoFailed:
      return PhoneActionError::video;
    default:
      return std::nullopt;
  }
}

QCoro::Task<void> PhoneCallActions::guardedCallAction(Action action, bool skipReadyCheck) {
  auto guarded = guardedCallActionOn(QString(), std::move(action), skipReadyCheck);
  co_await std::move(guarded);
}

QCoro::Task<void> PhoneCallActions::guardedCallActionOn(QString callId, Action action, bool skipReadyCheck) {
  if (!phone_.engine_ || (!skipReadyCheck && phone_.state().phase != PhoneSetup::ready)) {
    phone_.update(phoneChangeOf([&](PhoneStateChange& c) { c.error = PhoneActionError::notReady; }));
    co_return;
  }
  const platform::AliveGuard alive = phone_.alive();
  phone_.update(phoneChangeOf([&](PhoneStateChange& c) { c.clearError = true; }));
  std::optional<PhoneActionError> error;
  try {
    WebRtcSipEngine& line = callId.isEmpty() ? phone_.engine_->primary() : phone_.engine_->engineFor(callId);
    auto running = action(line);
    co_await std::move(running);
  } catch (const SipEngineException& e) {
    error = actionErrorFor(e.kind());
  }
  if (error && alive) phone_.update(phoneChangeOf([&](PhoneStateChange& c) { c.error = error; }));
}

QCoro::Task<void> PhoneCallActions::runCallAction(QString callId, Action action) {
  // A call on another signed-in account's line is handled while our own line is not ready.
  const bool otherLine = phone_.isOnExtraLine(callId);
  auto guarded = guardedCallActionOn(callId, std::move(action), otherLine);
  co_await std::move(guarded);
}

QCoro::Task<void> PhoneCallActions::dial(QString number, bool video, std::optional<QString> accountCode) {
  const platform::AliveGuard alive = phone_.alive();
  auto placed = std::make_shared<QString>();
  const Action action = [this, number, video, accountCode, placed](WebRtcSipEngine& e) {
    return dialWith(e, number, video, accountCode, placed);
  };
  auto guarded = guardedCallAction(action, false);
  co_await std::move(guarded);
  if (!alive || !video || placed->isEmpty() || !phone_.engine_) co_return;
  for (const CallInfo& c : phone_.engine_->primary().currentCalls())
    if (c.id == *placed && c.video) co_return;
  phone_.update(phoneChangeOf(
      [&](PhoneStateChange& c) { c.error = PhoneActionError::camera; }));  // the call goes on as an audio call
}

QCoro::Task<void> PhoneCallActions::dialWith(WebRtcSipEngine& engine, QString number, bool video,
                                             std::optional<QString> accountCode, std::shared_ptr<QString> placed) {
  auto refreshing = phone_.turn().refreshIfExpiring();
  co_await std::move(refreshing);
  const CallerIdDecision cli = phone_.parts_.callerId ? phone_.parts_.callerId->decide(number) : CallerIdDecision{};
  auto calling = engine.call(number, cli.number, video, cli.withheld, accountCode);
  *placed = co_await std::move(calling);
}

QCoro::Task<void> PhoneCallActions::answer(QString callId, bool video) {
  const Action action = [callId, video](WebRtcSipEngine& e) { return e.answer(callId, video); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneCallActions::decline(QString callId) {
  const Action action = [callId](WebRtcSipEngine& e) { return e.reject(callId, true); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneCallActions::hangUp(QString callId) {
  const Action action = [callId](WebRtcSipEngine& e) { return e.hangUp(callId); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneCallActions::setMuted(QString callId, bool muted) {
  const Action action = [callId, muted](WebRtcSipEngine& e) -> QCoro::Task<void> {
    e.setMuted(callId, muted);
    return []() -> QCoro::Task<void> { co_return; }();
  };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneCallActions::setHold(QString callId, bool hold) {
  const platform::AliveGuard alive = phone_.alive();
  auto refused = std::make_shared<bool>(false);
  const Action action = [callId, hold, refused](WebRtcSipEngine& e) { return holdAction(e, callId, hold, refused); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
  if (alive && *refused)
    phone_.update(phoneChangeOf(
        [&](PhoneStateChange& c) { c.error = hold ? PhoneActionError::hold : PhoneActionError::resume; }));
}

QCoro::Task<void> PhoneCallActions::setVideo(QString callId, bool on) {
  const Action action = [callId, on](WebRtcSipEngine& e) { return e.video().setCamera(callId, on); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneCallActions::setScreenShare(QString callId, bool on, std::optional<QString> sourceId) {
  const Action action = [callId, on, sourceId](WebRtcSipEngine& e) {
    return e.video().shareScreen(callId, on, sourceId);
  };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

void PhoneCallActions::markScreenShareFailed() {
  phone_.update(phoneChangeOf([](PhoneStateChange& c) { c.error = PhoneActionError::screenShare; }));
}

QCoro::Task<void> PhoneCallActions::sendDtmf(QString callId, QString digits, std::optional<int> durationMs) {
  const Action action = [callId, digits, durationMs](WebRtcSipEngine& e) {
    return e.sendDtmf(callId, digits, durationMs);
  };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

}  // namespace tarn::call
