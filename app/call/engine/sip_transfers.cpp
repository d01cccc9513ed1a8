/*
 * Handles a transfer from either side, always on calls in the engine's table. For transfers we ask
 * for, transfer, park and attendedTransfer meet in referWith, which sends the REFER, waits for the
 * report where one is needed and decides whether our call ends or goes on. For a REFER sent to us,
 * takeTransfer only checks and queues; followTransfer later places the call and reports its
 * result. For an INVITE that replaces a call, replacedCall finds it and takeOver swaps the two.
 * Calls and dialogs are held by shared_ptr, as any of them can end during an await.
 */
#include "app/call/engine/sip_transfers.h"

#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"
#include "app/sip/dialog/invite_session.h"

#include <QtCore/QPointer>

namespace tarn::call {

using detail::warnedStep;
using sip::SessionState;

// The tags are seen from the side that receives the INVITE: the to-tag is our local tag, the
// from-tag the far end's. A dialog that is not confirmed, or a closed call, does not count even
// when the tags match.
std::shared_ptr<SipCall> SipTransfers::replacedCall(const sip::ReplacesId& id) const {
  for (const auto& c : engine_.calls_) {
    const sip::InviteSession& d = c->dialog();
    if (!c->isClosed() && d.state() == SessionState::confirmed && d.callId() == id.callId && d.localTag() == id.toTag &&
        d.route().remoteTag == id.fromTag)
      return c;
  }
  return nullptr;
}

// The old call ends only after the new one is answered, so a failed answer leaves the user in the
// call they had.
QCoro::Task<void> SipTransfers::takeOver(std::shared_ptr<SipCall> call, std::shared_ptr<SipCall> replaced) {
  QCoro::Task<bool> answering = warnedStep([&] { return call->answer(false); }, "the replacing call was not answered");
  if (!co_await std::move(answering)) co_return;
  if (replaced->isClosed()) co_return;
  auto ending = replaced->hangUp();
  co_await std::move(ending);
}

// Only checks and prepares; true means that the call will be tried, not that it succeeds. The call
// must be active or held.
bool SipTransfers::takeTransfer(std::shared_ptr<SipCall> call, const sip::ReferTarget& target,
                                const std::optional<QString>& referredBy) {
  if (!engine_.agent_ || !engine_.account_ || call->isClosed()) return false;
  if (call->info().state != CallState::active && call->info().state != CallState::held) return false;
  QList<std::pair<QString, QString>> headers;
  if (target.replaces) {
    // Rebuilt from its parts: nothing of the REFER's text goes into our INVITE unchecked.
    const auto id = sip::parseReplaces(*target.replaces);
    if (!id) return false;
    // With Call-ID a1, to-tag b2 and from-tag c3 the value reads a1;to-tag=b2;from-tag=c3.
    headers.append({QStringLiteral("Replaces"),
                    id->callId + QStringLiteral(";to-tag=") + id->toTag + QStringLiteral(";from-tag=") + id->fromTag});
  }
  QString uri;
  // Everything from the first semicolon on is cut: sip:200@pbx;transport=tcp is dialled as
  // sip:200@pbx. A target that still does not fit refuses the REFER.
  try {
    // The target's URI parameters (a transport, say) are the referrer's routing, not our line's.
    uri = WebRtcSipEngine::normalizeTarget(target.uri.section(u';', 0, 0), engine_.account_->domain);
  } catch (const sip::SipFormatError&) {
    return false;
  }
  // When the REFER names no referrer, the far end of this call is given as the one.
  headers.append({QStringLiteral("Referred-By"), referredBy.value_or(call->dialog().route().remoteNameAddr)});
  // After the 202 and the first NOTIFY have gone out.
  QMetaObject::invokeMethod(
      &engine_,
      [this, call, uri, headers] { platform::detach(followTransfer(call, uri, headers), QStringLiteral("transfer")); },
      Qt::QueuedConnection);
  return true;
}

// Turns the whole attempt into one status: 200 once the new call is active, its SIP code if it
// ended, and 503 if it has no code or never started.
QCoro::Task<void> SipTransfers::followTransfer(std::shared_ptr<SipCall> referring, QString uri,
                                               QList<std::pair<QString, QString>> headers) {
  // The engine may be destroyed while the new call rings, which can take long; after the await it
  // is touched only if this pointer still stands.
  const QPointer<WebRtcSipEngine> self(&engine_);
  // Kept apart from the call so that the NOTIFY has its dialog even if the referring call has
  // closed by then.
  auto referrer = referring->dialogPtr();
  platform::Promise<int> outcome;
  QMetaObject::Connection watch;
  QCoro::Task<platform::Outcome<int>> calling = platform::outcomeOf([&]() -> QCoro::Task<int> {
    // Checked again because this runs on a later turn of the loop than takeTransfer, and the line
    // may have stopped in between.
    if (!engine_.agent_ || !engine_.account_) throw SipEngineException(SipEngineErrorKind::notStarted);
    const QString domain = engine_.account_->domain;
    auto dialog = sip::InviteSession::outgoing(*engine_.agent_, uri, headers, [domain](const QString& t) {
      return WebRtcSipEngine::normalizeTarget(t, domain);
    });
    const QString id = dialog->callId();
    // Connected before startCall, which already publishes the call, so an early end is not missed.
    // Updates of other calls and of states in between pass without settling the outcome.
    watch =
        QObject::connect(&engine_, &WebRtcSipEngine::callUpdated, &engine_, [id, outcome](const CallInfo& c) mutable {
          if (c.id != id) return;
          if (c.state == CallState::active) outcome.resolve(200);
          if (c.state == CallState::ended) outcome.resolve(c.sipCode.value_or(503));
        });
    auto starting = engine_.startCall(dialog, false);
    co_await std::move(starting);
    co_return co_await outcome;
  });
  const platform::Outcome<int> called = co_await std::move(calling);
  if (!called)
    qWarning("call engine: the transfer's call did not start: %s",
             qPrintable(platform::describeError(called.failure())));
  const int status = called ? called.value() : 503;
  QObject::disconnect(watch);
  if (!self) co_return;
  auto notifying = referrer->transfer().notifyRefer(status, true);
  co_await std::move(notifying);
  // The referrer hears the result first. Only a 200 ends the referring call; after any other
  // status the user stays in it.
  if (status != 200 || referring->isClosed()) co_return;
  auto ending = referring->hangUp();
  co_await std::move(ending);
}

QCoro::Task<TransferOutcome> SipTransfers::transfer(QString callId, QString target) {
  auto call = engine_.lookup(callId);
  auto referring = referWith(call, target, nullptr);
  const TransferOutcome outcome = co_await std::move(referring);
  co_return outcome;
}

// The code is the target of an ordinary REFER. The last argument makes its 2xx answer count as the
// result.
QCoro::Task<TransferOutcome> SipTransfers::park(QString callId, QString code) {
  auto call = engine_.lookup(callId);
  auto referring = referWith(call, code, nullptr, false);
  const TransferOutcome outcome = co_await std::move(referring);
  co_return outcome;
}

QCoro::Task<TransferOutcome> SipTransfers::attendedTransfer(QString callId, QString otherCallId) {
  auto call = engine_.lookup(callId);
  auto other = engine_.lookup(otherCallId);
  const auto live = [](const SipCall& c) {
    return c.dialog().state() == SessionState::confirmed &&
           (c.info().state == CallState::active || c.info().state == CallState::held);
  };
  // Only the second call is checked here; referWith checks the first. Joining a call with itself
  // is ruled out as well.
  if (callId == otherCallId || !live(*other))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("no call to join"));
  // The REFER names the far end of the second call as target and passes that call along, so the
  // target can put the new call in its place.
  auto referring = referWith(call, other->dialog().route().remoteUri, other);
  const TransferOutcome outcome = co_await std::move(referring);
  // A target that took the Replaces ends our call with it itself; a phone without Replaces
  // rang as for a new call and answered it, and ours with it is left to us.
  if (!other->isClosed()) platform::detach(other->hangUp(), QStringLiteral("transferred call"));
  co_return outcome;
}

// Two answers count: the response to the REFER, then the report on the new call. A 202 followed by
// a report of 200 hangs up our call and returns done; a 202 followed by 486 takes the call off
// hold and throws; a REFER answered 404 throws without waiting for a report.
QCoro::Task<TransferOutcome> SipTransfers::referWith(std::shared_ptr<SipCall> call, QString target,
                                                     std::shared_ptr<SipCall> replaces, bool reportNeeded) {
  if (call->dialog().state() != SessionState::confirmed ||
      (call->info().state != CallState::active && call->info().state != CallState::held))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not in a call"));
  // The first final progress report, or none when no report comes within the wait.
  platform::Promise<std::optional<int>> report;
  auto dialog = call->dialogPtr();
  // Connected before the REFER goes out, because a report may arrive before the response has been
  // handled here. Reports below 200, such as 100 or 180, are only progress and are passed over.
  const auto onStatus =
      QObject::connect(dialog.get(), &sip::InviteSession::referStatus, &engine_, [report](int s) mutable {
        if (s >= 200) report.resolve(s);
      });
  const auto onEnd = QObject::connect(dialog.get(), &sip::InviteSession::referStatusesEnded, &engine_,
                                      [report]() mutable { report.resolve(std::nullopt); });
  // The time runs from before the REFER, so the wait for its response counts towards the limit.
  platform::Timer limit = engine_.timers().singleShot(WebRtcSipEngine::kTransferReportWait,
                                                      [report]() mutable { report.resolve(std::nullopt); });
  int status = 0;
  bool badTarget = false;
  try {
    auto referring = dialog->transfer().refer(target, replaces ? replaces->dialogPtr() : nullptr);
    status = co_await std::move(referring);
  } catch (const sip::SipFormatError&) {
    // Only noted here, so that the two connections are taken down before the exception leaves.
    badTarget = true;
  }
  std::optional<int> outcome;
  if (!badTarget && status >= 200 && status < 300 && reportNeeded) outcome = co_await report;
  QObject::disconnect(onStatus);
  QObject::disconnect(onEnd);
  if (badTarget) throw SipEngineException(SipEngineErrorKind::invalidTarget, QStringLiteral("transfer target"));
  if (status < 200 || status >= 300)
    throw SipEngineException(SipEngineErrorKind::transferFailed, QStringLiteral("REFER answered %1").arg(status));
  // The handler lets nothing below 200 through, so this means 200 to 299. An empty outcome, from a
  // timeout or from reports that stopped, falls through to the failure below.
  if (outcome && *outcome < 300) {
    // RFC 5589 6.1: the transferee is with the target now; our dialog with it ends.
    if (!call->isClosed()) platform::detach(call->hangUp(), QStringLiteral("transferred call"));
    co_return TransferOutcome::done;
  }
  // A park is done once the lot took the REFER; the lot ends the call when it has it.
  if (!reportNeeded) co_return TransferOutcome::done;
  // A failed or missing report: the call goes on with us, taken back off hold.
  if (!call->isClosed() && call->info().held) {
    QCoro::Task<bool> resuming = warnedStep([&] { return call->controls().setHold(false); },
                                            "the call was not taken off hold after the transfer failed");
    co_await std::move(resuming);
  }
  throw SipEngineException(SipEngineErrorKind::transferFailed,
                           outcome ? QStringLiteral("the target answered %1").arg(*outcome)
                                   : QStringLiteral("no report of the transfer came"));
}

}  // namespace tarn::call
