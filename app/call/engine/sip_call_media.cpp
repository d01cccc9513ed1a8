// The SIP call's media: the connection watchdog, ICE restarts and recovery, renegotiation, quality and health.
#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"

#include "app/call/engine/webrtc_sip_engine.h"
#include "app/call/media/call_errors.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/sip/quality/call_quality.h"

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
  // The callback looks at the state when the timer fires, not when it is set. Media that connected
  // once and dropped again in the meantime does not end the call here; its loss is left to the ICE
  // restarts.
  connectWatchdog_ = engine_.timers().singleShot(kConnectWatchdog, [this] {
    if (!mediaConnectedOnce_ && !closed_) endForMedia();
  });
}

// Reached from the watchdog and from restartIce() once its limit is used up. Media that connected
// before counts as a lost network; only a call that never had media is logged with what it tried.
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
  // The multiline option lets ^ match at each line of the SDP, so one globalMatch() pass finds all
  // candidates. The word after "typ" is the key: two "typ host" lines and one "typ relay" line
  // give "host 2, srflx 0, relay 1". A type outside these three is counted in the hash but not
  // printed.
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
  // Counts URLs, not servers, and the prefix "turn" covers "turns:" as well. One server with a
  // stun:, a turn: and a turns: URL gives stun 1, turn 2.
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
      // A network change opens a recovery before any restart has run. Without the check on
      // recoveryRestarts_, a connected state reported in that gap would end the recovery before
      // the new path was negotiated.
      if (recovering_ && recoveryRestarts_ > 0) finishRecovery(true);
      // The limit applies to restarts since the last connection, so a later drop gets the full
      // number again.
      iceRestarts_ = 0;
      iceRestartTimer_.cancel();
      connectWatchdog_.cancel();
      // A call comes through here again after each reconnect. The check leaves a running timer
      // alone instead of starting its period anew.
      if (!qualityTimer_.isActive())
        qualityTimer_ = engine_.timers().periodic(
            kQualityInterval, [this] { platform::detach(sampleQuality(), QStringLiteral("quality sample")); });
      if (!healthTimer_.isActive())
        healthTimer_ = engine_.timers().periodic(
            kHealthInterval, [this] { platform::detach(healthTick(), QStringLiteral("media health")); });
      // Only a call that is still connecting moves on; a reconnect during a later state leaves
      // that state as it is.
      if (info_.state == CallState::connecting) setState(info_.held ? CallState::held : CallState::active);
      break;
    case MediaConnectionState::disconnected:
      // A disconnected path can come back by itself, so the restart is delayed and a connected
      // state cancels it. A failed path does not, which is why the next case restarts at once.
      if (dialog_->state() == SessionState::confirmed)
        iceRestartTimer_ = engine_.timers().singleShot(kIceRestartDelay, [this] { restartIce(); });
      break;
    case MediaConnectionState::failed:
      if (dialog_->state() == SessionState::confirmed) {
        // The timer may still be armed from an earlier disconnected state; left running, it would
        // ask for a second restart on top of this one.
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
  // Forced restarts skip this limit but are counted in iceRestarts_ too. The recovery is finished
  // before the call is ended, so its failure is reported with the restarts made so far.
  if (!force && iceRestarts_ >= kMaxIceRestarts) {
    finishRecovery(false);
    endForMedia();
    return;
  }
  ++iceRestarts_;
  // startRecovery() sets recoveryRestarts_ to 0 when it opens a recovery, so the increment has to
  // come after it. If a network change already opened one, the call returns early and that trigger
  // and start time stay.
  startRecovery(HandoverTrigger::mediaFailure);
  ++recoveryRestarts_;
  platform::detach(runIceRestart(), QStringLiteral("ice restart"));
}

QCoro::Task<void> SipCall::runIceRestart() {
  auto self = shared_from_this();
  // Passing info_.held keeps a held call on hold: the restart changes the path, not the direction
  // of the media.
  auto renegotiation = renegotiate(info_.held, true);
  const bool ok = co_await std::move(renegotiation);
  if (closed_) co_return;
  if (ok) {
    // An accepted re-INVITE is not yet a working path. If the state never left connected, this is
    // where the recovery ends; otherwise it stays open until onMediaConnectionState() sees
    // connected.
    if (mediaConnection_ == MediaConnectionState::connected) finishRecovery(true);
    co_return;
  }
  // The retry goes through restartIce() without force, so a run of failed exchanges counts towards
  // the limit and in the end closes the call.
  iceRestartTimer_ = engine_.timers().singleShot(kIceRestartDelay, [this] { restartIce(); });
}

void SipCall::prepareNetworkChange() {
  if (closed_ || dialog_->state() != SessionState::confirmed) return;
  // Only the wish is stored here, because the re-INVITE needs a registered line. The recovery
  // starts now, so its reported duration includes the wait for the registration.
  restartAfterRegistration_ = true;
  startRecovery(HandoverTrigger::networkChange);
}

void SipCall::onLineRegistered() {
  resendMediaState();
  if (!restartAfterRegistration_ || dialog_->state() != SessionState::confirmed) return;
  // Cleared before the restart so that the next routine registration does not restart ICE once
  // more.
  restartAfterRegistration_ = false;
  restartIce(true);
}

void SipCall::startRecovery(HandoverTrigger trigger) {
  // The first trigger wins: a second cause during a running recovery changes neither the trigger
  // nor the start time nor the restart count.
  if (recovering_ || closed_) return;
  recovering_ = true;
  recoveryStarted_ = engine_.clock().monotonic();
  recoveryTrigger_ = trigger;
  recoveryRestarts_ = 0;
  change(changeOf([&](CallInfoChange& c) { c.mediaReconnecting = true; }));
}

void SipCall::finishRecovery(bool recovered) {
  // Several paths may try to finish the same recovery; the flag makes sure it is reported once.
  if (!recovering_) return;
  recovering_ = false;
  HandoverReport r;
  r.trigger = recoveryTrigger_;
  r.outcome = recovered ? HandoverOutcome::recovered : HandoverOutcome::failed;
  r.duration = engine_.clock().monotonic() - recoveryStarted_;
  r.restarts = recoveryRestarts_;
  // A closed call no longer publishes changes, but the engine still gets the report below.
  if (!closed_) {
    // Media that is still weak keeps the call marked as reconnecting.
    change(changeOf([&](CallInfoChange& c) { c.mediaReconnecting = weak_; }));
    if (recovered) mediaStateSender().flushNow();
  }
  engine_.reportHandover(r);
}

// The answer is taken by value because the coroutine outlives the caller's reference. remoteSdp_
// is replaced only after the media took the answer, so a failing applyAnswer() leaves the previous
// description in place.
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
  // No co_await lies between the check above and this line, so a second caller on the event loop
  // finds the flag set and gets false.
  renegotiating_ = true;
  bool ok = false;
  for (int attempt = 0; attempt < 2 && !closed_; ++attempt) {
    // No INVITE of ours while one of the other side's is in progress (RFC 3261 14.1): it would be
    // refused with 491, and after a 491 the other side's exchange is often the one still running.
    if (dialog_->incomingInviteInProgress()) qInfo("call: the re-INVITE waits for the other side's INVITE to end");
    auto othersOver = dialog_->incomingInvitesOver();
    co_await std::move(othersOver);
    // The call may have been closed during any wait, so closed_ is read again after the awaits
    // before the dialog or the media is used further.
    if (closed_) break;
    // The failure comes back as a value, so a failed offer leaves the loop by break and still
    // reaches the lines that clear renegotiating_.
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
    // The offer was set locally but not accepted. Rolling it back returns the media to the last
    // agreed description, from which a second attempt can make a new offer.
    auto rolling = media_->rollback();
    co_await std::move(rolling);
    // Only a 491 on the first attempt is tried again. A transport failure, another refusal such as
    // 488, or a second 491 ends the exchange with false.
    if (!sent || result->status != 491 || attempt > 0) break;
    // RFC 3261 14.1: the owner of the Call-ID waits 2.1..4 s, the other side 0..2 s.
    const int wait = direction_ == CallDirection::outgoing ? 2100 + int(QRandomGenerator::global()->bounded(1900))
                                                           : int(QRandomGenerator::global()->bounded(2000));
    // bounded() excludes its upper end, so an outgoing call waits 2100 to 3999 ms and an incoming
    // one 0 to 1999 ms. The ranges do not overlap, so the two sides do not collide again at once.
    auto waiting = engine_.timers().wait(platform::Millis(wait));
    co_await std::move(waiting);
  }
  // The flag goes down before the deferred restart is resumed, since restartIce() would put itself
  // off again while it is set.
  renegotiating_ = false;
  resumeDeferredIceRestart();
  co_return ok;
}

void SipCall::resumeDeferredIceRestart() {
  if (!iceRestartAfterRenegotiation_) return;
  iceRestartAfterRenegotiation_ = false;
  // A connection that came back while the restart was waiting needs none. Otherwise the restart
  // goes through the timer and restartIce(), with its checks and its limit.
  if (!closed_ &&
      (mediaConnection_ == MediaConnectionState::failed || mediaConnection_ == MediaConnectionState::disconnected))
    iceRestartTimer_ = engine_.timers().singleShot(kIceRestartDelay, [this] { restartIce(); });
}

QCoro::Task<void> SipCall::sampleQuality() {
  // sampling_ keeps a slow statistics read from overlapping with the next tick, which would count
  // the same growth against the wrong previous values.
  if (closed_ || sampling_ || info_.state != CallState::active || !media_) co_return;
  auto self = shared_from_this();
  sampling_ = true;
  QCoro::Task<std::optional<MediaStats>> reading = platform::valueOrNothing(
      [&] { return media_->stats(); }, "call.engine", "call statistics not read; the sample is skipped");
  const std::optional<MediaStats> read = co_await std::move(reading);
  // Cleared before the result is looked at, so that a failed read skips one sample and not all
  // later ones.
  sampling_ = false;
  if (closed_ || !read) co_return;
  const MediaStats& st = *read;
  // Counters start again with a new peer connection: a drop counts as no growth.
  const auto grow = [](qint64 now, qint64& prev) {
    // With 500 stored, a reading of 520 gives 20. A reading of 30 after a restart gives 0 and is
    // stored, so the next reading of 50 gives 20 again.
    const qint64 d = std::max<qint64>(0, now - prev);
    prev = now;
    return d;
  };
  const qint64 received = grow(st.packetsReceived, prevReceived_);
  const qint64 lost = grow(st.packetsLost, prevLost_);
  const qint64 sent = grow(st.packetsSent, prevSent_);
  const qint64 remoteLost = grow(st.remotePacketsLost, prevRemoteLost_);
  const CallQuality grade = info_.mediaReconnecting ? CallQuality::poor
                                                    : sip::gradeCallQuality(st.jitter, lost, received, st.roundTripTime,
                                                                            sent, remoteLost, engine_.thresholds());
  // Fewer than 20 packets in the interval say too little about loss and count as 0. 95 received
  // and 5 lost give 0.05; 10 received and 5 lost give 0. The worse direction goes into the MOS.
  const double inbound = received + lost >= 20 ? double(lost) / double(received + lost) : 0;
  const double outbound = sent + remoteLost >= 20 ? double(remoteLost) / double(sent + remoteLost) : 0;
  const double mos = sip::estimateMos(st.jitter, st.roundTripTime, std::max(inbound, outbound));
  // An unknown grade keeps the last known quality on show, and an unchanged pair publishes
  // nothing.
  if (grade == CallQuality::unknown || (grade == info_.quality && info_.mos == mos)) co_return;
  change(changeOf([&](CallInfoChange& c) {
    c.quality = grade;
    c.mos = mos;
  }));
}

// --- media health

QCoro::Task<void> SipCall::healthTick() {
  if (closed_ || healthRunning_ || !media_ || dialog_->state() != SessionState::confirmed) co_return;
  auto self = shared_from_this();
  // On hold or during a renegotiation, missing packets are expected. The monitor is still called,
  // but told to treat the interval as paused.
  const bool paused = info_.state != CallState::active || info_.held || info_.remoteHeld || renegotiating_;
  healthRunning_ = true;
  QCoro::Task<std::optional<MediaStats>> reading =
      platform::valueOrNothing([&] { return media_->stats(); }, "call.engine",
                               "call statistics not read; the health check waits for the next tick");
  const std::optional<MediaStats> read = co_await std::move(reading);
  healthRunning_ = false;
  if (closed_ || !read) co_return;
  // Audio that never flowed both ways (a statistics report without it, say) is not judged: the
  // connect watchdog covers a path that never came up.
  if (read->packetsSent > 0 && read->packetsReceived > 0) audioFlowed_ = true;
  const sip::MediaHealth verdict =
      healthMonitor_.evaluate(engine_.clock().monotonic().count(), read->toQualitySample(), paused || !audioFlowed_);
  // A pause ends the weak state, since no verdict on it is due. While a recovery runs, the
  // reconnecting mark stays and finishRecovery() takes it away.
  if (paused && weak_) {
    weak_ = false;
    healthySince_.reset();
    if (!recovering_ && info_.mediaReconnecting)
      change(changeOf([&](CallInfoChange& c) {
        c.mediaReconnecting = false;
        c.weakSide = MediaWeakSide::unknown;
      }));
  }
  applyHealth(verdict);
  checkVideoStall(*read);
}

void SipCall::applyHealth(const sip::MediaHealth& verdict) {
  // A baseline verdict changes nothing: neither the weak state nor the healthy period nor the
  // restarts already used.
  if (verdict.baseline || closed_) return;
  const platform::Millis now = engine_.clock().monotonic();
  if (verdict.stalled) {
    healthySince_.reset();
  } else {
    // The healthy period must be unbroken: each stall clears its start. Only after kHealthyReset
    // without one are the stall restarts available again.
    if (!healthySince_) healthySince_ = now;
    if (now - *healthySince_ >= kHealthyReset) stallRestarts_ = 0;
  }
  // finishRecovery() reads weak_ too, so the call stays marked as reconnecting until both the
  // recovery and the stall are over.
  weak_ = verdict.stalled;
  const MediaWeakSide side = verdict.stalled ? verdict.weak : MediaWeakSide::unknown;
  const bool reconnecting = verdict.stalled || recovering_;
  if (reconnecting != info_.mediaReconnecting || side != info_.weakSide)
    change(changeOf([&](CallInfoChange& c) {
      c.mediaReconnecting = reconnecting;
      c.weakSide = side;
    }));
  // The microphone's track starts sending again when it is turned off and back on.
  if (verdict.refresh && media_) media_->restartCapture(info_.muted);
  if (verdict.restart) stallRestart();
}

void SipCall::checkVideoStall(const MediaStats& stats) {
  if (closed_) return;
  // No new remote frames are due on hold, during a renegotiation or in a room; the detector gets
  // this as a flag so that the silence does not count as a stall.
  const bool expected = info_.remoteVideo && info_.state == CallState::active && !info_.remoteHeld && !info_.held &&
                        !renegotiating_ && !info_.room;
  const VideoStallDetector::Verdict v =
      videoStall_.update(engine_.clock().monotonic().count(), stats.framesDecoded, expected);
  if (v.stalled != info_.remoteVideoStalled)
    change(changeOf([&](CallInfoChange& c) { c.remoteVideoStalled = v.stalled; }));
  if (v.requestKeyFrame) platform::detach(requestKeyFrame(), QStringLiteral("key frame request"));
}

void SipCall::stallRestart() {
  // The restart below is forced and so passes the ICE limit; this separate count is what bounds
  // restarts caused by stalls.
  if (closed_ || dialog_->state() != SessionState::confirmed || stallRestarts_ >= kMaxStallRestarts) return;
  ++stallRestarts_;
  // The monitor starts over, so samples taken before the restart do not weigh on the new path.
  healthMonitor_.reset();
  restartIce(true);
}

void SipCall::onRemoteIceRestartRequest() {
  if (closed_ || info_.state != CallState::active) return;
  // The other side asks because our media does not reach it well, hence the weak side is local.
  // The request draws on the same restart count as stalls found here.
  weak_ = true;
  healthySince_.reset();
  if (!info_.mediaReconnecting || info_.weakSide != MediaWeakSide::local)
    change(changeOf([&](CallInfoChange& c) {
      c.mediaReconnecting = true;
      c.weakSide = MediaWeakSide::local;
    }));
  stallRestart();
}

QCoro::Task<void> SipCall::requestKeyFrame() {
  auto self = shared_from_this();
  if (closed_) co_return;
  // A key frame request that cannot be sent is noted and dropped; the call goes on, so the result
  // is not used.
  QCoro::Task<bool> sending = stepRan(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<sip::SipMessage> sent =
            dialog_->sendInfo(QString::fromLatin1(kMediaControlXmlType), QString::fromLatin1(kKeyFrameRequestBody));
        co_await std::move(sent);
      },
      "key frame request not sent");
  co_await std::move(sending);
}

}  // namespace tarn::call
