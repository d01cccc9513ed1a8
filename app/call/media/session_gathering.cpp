/*
 * Holds a local description back until it is worth sending, first for a useful candidate, then
 * until its sections are ready. begin() has to run before the connection gathers, because the
 * candidate and state handlers complete the waiter it stores. The caller passes that same waiter
 * to waitForCandidates(), which throws if the session closes during a pause.
 */
#include "app/call/media/session_gathering.h"

#include "app/call/media/media_session.h"
#include "app/sip/sdp/sdp_rewrite.h"

#include <QtCore/QRegularExpression>

namespace tarn::call {

namespace pm = platform::media;
using platform::Millis;

// ---- gathering waiter ----

void IceGatherWaiter::complete() {
  if (completed_) return;
  completed_ = true;
  // The list is emptied before anyone is woken, so a resumed coroutine never meets a list that is
  // still being walked.
  for (auto& w : std::exchange(waiters_, {})) w.resolve();
}

QCoro::Task<void> IceGatherWaiter::wait(platform::TimerService& timers, Millis limit) {
  if (completed_) co_return;
  platform::Promise<void> woken;
  waiters_ << woken;
  // The list and the timer share one promise, so whichever comes first ends the wait; after a
  // timeout completed_ stays false.
  platform::Timer timer = timers.singleShot(limit, [woken]() mutable { woken.resolve(); });
  co_await woken;
}

// ---- gathering ----

std::shared_ptr<IceGatherWaiter> SessionGathering::begin(pm::PeerConnection* pc) {
  gatherWaiter_ = std::make_shared<IceGatherWaiter>();
  gatherPeerConnection_ = pc;
  relayCandidateSeen_ = false;
  return gatherWaiter_;
}

void SessionGathering::complete(pm::PeerConnection* pc) {
  // A late event of an earlier connection must not end the wait of the present one.
  if (gatherWaiter_ && pc == gatherPeerConnection_) gatherWaiter_->complete();
}

void SessionGathering::onIceCandidate(pm::PeerConnection* pc, const QString& candidate) {
  if (relayCandidateSeen_) return;
  if (candidate.contains(u" typ srflx") || candidate.contains(u" typ relay")) {
    relayCandidateSeen_ = true;
    complete(pc);
  }
}

void SessionGathering::onIceGatheringState(pm::PeerConnection* pc, pm::IceGatheringState state) {
  if (state == pm::IceGatheringState::complete) complete(pc);
}

QCoro::Task<QString> SessionGathering::waitForCandidates(pm::PeerConnection* pc,
                                                         std::shared_ptr<IceGatherWaiter> waiter) {
  auto& timers = session_.factory_->timers();
  if (!waiter->isCompleted()) {
    // Gathering may have ended before this waiter existed, and then no further state event would
    // complete it.
    if (pc->iceGatheringState() == pm::IceGatheringState::complete) waiter->complete();
    co_await waiter->wait(timers);
  }
  if (session_.closed_) throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  const Millis deadline = session_.factory_->clock().monotonic() + std::chrono::seconds(6);
  std::optional<pm::RtcSessionDescription> local;
  // The lookahead leaves "m=" at the head of each section: a description with audio and video
  // splits into three pieces, and the first, the session part, is dropped below.
  static const QRegularExpression split(QStringLiteral("\r?\n(?=m=)"));
  for (;;) {
    local = pc->descriptions().localDescription();
    if (!local) break;
    QStringList sections = local->sdp.split(split);
    sections.removeFirst();
    bool ready = true;
    for (const QString& s : sections) ready = ready && sip::isSectionReady(s);
    // At the deadline the description goes out as it stands, ready or not.
    if (ready || session_.factory_->clock().monotonic() >= deadline) break;
    co_await timers.wait(std::chrono::milliseconds(50));
    if (session_.closed_) throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  }
  if (!local || local->sdp.isEmpty()) throw std::runtime_error("no local description");
  co_return local->sdp;
}

}  // namespace tarn::call
