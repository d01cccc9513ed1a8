// The SIP call's media: the connection watchdog, ICE restarts and recovery, renegotiation.
#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"

#include "app/call/engine/call_errors.h"
#include "app/call/engine/webrtc_sip_engine.h"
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

// --- media connection and recovery

void SipCall::startConnectWatchdog() {
  connectWatchdog_ = engine_.timers().singleShot(kConnectWatchdog, [this] {
    if (!mediaConnectedOnce_ && !closed_) endForMedia();
  });
}

void SipCall::endForMedia() {
  if (mediaConnectedOnce_) {
    platform::detach(end(CallEndReason::networkLost), QStringLiteral("media lost"));
    return;
  }
  const QString tried = mediaPathReport(media_ ? media_->lastLocalDescription() : QString(), remoteSdp_,
                                        engine_.iceServers(), iceRestarts_);
  qWarning("call: no media path to the other side (%s)", qUtf8Printable(tried));
  platform::detach(end(CallEndReason::noMediaPath), QStringLiteral("no media path"));
}

QString SipCall::mediaPathReport(const QString& localSdp, const std::optional<QString>& remoteSdp,
                                 const QList<IceServerConfig>& servers, int iceRestarts) {
  static const QRegularExpression candidate(QStringLiteral("^a=candidate:.* typ (\\w+)"),
                                            QRegularExpression::MultilineOption);
  const auto candidates = [](const QString& sdp) {
    QHash<QString, int> byType;
    for (auto it = candidate.globalMatch(sdp); it.hasNext();) ++byType[it.next().captured(1)];
    return QStringLiteral("host %1, srflx %2, relay %3")
        .arg(byType.value(QStringLiteral("host")))
        .arg(byType.value(QStringLiteral("srflx")))
        .arg(byType.value(QStringLiteral("relay")));
  };
  int stun = 0, turn = 0;
  for (const IceServerConfig& server : servers)
    for (const QString& url : server.urls) ++(url.startsWith(u"turn", Qt::CaseInsensitive) ? turn : stun);
  return QStringLiteral("local candidates: %1; remote candidates: %2; ICE servers: stun %3, turn %4; ICE restarts: %5")
      .arg(candidates(localSdp), remoteSdp ? candidates(*remoteSdp) : QStringLiteral("none"))
      .arg(stun)
      .arg(turn)
      .arg(iceRestarts);
}

void SipCall::onMediaConnectionState(MediaConnectionState state) {
  if (closed_) return;
  mediaConnection_ = state;
  switch (state) {
    case MediaConnectionState::connected:
      mediaConnectedOnce_ = true;
      if (recovering_ && recoveryRestarts_ > 0) finishRecovery(true);
      iceRestarts_ = 0;
      iceRestartTimer_.cancel();
      connectWatchdog_.cancel();
      health_.start();
      if (info_.state == CallState::connecting) setState(info_.held ? CallState::held : CallState::active);
      break;
    case MediaConnectionState::disconnected:
      if (dialog_->state() == SessionState::confirmed)
        iceRestartTimer_ = engine_.timers().singleShot(kIceRestartDelay, [this] { restartIce(); });
      break;
    case MediaConnectionState::failed:
      if (dialog_->state() == SessionState::confirmed) {
        iceRestartTimer_.cancel();
        restartIce();
      }
      break;
    case MediaConnectionState::connecting:
    case MediaConnectionState::closed:
      break;
  }
}

void SipCall::restartIce(bool force) {
  if (closed_ || dialog_->state() != SessionState::confirmed || !media_) return;
  if (renegotiating_ || answering_) {
    // Retried once the running renegotiation is over, or once the far end acknowledged our 200:
    // no new INVITE while its INVITE still waits for the ACK.
    iceRestartAfterRenegotiation_ = true;
    return;
  }
  if (!force && iceRestarts_ >= kMaxIceRestarts) {
    finishRecovery(false);
    endForMedia();
    return;
  }
  ++iceRestarts_;
  startRecovery(HandoverTrigger::mediaFailure);
  ++recoveryRestarts_;
  platform::detach(runIceRestart(), QStringLiteral("ice restart"));
}

QCoro::Task<void> SipCall::runIceRestart() {
  auto self = shared_from_this();
  auto renegotiation = renegotiate(info_.held, true);
  const bool ok = co_await std::move(renegotiation);
  if (closed_) co_return;
  if (ok) {
    if (mediaConnection_ == MediaConnectionState::connected) finishRecovery(true);
    co_return;
  }
  iceRestartTimer_ = engine_.timers().singleShot(kIceRestartDelay, [this] { restartIce(); });
}

void SipCall::prepareNetworkChange() {
  if (closed_ || dialog_->state() != SessionState::confirmed) return;
  restartAfterRegistration_ = true;
  startRecovery(HandoverTrigger::networkChange);
}

void SipCall::onLineRegistered() {
  resendMediaState();
  if (!restartAfterRegistration_ || dialog_->state() != SessionState::confirmed) return;
  restartAfterRegistration_ = false;
  restartIce(true);
}

void SipCall::startRecovery(HandoverTrigger trigger) {
  if (recovering_ || closed_) return;
  recovering_ = true;
  recoveryStarted_ = engine_.clock().monotonic();
  recoveryTrigger_ = trigger;
  recoveryRestarts_ = 0;
  change(changeOf([&](CallInfoChange& c) { c.mediaReconnecting = true; }));
}

void SipCall::finishRecovery(bool recovered) {
  if (!recovering_) return;
  recovering_ = false;
  HandoverReport r;
  r.trigger = recoveryTrigger_;
  r.outcome = recovered ? HandoverOutcome::recovered : HandoverOutcome::failed;
  r.duration = engine_.clock().monotonic() - recoveryStarted_;
  r.restarts = recoveryRestarts_;
  if (!closed_) {
    // Media that is still weak keeps the call marked as reconnecting.
    change(changeOf([&](CallInfoChange& c) { c.mediaReconnecting = health_.weak(); }));
    if (recovered) mediaStateSender().flushNow();
  }
  engine_.reportHandover(r);
}

QCoro::Task<void> SipCall::applyReinviteAnswer(QString answer) {
  auto self = shared_from_this();
  if (closed_ || !media_) co_return;
  auto applied = media_->applyAnswer(answer);
  co_await std::move(applied);
  remoteSdp_ = answer;
  applyRemoteSdpFlags(answer);
}

QCoro::Task<bool> SipCall::renegotiate(bool hold, bool restart) {
  if (renegotiating_ || closed_ || !media_) {
    if (renegotiating_) qWarning("call: a renegotiation is already running");
    co_return false;
  }
  auto self = shared_from_this();
  renegotiating_ = true;
  bool ok = false;
  for (int attempt = 0; attempt < 2 && !closed_; ++attempt) {
    // No INVITE of ours while one of the other side's is in progress (RFC 3261 14.1): it would be
    // refused with 491, and after a 491 the other side's exchange is often the one still running.
    if (dialog_->incomingInviteInProgress()) qInfo("call: the re-INVITE waits for the other side's INVITE to end");
    auto othersOver = dialog_->incomingInvitesOver();
    co_await std::move(othersOver);
    if (closed_) break;
    QCoro::Task<platform::Outcome<QString>> creating =
        platform::outcomeOf([&] { return media_->createOffer(hold, restart); });
    const platform::Outcome<QString> offer = co_await std::move(creating);
    if (!offer) qWarning("call: no offer for a re-INVITE: %s", qPrintable(platform::describeError(offer.failure())));
    if (!offer || closed_) break;
    const sip::InviteSession::AnswerApplier applier = [this](const QString& a) { return applyReinviteAnswer(a); };
    QCoro::Task<platform::Outcome<sip::ReinviteResult>> exchange =
        platform::outcomeOf([&] { return dialog_->reinvite(offer.value(), applier); });
    const platform::Outcome<sip::ReinviteResult> result = co_await std::move(exchange);
    const bool sent = result.ok();
    if (!sent) qWarning("call: the re-INVITE failed: %s", qPrintable(platform::describeError(result.failure())));
    if (sent && result->status >= 200 && result->status < 300) {
      ok = true;
      break;
    }
    if (sent) qWarning("call: the re-INVITE was refused with %d", result->status);
    if (closed_) break;
    auto rolling = media_->rollback();
    co_await std::move(rolling);
    if (!sent || result->status != 491 || attempt > 0) break;
    // RFC 3261 14.1: the owner of the Call-ID waits 2.1..4 s, the other side 0..2 s.
    const int wait = direction_ == CallDirection::outgoing ? 2100 + int(QRandomGenerator::global()->bounded(1900))
                                                           : int(QRandomGenerator::global()->bounded(2000));
    auto waiting = engine_.timers().wait(platform::Millis(wait));
    co_await std::move(waiting);
  }
  renegotiating_ = false;
  resumeDeferredIceRestart();
  co_return ok;
}

void SipCall::resumeDeferredIceRestart() {
  if (!iceRestartAfterRenegotiation_) return;
  iceRestartAfterRenegotiation_ = false;
  if (!closed_ &&
      (mediaConnection_ == MediaConnectionState::failed || mediaConnection_ == MediaConnectionState::disconnected))
    iceRestartTimer_ = engine_.timers().singleShot(kIceRestartDelay, [this] { restartIce(); });
}

}  // namespace tarn::call
