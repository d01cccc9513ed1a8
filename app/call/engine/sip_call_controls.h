#pragma once
// The user's controls of a call, a part of its SipCall: hold and resume (each a re-INVITE; the
// last request while one runs is the one that counts), mute, and keys sent as DTMF.
//
// Threading and ownership: event loop only. A member of its call; each coroutine keeps the call
// (and with it this part) alive.

#include "app/platform/async/promise.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::call {

class SipCall;

class SipCallControls {
 public:
  explicit SipCallControls(SipCall& call) : call_(call) {}

  QCoro::Task<void> setHold(bool hold);
  void setMuted(bool muted);
  QCoro::Task<void> sendDtmf(QString digits, std::optional<int> durationMs);

 private:
  QCoro::Task<void> holdLoop();

  SipCall& call_;
  bool holdRunning_ = false;
  std::optional<bool> holdTarget_;
  std::optional<platform::Promise<void>> holdDone_;
};

}  // namespace tarn::call
