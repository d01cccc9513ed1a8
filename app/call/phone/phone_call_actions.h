#pragma once
// PhoneCallActions: the phone's call actions (PhoneController::actions()). Each runs through
// one guard that refuses it while the line is not ready and turns the engine's failures into a
// PhoneActionError on the phone's state; a call on another signed-in account's line is acted on
// while our own line is not ready.
//
// Threading: event loop only. It holds no call: it acts on calls by Call-ID, on the engine of
// the line that holds the call.

#include "app/call/media/call_errors.h"
#include "app/call/phone/phone_state.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::call {

class PhoneController;
class WebRtcSipEngine;

class PhoneCallActions {
 public:
  using Action = std::function<QCoro::Task<void>(WebRtcSipEngine& engine)>;

  explicit PhoneCallActions(PhoneController& phone) : phone_(phone) {}

  QCoro::Task<void> guardedCallAction(Action action, bool skipReadyCheck = false);
  // The guard over the engine of the line that holds the call.
  QCoro::Task<void> guardedCallActionOn(QString callId, Action action, bool skipReadyCheck);
  QCoro::Task<void> runCallAction(QString callId, Action action);
  QCoro::Task<void> dial(QString number, bool video = false, std::optional<QString> accountCode = std::nullopt);
  QCoro::Task<void> answer(QString callId, bool video = false);
  QCoro::Task<void> decline(QString callId);
  QCoro::Task<void> hangUp(QString callId);
  QCoro::Task<void> setMuted(QString callId, bool muted);
  QCoro::Task<void> setHold(QString callId, bool hold);
  QCoro::Task<void> sendDtmf(QString callId, QString digits, std::optional<int> durationMs = std::nullopt);
  QCoro::Task<void> setVideo(QString callId, bool on);
  QCoro::Task<void> setScreenShare(QString callId, bool on, std::optional<QString> sourceId = std::nullopt);
  // A screen share that failed before it reached the engine.
  void markScreenShareFailed();

  static std::optional<PhoneActionError> actionErrorFor(SipEngineErrorKind kind);

 private:
  QCoro::Task<void> dialWith(WebRtcSipEngine& engine, QString number, bool video, std::optional<QString> accountCode,
                             std::shared_ptr<QString> placed);

  PhoneController& phone_;
};

}  // namespace tarn::call
