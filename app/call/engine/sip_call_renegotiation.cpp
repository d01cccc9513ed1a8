// The SIP call's renegotiation: re-INVITEs with a new offer, their answers and rollbacks.
#include "app/call/engine/sip_call_renegotiation.h"

#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/call/media/call_errors.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::call {

using sip::SessionState;
using namespace std::chrono_literals;
using namespace detail;

// Runs as the dialog's answer applier during run(). The stored remote description changes only
// once the media has accepted the answer, so it matches what is in use.
QCoro::Task<void> SipCallRenegotiation::applyAnswer(QString answer) {
  auto self = call_.shared_from_this();
  if (call_.closed_ || !call_.media_) co_return;
  auto applied = call_.media_->applyAnswer(answer);
  co_await std::move(applied);
  call_.remoteSdp_ = answer;
  call_.applyRemoteSdpFlags(answer);
}

QCoro::Task<bool> SipCallRenegotiation::run(bool hold, bool restart) {
  if (running_ || call_.closed_ || !call_.media_) {
    if (running_) qWarning("call: a renegotiation is already running");
    co_return false;
  }
  auto self = call_.shared_from_this();
  // Set before the first co_await, so a restart asked for meanwhile sees running() and defers
  // itself.
  running_ = true;
  bool ok = false;
  for (int attempt = 0; attempt < 2 && !call_.closed_; ++attempt) {
    // No INVITE of ours while one of the other side's is in progress (RFC 3261 14.1): it would be
    // refused with 491, and after a 491 the other side's exchange is often the one still running.
    if (call_.dialog_->reoffers().incomingInviteInProgress())
      qInfo("call: the re-INVITE waits for the other side's INVITE to end");
    // Awaited on the second attempt as well, because the other side's INVITE may have arrived
    // during the wait after a 491.
    auto othersOver = call_.dialog_->reoffers().incomingInvitesOver();
    co_await std::move(othersOver);
    if (call_.closed_) break;
    QCoro::Task<platform::Outcome<QString>> creating =
        platform::outcomeOf([&] { return call_.media_->createOffer(hold, restart); });
    const platform::Outcome<QString> offer = co_await std::move(creating);
    if (!offer) qWarning("call: no offer for a re-INVITE: %s", qPrintable(platform::describeError(offer.failure())));
    // Without an offer nothing was sent and there is nothing to roll back, so the loop ends here
    // directly.
    if (!offer || call_.closed_) break;
    const sip::InviteSession::AnswerApplier applier = [this](const QString& a) { return applyAnswer(a); };
    QCoro::Task<platform::Outcome<sip::ReinviteResult>> exchange =
        platform::outcomeOf([&] { return call_.dialog_->reoffers().reinvite(offer.value(), applier); });
    const platform::Outcome<sip::ReinviteResult> result = co_await std::move(exchange);
    const bool sent = result.ok();
    if (!sent) qWarning("call: the re-INVITE failed: %s", qPrintable(platform::describeError(result.failure())));
    if (sent && result->status >= 200 && result->status < 300) {
      ok = true;
      break;
    }
    if (sent) qWarning("call: the re-INVITE was refused with %d", result->status);
    if (call_.closed_) break;
    // Drops the local offer the other side did not accept; the media would otherwise stay in the
    // middle of an exchange and could not start the next one cleanly.
    auto rolling = call_.media_->rollback();
    co_await std::move(rolling);
    // A second round needs an answered INVITE, the status 491 and the first attempt. A 488, for
    // example, is final at once.
    if (!sent || result->status != 491 || attempt > 0) break;
    // RFC 3261 14.1: the owner of the Call-ID waits 2.1..4 s, the other side 0..2 s.
    const int wait = call_.direction_ == CallDirection::outgoing ? 2100 + int(QRandomGenerator::global()->bounded(1900))
                                                                 : int(QRandomGenerator::global()->bounded(2000));
    // The side that placed the call waits 2100 to 3999 ms, the called side 0 to 1999 ms, so the
    // called side goes first after a glare.
    auto waiting = call_.engine_.timers().wait(platform::Millis(wait));
    co_await std::move(waiting);
  }
  running_ = false;
  // Comes after the flag is cleared, because restartIce() defers itself for as long as running()
  // is true.
  call_.recovery_.resumeDeferredIceRestart();
  co_return ok;
}

QCoro::Task<void> SipCallRenegotiation::waitIdle() {
  auto self = call_.shared_from_this();
  // Polls 200 times at 50 ms, which makes the 10 s. Running out of time and a finished exchange
  // both return normally, so a caller that must know the difference has to ask running().
  for (int i = 0; running_ && !call_.closed_ && i < 200; ++i) {
    auto pause = call_.engine_.timers().wait(50ms);
    co_await std::move(pause);
  }
}

}  // namespace tarn::call
