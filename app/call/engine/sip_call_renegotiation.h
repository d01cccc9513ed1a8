#pragma once
// The re-INVITEs of a call, a part of its SipCall: one new offer at a time (hold, video, an ICE
// restart), its answer applied or the local media rolled back, and one retry after a glare (491)
// at the wait RFC 3261 14.1 gives each side.
//
// Threading and ownership: event loop only. A member of its call; each coroutine keeps the call
// (and with it this part) alive.

#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::call {

class SipCall;

class SipCallRenegotiation {
 public:
  explicit SipCallRenegotiation(SipCall& call) : call_(call) {}

  // One re-INVITE with a new offer; false when refused, failed, or another one runs.
  QCoro::Task<bool> run(bool hold, bool restartIce);
  bool running() const { return running_; }
  // Until the running re-INVITE is over (10 s at most) or the call is closed.
  QCoro::Task<void> waitIdle();

 private:
  QCoro::Task<void> applyAnswer(QString answer);

  SipCall& call_;
  bool running_ = false;
};

}  // namespace tarn::call
