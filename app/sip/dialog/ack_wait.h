#pragma once
// AckWait: the 200 we sent to an INVITE (the first one or a re-INVITE), sent again at 0.5, 1, 2,
// 4, 4, ... s until its ACK comes, a part of its InviteSession. No ACK within 32 s ends the
// dialog with BYE. A newer 200 takes over the wait, and the late ACK of the one it replaced ends
// nothing.
//
// Threading: event loop only. A member of its session; its timers reach the session only while
// it lives.

#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"
#include "app/sip/message/sip_message.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace tarn::sip {

class InviteSession;

class AckWait {
 public:
  using Millis = std::chrono::milliseconds;
  static constexpr Millis kAckWait{32000};  // 64 * T1
  static constexpr Millis kFirstRetransmit{500};
  static constexpr Millis kMaxRetransmit{4000};

  explicit AckWait(InviteSession& session) : session_(session) {}

  // Sends `ok` now and again until its ACK; `answerInAck`: our 200 carried the offer, so the ACK
  // brings the answer (handed to the call).
  void start(const SipMessage& ok, bool answerInAck);
  // Completes with the ACK, or with the BYE that follows its absence (unless a newer 200 took
  // over the wait, or the dialog already ended).
  QCoro::Task<void> ackOrBye();
  void onAck(const SipMessage& ack);
  // The 200 goes out no more (a BYE is on its way).
  void stopResending() { resendTimer_.cancel(); }
  // The dialog ended: nothing is sent again and the wait is over.
  void end();

 private:
  InviteSession& session_;
  platform::Timer resendTimer_;
  platform::Timer ackTimer_;
  std::optional<platform::Promise<bool>> waiter_;  // true: the ACK came
  quint64 generation_ = 0;
  qint64 cseq_ = -1;  // of the 200 waiting for its ACK
  bool answerInAck_ = false;
};

}  // namespace tarn::sip
