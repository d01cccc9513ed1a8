/*
 * Keeps a call's media path up and ends the call when no path can be had. Connection states drive
 * it: connected stops the timers, disconnected arms a delayed ICE restart, and failed starts one
 * at once. A restart goes out as a re-INVITE through the call's renegotiation; while that is busy
 * it is only remembered, and resumeDeferredIceRestart() picks it up. A recovery spans one or more
 * restarts, marks the call as reconnecting and yields one report to the engine. The dialog, the
 * media and the closed flag belong to the call and are read through call_.
 */
#include "app/call/engine/sip_call_recovery.h"

#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

namespace tarn::call {

using sip::SessionState;
using namespace detail;

// finishRecovery() does nothing without an open recovery, and the timers stop so that no restart
// or watchdog fires on a released call.
void SipCallRecovery::close() {
  if (recovering_) finishRecovery(false);
  iceRestartTimer_.cancel();
  connectWatchdog_.cancel();
}

// Leaves recovering_ as it is, since finishing the recovery would call into the engine.
void SipCallRecovery::detach() {
  iceRestartTimer_.cancel();
  connectWatchdog_.cancel();
}

void SipCallRecovery::startConnectWatchdog() {
  connectWatchdog_ = call_.engine_.timers().singleShot(SipCall::kConnectWatchdog, [this] {
    // Media that connected at least once is no longer the watchdog's concern, even if it is down
    // when the timer fires.
    if (!mediaConnectedOnce_ && !call_.closed_) endForMedia();
  });
}

void SipCallRecovery::endForMedia() {
  if (mediaConnectedOnce_) {
    platform::detach(call_.end(CallEndReason::networkLost), QStringLiteral("media lost"));
    return;
  }
  const QString tried = mediaPathReport(call_.media_ ? call_.media_->lastLocalDescription() : QString(),
                                        call_.remoteSdp_, call_.engine_.iceServers(), iceRestarts_);
  qWarning("call: no media path to the other side (%s)", qUtf8Printable(tried));
  platform::detach(call_.end(CallEndReason::noMediaPath), QStringLiteral("no media path"));
}

QString SipCallRecovery::mediaPathReport(const QString& localSdp, const std::optional<QString>& remoteSdp,
                                         const QList<IceServerConfig>& servers, int iceRestarts) {
  // Each candidate line is sorted by the word after "typ"; three srflx lines and nothing else read
  // "host 0, srflx 3, relay 0".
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

void SipCallRecovery::onMediaConnectionState(MediaConnectionState state) {
  if (call_.closed_) return;
  mediaConnection_ = state;
  switch (state) {
    case MediaConnectionState::connected:
      mediaConnectedOnce_ = true;
      // A recovery opened by a network change has no restart yet. A connected state seen before
      // the first one still belongs to the old path and does not end it.
      if (recovering_ && recoveryRestarts_ > 0) finishRecovery(true);
      iceRestarts_ = 0;
      iceRestartTimer_.cancel();
      connectWatchdog_.cancel();
      call_.health_.start();
      if (call_.info_.state == CallState::connecting)
        call_.setState(call_.info_.held ? CallState::held : CallState::active);
      break;
    case MediaConnectionState::disconnected:
      // Before the dialog is confirmed no re-INVITE can be sent, so early trouble is left to the
      // watchdog.
      if (call_.dialog_->state() == SessionState::confirmed)
        iceRestartTimer_ = call_.engine_.timers().singleShot(SipCall::kIceRestartDelay, [this] { restartIce(); });
      break;
    case MediaConnectionState::failed:
      if (call_.dialog_->state() == SessionState::confirmed) {
        iceRestartTimer_.cancel();
        restartIce();
      }
      break;
    case MediaConnectionState::connecting:
    case MediaConnectionState::closed:
      break;
  }
}

void SipCallRecovery::restartIce(bool force) {
  if (call_.closed_ || call_.dialog_->state() != SessionState::confirmed || !call_.media_) return;
  if (call_.renegotiation_.running() || call_.answering_) {
    // Retried once the running renegotiation is over, or once the far end acknowledged our 200:
    // no new INVITE while its INVITE still waits for the ACK.
    iceRestartAfterRenegotiation_ = true;
    return;
  }
  // If the limit were 3, three unforced restarts would run and the next would end the call. A
  // connected state sets the count back to 0.
  if (!force && iceRestarts_ >= SipCall::kMaxIceRestarts) {
    finishRecovery(false);
    endForMedia();
    return;
  }
  ++iceRestarts_;
  // Must precede the increment below: opening a recovery sets its restart count to 0.
  startRecovery(HandoverTrigger::mediaFailure);
  ++recoveryRestarts_;
  platform::detach(runIceRestart(), QStringLiteral("ice restart"));
}

QCoro::Task<void> SipCallRecovery::runIceRestart() {
  // Holds the call, and this member with it, until the exchange is over.
  auto self = call_.shared_from_this();
  auto renegotiation = call_.renegotiation_.run(call_.info_.held, true);
  const bool ok = co_await std::move(renegotiation);
  if (call_.closed_) co_return;
  if (ok) {
    // On a path that never dropped, no new connected state may follow, so the recovery is finished
    // here.
    if (mediaConnection_ == MediaConnectionState::connected) finishRecovery(true);
    co_return;
  }
  iceRestartTimer_ = call_.engine_.timers().singleShot(SipCall::kIceRestartDelay, [this] { restartIce(); });
}

void SipCallRecovery::prepareNetworkChange() {
  if (call_.closed_ || call_.dialog_->state() != SessionState::confirmed) return;
  // The restart waits for onLineRegistered(), while the recovery's clock already runs.
  restartAfterRegistration_ = true;
  startRecovery(HandoverTrigger::networkChange);
}

void SipCallRecovery::onLineRegistered() {
  call_.announcer_.resendIfChanged();
  if (!restartAfterRegistration_ || call_.dialog_->state() != SessionState::confirmed) return;
  restartAfterRegistration_ = false;
  // Forced, because a new network should get its restart even when earlier failures used up the
  // limit.
  restartIce(true);
}

void SipCallRecovery::startRecovery(HandoverTrigger trigger) {
  if (recovering_ || call_.closed_) return;
  recovering_ = true;
  recoveryStarted_ = call_.engine_.clock().monotonic();
  recoveryTrigger_ = trigger;
  recoveryRestarts_ = 0;
  call_.change(changeOf([&](CallInfoChange& c) { c.mediaReconnecting = true; }));
}

void SipCallRecovery::finishRecovery(bool recovered) {
  if (!recovering_) return;
  recovering_ = false;
  HandoverReport r;
  r.trigger = recoveryTrigger_;
  r.outcome = recovered ? HandoverOutcome::recovered : HandoverOutcome::failed;
  r.duration = call_.engine_.clock().monotonic() - recoveryStarted_;
  r.restarts = recoveryRestarts_;
  if (!call_.closed_) {
    // Media that is still weak keeps the call marked as reconnecting.
    call_.change(changeOf([&](CallInfoChange& c) { c.mediaReconnecting = call_.health_.weak(); }));
    if (recovered) call_.announcer_.flushNow();
  }
  call_.engine_.reportHandover(r);
}

void SipCallRecovery::resumeDeferredIceRestart() {
  if (!iceRestartAfterRenegotiation_) return;
  // Cleared whether or not a restart follows, so one deferral leads to one restart at most.
  iceRestartAfterRenegotiation_ = false;
  if (!call_.closed_ &&
      (mediaConnection_ == MediaConnectionState::failed || mediaConnection_ == MediaConnectionState::disconnected))
    iceRestartTimer_ = call_.engine_.timers().singleShot(SipCall::kIceRestartDelay, [this] { restartIce(); });
}

}  // namespace tarn::call
