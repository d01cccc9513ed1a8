/*
 * Runs offer/answer exchanges in both directions over the state of one session. Our offer goes out
 * through reinvite(), which raises a flag while it is under way and a promise while the answer is
 * being applied; handleOffer() reads both to decide whether an offer of the other side waits, is
 * refused or is answered. Their INVITEs are counted until acknowledged or refused, and the last
 * one to finish wakes whoever waits to send ours. Anything may change across a co_await, so the
 * agent and the session state are checked again after the waits.
 */
#include "app/sip/dialog/invite_reoffers.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/sip/dialog/invite_session.h"
#include "app/sip/ua/sip_trace.h"

#include <QtCore/QScopeGuard>

#include <utility>

namespace tarn::sip {

// Each call builds a new request with the next CSeq, so the retry with credentials is a new
// transaction and not a repeat of the first.
QCoro::Task<SipMessage> InviteReoffers::sendReinvite(QString offer, AuthHeader authorization) {
  auto self = session_.shared_from_this();
  InviteSession& s = session_;
  SipMessage req = s.buildRequest(QStringLiteral("INVITE"));
  req.addHeader(u"contact", s.ua_->contactHeader());
  req.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
  req.addHeader(u"content-type", QStringLiteral("application/sdp"));
  if (authorization) req.addHeader(authorization->first, authorization->second);
  req.setBody(offer);
  reinviteCSeq_ = req.cseqNumber();
  const SipMessage response = co_await s.ua_->sendRequest(req);
  co_return response;
}

QCoro::Task<void> InviteReoffers::incomingInvitesOver() {
  auto self = session_.shared_from_this();
  // The condition is tested again after each wait, because another INVITE may have arrived before
  // this coroutine resumed.
  while (incomingInvites_ > 0 && session_.state_ != SessionState::terminated) {
    if (!incomingInvitesDone_) incomingInvitesDone_.emplace();
    // The wait is on a copy, since endIncomingInvite() and end() empty the member before they
    // resolve it.
    const platform::Promise<void> done = *incomingInvitesDone_;
    co_await done;
  }
}

void InviteReoffers::endIncomingInvite() {
  if (--incomingInvites_ > 0 || !incomingInvitesDone_) return;
  // Emptying the member first lets a waiter that resumes at once, and finds a new INVITE in
  // progress, create a fresh promise instead of awaiting the settled one.
  std::exchange(incomingInvitesDone_, std::nullopt)->resolve();
}

void InviteReoffers::end() {
  if (incomingInvitesDone_) std::exchange(incomingInvitesDone_, std::nullopt)->resolve();
}

QCoro::Task<ReinviteResult> InviteReoffers::reinvite(QString offer, AnswerApplier applyAnswer) {
  auto self = session_.shared_from_this();
  InviteSession& s = session_;
  // Without a confirmed dialog or a living agent nothing is sent, and the caller gets status 481.
  if (s.state_ != SessionState::confirmed || !s.uaAlive()) co_return ReinviteResult{std::nullopt, 481};
  reinviteInProgress_ = true;
  std::exception_ptr failure;
  ReinviteResult result;
  // The exchange runs inside outcomeOf() so that a failure still reaches the cleanup below, which
  // must lower the flag and drop the guard before the exception goes on to the caller.
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([&]() -> QCoro::Task<void> {
    SipMessage response = co_await sendReinvite(offer, std::nullopt);
    const AuthHeader authorization =
        s.uaAlive() ? answerChallenge(s.ua_->digest(), response, QStringLiteral("INVITE"), s.requestTarget(), offer)
                    : std::nullopt;
    if (authorization) {
      SipMessage retried = co_await sendReinvite(offer, authorization);
      response = retried;
    }
    result.status = int(response.statusCode());
    if (!s.uaAlive()) {
      // the agent is gone: nothing more to do in this dialog
    } else if (result.status < 200 || result.status >= 300) {
      reinviteInProgress_ = false;
      if (result.status == 481)
        s.terminate(true, QString::fromLatin1(end_reason::kDialogGone));
      else if (result.status == 408)
        platform::detach(s.bye(), QStringLiteral("sip bye after 408"));
    } else {
      // The ACK goes out before the answer is applied, so slow media work does not delay it. It
      // carries the CSeq of the INVITE that was answered and the same credentials, if any.
      s.sendAck(response.cseqNumber(), authorization);
      platform::Promise<void> guard;
      answerGuard_ = guard;
      if (applyAnswer) {
        QCoro::Task<platform::Outcome<void>> applying =
            platform::outcomeOf([&] { return applyAnswer(response.body()); });
        const platform::Outcome<void> applied = co_await std::move(applying);
        // A failure to apply the answer is only kept here; the guard must still be resolved, or
        // offers waiting on it would hang.
        failure = applied.failure();
      }
      // The other side's offer waiting on the guard is answered normally, not as glare.
      reinviteInProgress_ = false;
      // The guard is removed before it is resolved: the waiting loop in handleOffer() tests the
      // member again as soon as it resumes.
      answerGuard_.reset();
      guard.resolve();  // never with an error
      result.answer = response.body();
    }
  });
  const platform::Outcome<void> ran = co_await std::move(running);
  if (!ran) failure = ran.failure();
  reinviteInProgress_ = false;
  answerGuard_.reset();
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

QCoro::Task<void> InviteReoffers::handleOffer(SipMessage request) {
  auto self = session_.shared_from_this();
  InviteSession& s = session_;
  const bool isInvite = request.method() == u"INVITE";
  if (isInvite) ++incomingInvites_;
  // Runs on every way out of the coroutine, so each counted INVITE is counted down once. It is
  // declared after `self` and thus destroyed before it, while the session still lives.
  const auto over = qScopeGuard([this, isInvite] {
    if (isInvite) endIncomingInvite();
  });
  // The answer to our own re-INVITE is applied first.
  while (answerGuard_) {
    const auto guard = *answerGuard_;
    co_await guard;
  }
  if (!s.uaAlive()) co_return;
  // Only an INVITE is refused for glare; an UPDATE goes on to be answered even while our re-INVITE
  // is under way.
  if (isInvite && reinviteInProgress_) {
    qCWarning(lcSip).nospace() << "refusing the other side's re-INVITE (CSeq " << request.cseqNumber()
                               << ") with 491: our re-INVITE (CSeq " << reinviteCSeq_ << ") is under way";
    SipMessage pending = buildResponse(request, 491, QStringLiteral("Request Pending"));
    pending.addHeader(u"retry-after", QStringLiteral("2"));
    s.ua_->send(pending);
    co_return;
  }
  if (const auto contact = request.contactUri()) s.route_.remoteTarget = contact->toString();
  const bool hasSdp = !request.body().trimmed().isEmpty();
  // An UPDATE without SDP only refreshes the remote target, so a 200 without a body completes it.
  if (!isInvite && !hasSdp) {
    SipMessage ok = buildResponse(request, 200, QStringLiteral("OK"));
    ok.addHeader(u"contact", s.ua_->contactHeader());
    s.ua_->send(ok);
    co_return;
  }
  std::optional<QString> sdp;
  if (s.call_) {
    SipCallHandler* call = s.call_;
    QCoro::Task<std::optional<std::optional<QString>>> handling =
        platform::valueOrTell([&] { return hasSdp ? call->answerReoffer(request.body()) : call->offerForReinvite(); },
                              [](const std::exception_ptr& e) {
                                qCWarning(lcSip) << "offer handling failed:" << platform::describeError(e);
                              });
    // A missing call, a call that declines and a handler that failed all leave `sdp` empty, which
    // is answered with 488 below.
    sdp = (co_await std::move(handling)).value_or(std::nullopt);
  }
  if (!s.uaAlive()) co_return;
  // The dialog may have ended while the call worked on its answer.
  if (s.state_ == SessionState::terminated) {
    s.respond(request, 481, QStringLiteral("Call/Transaction Does Not Exist"));
    co_return;
  }
  if (!sdp) {
    s.respond(request, 488, QStringLiteral("Not Acceptable Here"));
    co_return;
  }
  SipMessage ok = buildResponse(request, 200, QStringLiteral("OK"));
  ok.addHeader(u"contact", s.ua_->contactHeader());
  ok.addHeader(u"content-type", QStringLiteral("application/sdp"));
  ok.setBody(*sdp);
  if (!isInvite) {
    s.ua_->send(ok);
    co_return;
  }
  // An INVITE without SDP asked us for the offer; our 200 then carries it and the ACK brings the
  // answer.
  s.ackWait_.start(ok, !hasSdp);
  QCoro::Task<void> waiting = s.ackWait_.ackOrBye();
  // Waiting here keeps the INVITE counted as in progress until its ACK arrives or the wait ends.
  co_await std::move(waiting);
}

}  // namespace tarn::sip
