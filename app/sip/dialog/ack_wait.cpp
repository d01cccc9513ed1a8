#include "app/sip/dialog/ack_wait.h"

#include "app/sip/dialog/invite_session.h"

#include <functional>
#include <memory>

namespace tarn::sip {

void AckWait::start(const SipMessage& ok, bool answerInAck) {
  resendTimer_.cancel();
  ackTimer_.cancel();
  answerInAck_ = answerInAck;
  // The newer 200 takes over the wait before the earlier one is let go: letting it go resumes
  // its waiter at once, which must see that a newer 200 waits, or it ends the call for want of
  // the earlier ACK (one still on its way when a re-INVITE overtook it).
  ++generation_;
  cseq_ = ok.cseqNumber();
  if (waiter_) waiter_->resolve(false);
  platform::Promise<bool> waiter;
  waiter_ = waiter;
  std::weak_ptr<InviteSession> weak = session_.weak_from_this();
  auto tick = std::make_shared<std::function<void(Millis)>>();
  std::weak_ptr<std::function<void(Millis)>> weakTick = tick;
  *tick = [weak, weakTick, waiter, ok](Millis interval) {
    auto s = weak.lock();
    auto next = weakTick.lock();
    if (!s || !next || waiter.isSettled() || s->state() == SessionState::terminated || !s->uaAlive()) return;
    s->ua_->send(ok);
    s->ackWait_.resendTimer_ =
        s->ua_->timers().singleShot(interval, [next, interval] { (*next)(std::min(interval * 2, kMaxRetransmit)); });
  };
  (*tick)(kFirstRetransmit);
  // The timer callback holds the tick alive; the first call needed the local reference only.
  ackTimer_ = session_.ua_->timers().singleShot(kAckWait, [waiter]() mutable { waiter.resolve(false); });
}

QCoro::Task<void> AckWait::ackOrBye() {
  auto self = session_.shared_from_this();
  if (!waiter_) co_return;
  const auto waiter = *waiter_;
  const quint64 generation = generation_;
  const bool acked = co_await waiter;
  // No ACK within 64*T1: RFC 3261 13.3.1.4 ends the session with BYE (unless a newer 200
  // took over the wait, or the dialog already ended).
  if (!acked && generation == generation_ && session_.state() == SessionState::confirmed) {
    QCoro::Task<void> ending = session_.bye();
    co_await std::move(ending);
  }
}

void AckWait::onAck(const SipMessage& ack) {
  auto self = session_.shared_from_this();
  // The late ACK of a 200 that a newer one replaced ends nothing.
  if (ack.cseqNumber() != cseq_) return;
  resendTimer_.cancel();
  if (!waiter_ || waiter_->isSettled()) return;
  ackTimer_.cancel();
  auto waiter = *waiter_;
  const bool answerExpected = answerInAck_;
  answerInAck_ = false;
  waiter.resolve(true);
  if (answerExpected && !ack.body().trimmed().isEmpty() && session_.call()) session_.call()->onAckSdp(ack.body());
}

void AckWait::end() {
  resendTimer_.cancel();
  ackTimer_.cancel();
  if (waiter_) waiter_->resolve(false);
}

}  // namespace tarn::sip
