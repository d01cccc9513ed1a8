#include "app/call/engine/sip_call.h"
#include "app/platform/async/handled_failure.h"

#include "app/call/engine/call_errors.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/sip/quality/call_quality.h"
#include "app/sip/sdp/sdp_rewrite.h"
#include "app/sip/ua/sip_user_agent.h"

#include <QtCore/QHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::call {

using sip::SessionState;
using namespace std::chrono_literals;

namespace {

// One change built field by field.
template <typename F>
CallInfoChange changeOf(F fill) {
  CallInfoChange c;
  fill(c);
  return c;
}

std::optional<QString> firstMatch(const QString& sdp, const QRegularExpression& re) {
  const auto m = re.match(sdp);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toLower();
}

bool isLocalFailurePhrase(const QString& reason) {
  return reason == u"Flow Failed" || reason == u"Service Unavailable";
}

// A step the call goes on past (or ends on) when it fails; the failure is noted once.
template <typename F>
QCoro::Task<bool> stepRan(F step, const char* outcome) {
  return platform::stepOrNote(std::move(step), "call.engine", outcome);
}

}  // namespace

SipCall::SipCall(WebRtcSipEngine& engine, std::shared_ptr<sip::InviteSession> dialog, CallDirection direction,
                 std::shared_ptr<WebRtcMediaSession> media, CallInfo first)
    : engine_(engine),
      dialog_(std::move(dialog)),
      direction_(direction),
      media_(std::move(media)),
      info_(std::move(first)) {
  if (media_) attachMedia();
}

SipCall::~SipCall() {
  QObject::disconnect(stateSubscription_);
  QObject::disconnect(changeSubscription_);
}

void SipCall::attachMedia() {
  stateSubscription_ = connect(media_.get(), &WebRtcMediaSession::connectionStateChanged, this,
                               [this](MediaConnectionState s) { onMediaConnectionState(s); });
  changeSubscription_ = connect(media_.get(), &WebRtcMediaSession::changed, this, [this] {
    if (closed_) return;
    info_ = info_.copyWith(changeOf([&](CallInfoChange& c) { c.noMicrophone = media_->microphoneMissing(); }));
    publish();
  });
  media_->setMuted(info_.muted);
  info_ = info_.copyWith(changeOf([&](CallInfoChange& c) { c.noMicrophone = media_->microphoneMissing(); }));
}

bool SipCall::isSettingUp() const {
  if (closed_) return false;
  if (direction_ == CallDirection::outgoing) return dialog_->state() != SessionState::confirmed;
  return answering_;
}

// --- snapshot

void SipCall::setState(CallState state, std::optional<CallEndReason> reason) {
  if (engineGone_) return;
  const auto next = changeState(info_, state, engine_.clock().now(), reason);
  if (!next) return;
  info_ = *next;
  publish();
  if (!mediaStateAnnounced_ && !closed_ && (state == CallState::active || state == CallState::held)) {
    mediaStateAnnounced_ = true;
    mediaStateSender().flushNow();
  }
}

void SipCall::change(const CallInfoChange& c) {
  info_ = info_.copyWith(c);
  publish();
}

void SipCall::publish() {
  if (engineGone_) return;
  if (!closed_) mediaStateSender().update(MediaState{info_.muted, !info_.video});
  engine_.publishCall(info_);
}

MediaStateSender& SipCall::mediaStateSender() {
  if (!mediaStateSender_) {
    mediaStateSender_ = std::make_unique<MediaStateSender>(
        [this](QString body) { return sendMediaState(std::move(body)); },
        [this] {
          return !closed_ && dialog_->state() == SessionState::confirmed &&
                 (info_.state == CallState::active || info_.state == CallState::held);
        },
        engine_.timers());
  }
  return *mediaStateSender_;
}

QCoro::Task<MediaStateSendOutcome> SipCall::sendMediaState(QString body) {
  auto self = shared_from_this();
  auto sending = dialog_->sendInfo(QString::fromLatin1(kMediaStateType), body);
  const sip::SipMessage response = co_await std::move(sending);
  co_return mediaStateOutcome(int(response.statusCode()), response.hasHeader(u"retry-after"));
}

void SipCall::resendMediaState() {
  if (mediaStateSender_) mediaStateSender_->resendIfChanged();
}

void SipCall::applyRemoteSdpFlags(const QString& sdp) {
  const bool held = sip::isHeldByRemote(sdp);
  const bool video = sip::sendsVideo(sdp);
  const bool slides = sip::hasSlidesVideo(sdp);
  if (held == info_.remoteHeld && video == info_.remoteVideo && slides == info_.remoteScreenSharing) return;
  CallInfoChange c;
  c.remoteHeld = held;
  c.remoteVideo = video;
  c.remoteScreenSharing = slides;
  change(c);
}

bool SipCall::iceRestarted(const std::optional<QString>& previous, const QString& offer) {
  if (!previous) return false;
  static const QRegularExpression print(QStringLiteral("^a=fingerprint:(\\S+ \\S+)"),
                                        QRegularExpression::MultilineOption);
  static const QRegularExpression ufrag(QStringLiteral("^a=ice-ufrag:(\\S+)"), QRegularExpression::MultilineOption);
  const auto p0 = firstMatch(*previous, print), p1 = firstMatch(offer, print);
  if (p0 && p1 && *p0 != *p1) return true;
  // ICE user fragments are case-sensitive.
  const auto u0 = ufrag.match(*previous), u1 = ufrag.match(offer);
  return u0.hasMatch() && u1.hasMatch() && u0.captured(1) != u1.captured(1);
}

CallEndReason SipCall::inviteFailureReason(bool cancelRequested, bool provisionalSeen, int status,
                                           const QString& reason) {
  if (cancelRequested) return CallEndReason::cancelled;
  const bool localFailure = status == 503 && isLocalFailurePhrase(reason);
  if (!provisionalSeen && (status == 408 || localFailure)) return CallEndReason::serverUnreachable;
  if (localFailure) return CallEndReason::networkLost;
  switch (status) {
    case 401:
    case 403:
    case 407:
      return CallEndReason::forbidden;
    case 404:
    case 484:
    case 604:
      return CallEndReason::notFound;
    case 408:
    case 480:
    case 487:
      return CallEndReason::noAnswer;
    case 486:
    case 600:
      return CallEndReason::busy;
    case 603:
      return CallEndReason::declined;
    default:
      return CallEndReason::failed;
  }
}

CallEndReason SipCall::sessionEndReason(const QString& reason, bool remote, CallDirection direction, bool answering) {
  if (reason == QLatin1String(sip::end_reason::kAnsweredElsewhere)) return CallEndReason::answeredElsewhere;
  if (reason == QLatin1String(sip::end_reason::kDialogGone)) return CallEndReason::networkLost;
  if (reason == QLatin1String(sip::end_reason::kCancelled)) {
    if (direction == CallDirection::outgoing) return CallEndReason::cancelled;
    return answering ? CallEndReason::answerTooLate : CallEndReason::missed;
  }
  // Hung up before our answer was acknowledged: the answer did not get through in time.
  if (answering && remote && direction == CallDirection::incoming) return CallEndReason::answerTooLate;
  return remote ? CallEndReason::remoteHangup : CallEndReason::localHangup;
}

// --- outgoing

QCoro::Task<void> SipCall::startOutgoing() {
  auto self = shared_from_this();
  QCoro::Task<std::optional<QString>> making = platform::valueOrNothing(
      [&] { return media_->createOffer(); }, "call.engine", "the offer was not made; the call fails");
  const std::optional<QString> offer = co_await std::move(making);
  if (!offer || cancelRequested_) {
    co_await release();
    setState(CallState::ended, cancelRequested_ ? CallEndReason::cancelled : CallEndReason::failed);
    co_return;
  }
  QCoro::Task<bool> inviting =
      stepRan([&] { return dialog_->invite(*offer); }, "the invitation was not sent; the call fails");
  if (!co_await std::move(inviting)) {
    co_await release();
    setState(CallState::ended, CallEndReason::failed);
  }
}

QCoro::Task<void> SipCall::enableCameraEarly() {
  auto self = shared_from_this();
  if (!media_) co_return;
  QCoro::Task<bool> turning = stepRan([&] { return media_->setVideo(true); }, "the call goes on without video");
  if (co_await std::move(turning)) info_ = info_.copyWith(changeOf([&](CallInfoChange& c) { c.video = true; }));
}

void SipCall::onProvisional(int status, const std::optional<QString>& body) {
  if (status >= 180 && info_.state == CallState::calling) setState(CallState::ringing);
  if (!body || earlyMediaApplied_ || closed_) return;
  earlyMediaApplied_ = true;
  if (!info_.earlyMedia) change(changeOf([&](CallInfoChange& c) { c.earlyMedia = true; }));
  platform::detach(applyEarly(*body), QStringLiteral("early media"));
}

QCoro::Task<void> SipCall::applyEarly(QString sdp) {
  auto self = shared_from_this();
  QCoro::Task<bool> applying = stepRan([&] { return media_->applyAnswer(sdp, true); },
                                       "the early answer was not applied; a later provisional SDP is tried again");
  if (!co_await std::move(applying)) earlyMediaApplied_ = false;  // a later provisional SDP is tried again
}

void SipCall::onAnswered(const QString& answer) {
  remoteSdp_ = answer;
  setState(CallState::connecting);
  platform::detach(applyAnswerAndConnect(answer), QStringLiteral("call answer"));
}

QCoro::Task<void> SipCall::applyAnswerAndConnect(QString answer) {
  auto self = shared_from_this();
  bool failed = answer.trimmed().isEmpty();  // a 200 without the answer to our offer
  if (!failed) {
    QCoro::Task<bool> applying =
        stepRan([&] { return media_->applyAnswer(answer); }, "the answer was not applied; the call fails");
    failed = !co_await std::move(applying);
  }
  if (closed_) co_return;
  if (failed) {
    co_await end(CallEndReason::failed);
    co_return;
  }
  applyRemoteSdpFlags(answer);
  if (mediaConnectedOnce_)
    setState(info_.held ? CallState::held : CallState::active);
  else
    startConnectWatchdog();
}

void SipCall::onInviteFailed(sip::InviteSession& session, int status, const QString& reason) {
  const CallEndReason why = inviteFailureReason(cancelRequested_, session.provisionalSeen(), status, reason);
  platform::detach(release(), QStringLiteral("call release"));
  CallInfoChange c;
  c.sipCode = status;
  if (session.rejectText()) c.rejectReason = *session.rejectText();
  info_ = info_.copyWith(c);
  setState(CallState::ended, why);
}

void SipCall::onSessionEnded(bool remote, const QString& reason) {
  // Read before the release: closing the media ends a running answer, which clears the flag.
  // The answer runs until the caller acknowledged it: a hang-up after that is the caller's own,
  // media or not (a call whose media never comes ends by the connect watchdog).
  const bool answering = answering_ && !info_.connectedAt;
  const CallEndReason why = sessionEndReason(reason, remote, direction_, answering);
  platform::detach(release(), QStringLiteral("call release"));
  setState(CallState::ended, why);
}

// --- incoming

QCoro::Task<void> SipCall::answer(bool video) {
  if (info_.state != CallState::incoming || answering_)
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not ringing"));
  auto self = shared_from_this();
  if (refuseUnusableOffer()) co_return;
  answering_ = true;
  // Ringing again tells the proxies on the way that the call is being taken: their wait for an
  // answer starts over, so opening the media does not run into it.
  if (dialog_->state() == SessionState::early) dialog_->sendRinging();
  if (!media_) {
    QCoro::Task<std::shared_ptr<WebRtcMediaSession>> creating = platform::valueOr(
        [&] { return engine_.mediaFactory().create(engine_.iceServers()); }, std::shared_ptr<WebRtcMediaSession>(),
        "call.engine", "no media session for the answer; the call is not answered");
    std::shared_ptr<WebRtcMediaSession> opened = co_await std::move(creating);
    if (!opened) {
      answering_ = false;
      if (dialog_->state() == SessionState::early) dialog_->reject(480, QStringLiteral("Temporarily Unavailable"));
      co_await release();
      setState(CallState::ended, CallEndReason::microphoneUnavailable);
      throw SipEngineException(SipEngineErrorKind::microphoneUnavailable);
    }
    if (closed_ || dialog_->state() == SessionState::terminated) {
      opened->close();  // the caller cancelled while the microphone opened
      answering_ = false;
      co_return;
    }
    media_ = std::move(opened);
    attachMedia();
  }
  if (video && info_.remoteVideo) {
    auto camera = enableCameraEarly();
    co_await std::move(camera);
  }
  setState(CallState::connecting);
  const QString offer = dialog_->remoteOffer();
  QCoro::Task<std::optional<QString>> making = platform::valueOrNothing(
      [&]() -> QCoro::Task<QString> {
        if (offer.trimmed().isEmpty()) {
          QCoro::Task<QString> made = media_->createOffer();
          co_return co_await std::move(made);  // the answer comes in the ACK
        }
        QCoro::Task<QString> made = media_->answerOffer(offer);
        const QString answered = co_await std::move(made);
        remoteSdp_ = offer;
        applyRemoteSdpFlags(offer);
        co_return answered;
      },
      "call.engine", "the video offer was not made; the change fails");
  const std::optional<QString> answerSdp = co_await std::move(making);
  if (closed_ || dialog_->state() == SessionState::terminated) {
    answering_ = false;
    co_return;  // the dialog's end callback has ended the call (and our media with it)
  }
  if (!answerSdp) {
    answering_ = false;
    if (dialog_->state() == SessionState::early) dialog_->reject(488, QStringLiteral("Not Acceptable Here"));
    co_await release();
    setState(CallState::ended, CallEndReason::failed);
    co_return;
  }
  startConnectWatchdog();
  auto accepted = dialog_->accept(*answerSdp);
  co_await std::move(accepted);
  answering_ = false;
  resumeDeferredIceRestart();
}

void SipCall::onAckSdp(const QString& sdp) {
  remoteSdp_ = sdp;
  platform::detach(applyAckSdp(sdp), QStringLiteral("ack answer"));
}

QCoro::Task<void> SipCall::applyAckSdp(QString sdp) {
  auto self = shared_from_this();
  QCoro::Task<bool> applying = stepRan(
      [&] {
        if (!media_) throw SipEngineException(SipEngineErrorKind::invalidState);
        return media_->applyAnswer(sdp);
      },
      "the answer in the ACK was not applied; the call fails");
  const bool applied = co_await std::move(applying);
  if (!applied && !closed_) co_await end(CallEndReason::failed);
}

void SipCall::onInfo(const QString& contentType, const QString& body) {
  const QString type = normalizedContentType(contentType);
  if (type == QLatin1String(kMediaControlType)) {
    if (body.contains(QStringLiteral("\"ice-restart\""))) onRemoteIceRestartRequest();
  } else if (type == QLatin1String(kMediaControlXmlType)) {
    if (!body.contains(QStringLiteral("picture_fast_update")) || !media_) return;
    // At most one forced key frame a second, however often the far end asks.
    const platform::Millis now = engine_.clock().monotonic();
    if (lastKeyFrame_ && now - *lastKeyFrame_ < platform::Millis(1000)) return;
    lastKeyFrame_ = now;
    media_->refreshVideoSender();
  } else if (type == QLatin1String(kMediaStateType)) {
    const auto state = parseMediaState(body);
    if (!state || (info_.remoteMuted == state->muted && info_.remoteVideoOff == state->videoOff)) return;
    info_ = info_.copyWith(changeOf([&](CallInfoChange& c) {
      c.remoteMuted = state->muted;
      c.remoteVideoOff = state->videoOff;
    }));
    if (!closed_) publish();
  } else if (type == QLatin1String(kRoomType)) {
    std::optional<ConferenceRoom> room = parseRoomEvent(body);
    if (!room || (info_.room && info_.room->seq >= room->seq)) return;
    const bool joined = !info_.room || info_.room->roomId != room->roomId;
    info_ = info_.copyWith(changeOf([&](CallInfoChange& c) { c.room = std::move(room); }));
    if (closed_) return;
    publish();
    // A room just joined learns our media state at once.
    if (joined) mediaStateSender().flushNow();
  }
}

QCoro::Task<std::optional<QString>> SipCall::answerReoffer(const QString& offerRef) {
  const QString offer = offerRef;
  auto self = shared_from_this();
  if (closed_ || !media_) co_return std::nullopt;
  const bool held = info_.remoteHeld, video = info_.remoteVideo, slides = info_.remoteScreenSharing;
  applyRemoteSdpFlags(offer);
  QCoro::Task<std::optional<QString>> answering =
      platform::valueOrNothing([&] { return media_->answerOffer(offer); }, "call.engine",
                               "no answer to the offer; the call keeps its media as it was");
  const std::optional<QString> answer = co_await std::move(answering);
  if (!answer) {
    if (!closed_) {
      CallInfoChange c;
      c.remoteHeld = held;
      c.remoteVideo = video;
      c.remoteScreenSharing = slides;
      change(c);
    }
    co_return std::nullopt;
  }
  remoteSdp_ = offer;
  applyRemoteSdpFlags(offer);
  const std::optional<QString> result = answer;
  co_return result;
}

bool SipCall::onRefer(const sip::ReferTarget& target, const std::optional<QString>& referredBy) {
  if (closed_ || engineGone_) return false;
  return engine_.takeTransfer(shared_from_this(), target, referredBy);
}

QCoro::Task<std::optional<QString>> SipCall::offerForReinvite() {
  auto self = shared_from_this();
  if (closed_ || !media_) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> making = platform::valueOrNothing([&] { return media_->createOffer(info_.held); },
                                                                        "call.engine", "no offer could be made");
  const std::optional<QString> offer = co_await std::move(making);
  co_return offer;
}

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
      if (!qualityTimer_.isActive())
        qualityTimer_ = engine_.timers().periodic(
            kQualityInterval, [this] { platform::detach(sampleQuality(), QStringLiteral("quality sample")); });
      if (!healthTimer_.isActive())
        healthTimer_ = engine_.timers().periodic(
            kHealthInterval, [this] { platform::detach(healthTick(), QStringLiteral("media health")); });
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
    change(changeOf([&](CallInfoChange& c) { c.mediaReconnecting = weak_; }));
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

QCoro::Task<void> SipCall::sampleQuality() {
  if (closed_ || sampling_ || info_.state != CallState::active || !media_) co_return;
  auto self = shared_from_this();
  sampling_ = true;
  QCoro::Task<std::optional<MediaStats>> reading = platform::valueOrNothing(
      [&] { return media_->stats(); }, "call.engine", "call statistics not read; the sample is skipped");
  const std::optional<MediaStats> read = co_await std::move(reading);
  sampling_ = false;
  if (closed_ || !read) co_return;
  const MediaStats& st = *read;
  // Counters start again with a new peer connection: a drop counts as no growth.
  const auto grow = [](qint64 now, qint64& prev) {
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
  const double inbound = received + lost >= 20 ? double(lost) / double(received + lost) : 0;
  const double outbound = sent + remoteLost >= 20 ? double(remoteLost) / double(sent + remoteLost) : 0;
  const double mos = sip::estimateMos(st.jitter, st.roundTripTime, std::max(inbound, outbound));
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
  if (verdict.baseline || closed_) return;
  const platform::Millis now = engine_.clock().monotonic();
  if (verdict.stalled) {
    healthySince_.reset();
  } else {
    if (!healthySince_) healthySince_ = now;
    if (now - *healthySince_ >= kHealthyReset) stallRestarts_ = 0;
  }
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
  const bool expected = info_.remoteVideo && info_.state == CallState::active && !info_.remoteHeld && !info_.held &&
                        !renegotiating_ && !info_.room;
  const VideoStallDetector::Verdict v =
      videoStall_.update(engine_.clock().monotonic().count(), stats.framesDecoded, expected);
  if (v.stalled != info_.remoteVideoStalled)
    change(changeOf([&](CallInfoChange& c) { c.remoteVideoStalled = v.stalled; }));
  if (v.requestKeyFrame) platform::detach(requestKeyFrame(), QStringLiteral("key frame request"));
}

void SipCall::stallRestart() {
  if (closed_ || dialog_->state() != SessionState::confirmed || stallRestarts_ >= kMaxStallRestarts) return;
  ++stallRestarts_;
  healthMonitor_.reset();
  restartIce(true);
}

void SipCall::onRemoteIceRestartRequest() {
  if (closed_ || info_.state != CallState::active) return;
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
  QCoro::Task<bool> sending = stepRan(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<sip::SipMessage> sent =
            dialog_->sendInfo(QString::fromLatin1(kMediaControlXmlType), QString::fromLatin1(kKeyFrameRequestBody));
        co_await std::move(sent);
      },
      "key frame request not sent");
  co_await std::move(sending);
}

// --- hold, mute, keys

QCoro::Task<void> SipCall::setHold(bool hold) {
  // A confirmed call whose media still connects can be held too: refused, the hold asked for
  // in those first moments was lost (the connection leaves a held call held).
  if (dialog_->state() != SessionState::confirmed ||
      (info_.state != CallState::active && info_.state != CallState::held && info_.state != CallState::connecting))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not in a call"));
  if (!holdRunning_ && hold == info_.held) co_return;
  auto self = shared_from_this();
  holdTarget_ = hold;
  if (info_.holdPending != hold) change(changeOf([&](CallInfoChange& c) { c.holdPending = hold; }));
  if (!holdRunning_) {
    holdRunning_ = true;
    holdDone_ = platform::Promise<void>();
    const platform::Promise<void> done = *holdDone_;
    platform::detach(holdLoop(), QStringLiteral("hold"));
    co_await done;
    co_return;
  }
  const platform::Promise<void> done = *holdDone_;
  co_await done;
}

QCoro::Task<void> SipCall::holdLoop() {
  auto self = shared_from_this();
  std::exception_ptr failure;
  for (;;) {
    if (closed_) break;
    const auto target = holdTarget_;
    if (!target || *target == info_.held) break;
    auto idle = waitRenegotiationIdle();
    co_await std::move(idle);
    if (closed_ || dialog_->state() != SessionState::confirmed) break;
    auto renegotiation = renegotiate(*target, false);
    const bool ok = co_await std::move(renegotiation);
    if (ok) {
      info_ = info_.copyWith(changeOf([&](CallInfoChange& c) { c.held = *target; }));
      setState(*target ? CallState::held : CallState::active);
      continue;
    }
    if (closed_ || dialog_->state() != SessionState::confirmed) continue;
    if (holdTarget_ == target) {
      failure = std::make_exception_ptr(SipEngineException(SipEngineErrorKind::holdFailed));
      break;
    }
  }
  holdRunning_ = false;
  holdTarget_.reset();
  platform::Promise<void> done = holdDone_.value_or(platform::Promise<void>());
  holdDone_.reset();
  if (!closed_ && info_.holdPending) change(changeOf([&](CallInfoChange& c) { c.clearHoldPending = true; }));
  if (failure)
    done.reject(failure);
  else
    done.resolve();
}

QCoro::Task<void> SipCall::waitRenegotiationIdle() {
  auto self = shared_from_this();
  for (int i = 0; renegotiating_ && !closed_ && i < 200; ++i) {
    auto pause = engine_.timers().wait(50ms);
    co_await std::move(pause);
  }
}

void SipCall::requireActive() const {
  if (closed_ || dialog_->state() != SessionState::confirmed || info_.state != CallState::active)
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not in an active call"));
}

QCoro::Task<void> SipCall::serialMediaOp(QString key, std::function<QCoro::Task<void>()> run) {
  auto self = shared_from_this();
  if (mediaOp_ && mediaOpKey_ == key) {
    const platform::Promise<void> same = *mediaOp_;
    co_await same;
    co_return;
  }
  const std::optional<platform::Promise<void>> previous = mediaOp_;
  const platform::Promise<void> mine;
  const quint64 id = ++mediaOpId_;
  mediaOp_ = mine;
  mediaOpKey_ = key;
  if (previous) {
    QCoro::Task<bool> waiting = stepRan([before = *previous]() -> QCoro::Task<void> { co_await before; },
                                        "the previous media change failed; this one runs anyway");
    co_await std::move(waiting);
  }
  QCoro::Task<platform::Outcome<void>> changing = platform::outcomeOf(std::move(run));
  const platform::Outcome<void> changed = co_await std::move(changing);
  if (mediaOpId_ == id) {
    mediaOp_.reset();
    mediaOpKey_.clear();
  }
  platform::Promise<void> settle = mine;
  if (!changed) {
    settle.reject(changed.failure());
    std::rethrow_exception(changed.failure());
  }
  settle.resolve();
}

QCoro::Task<void> SipCall::setCamera(bool on) {
  requireActive();
  // While sharing, `video` reports the shared screen: asking for the camera then ends the share.
  if (!mediaOp_ && on == info_.video && !info_.screenSharing) co_return;
  auto self = shared_from_this();
  if (info_.videoPending != on) change(changeOf([&](CallInfoChange& c) { c.videoPending = on; }));
  const QString key = on ? QStringLiteral("camera:true") : QStringLiteral("camera:false");
  QCoro::Task<platform::Outcome<void>> running =
      platform::outcomeOf([&] { return serialMediaOp(key, [this, on] { return cameraChange(on); }); });
  const platform::Outcome<void> changed = co_await std::move(running);
  const bool ours = !mediaOp_ || mediaOpKey_ == key;
  if (ours && !closed_ && info_.videoPending) change(changeOf([&](CallInfoChange& c) { c.clearVideoPending = true; }));
  if (!changed) std::rethrow_exception(changed.failure());
}

QCoro::Task<void> SipCall::cameraChange(bool on) {
  requireActive();
  auto self = shared_from_this();
  if (info_.screenSharing) {
    // The camera takes the place of the shared screen.
    auto camera = media_->setVideo(on);
    co_await std::move(camera);
    auto unshare = shareChange(false, std::nullopt);
    co_await std::move(unshare);
    co_return;
  }
  if (on == info_.video) co_return;
  auto camera = media_->setVideo(on);
  co_await std::move(camera);
  auto idle = waitRenegotiationIdle();
  co_await std::move(idle);
  bool ok = false;
  if (!closed_) {
    auto renegotiation = renegotiate(info_.held, false);
    ok = co_await std::move(renegotiation);
  }
  if (closed_) throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("call ended"));
  if (!ok) {
    QCoro::Task<bool> undoing =
        stepRan([&] { return media_->setVideo(!on); }, "video could not be put back after a refused change");
    co_await std::move(undoing);
    throw SipEngineException(SipEngineErrorKind::videoFailed);
  }
  change(changeOf([&](CallInfoChange& c) {
    c.video = on;
    c.remoteVideo = sip::sendsVideo(remoteSdp_);
    c.remoteScreenSharing = sip::hasSlidesVideo(remoteSdp_);
  }));
}

QCoro::Task<void> SipCall::shareScreen(bool on, std::optional<QString> sourceId) {
  requireActive();
  if (!mediaOp_ && on == info_.screenSharing) co_return;
  auto self = shared_from_this();
  const QString key = on ? QStringLiteral("share:true") : QStringLiteral("share:false");
  auto running = serialMediaOp(key, [this, on, sourceId] { return shareChange(on, sourceId); });
  co_await std::move(running);
}

QCoro::Task<void> SipCall::shareChange(bool on, std::optional<QString> sourceId) {
  requireActive();
  if (on == info_.screenSharing) co_return;
  auto self = shared_from_this();
  auto sharing = media_->setScreenShare(on, sourceId);
  co_await std::move(sharing);
  auto idle = waitRenegotiationIdle();
  co_await std::move(idle);
  bool ok = false;
  if (!closed_) {
    auto renegotiation = renegotiate(info_.held, false);
    ok = co_await std::move(renegotiation);
  }
  if (!closed_ && ok) {
    change(changeOf([&](CallInfoChange& c) {
      c.screenSharing = on;
      c.video = media_->videoRoster().localStream.has_value();
      c.remoteVideo = sip::sendsVideo(remoteSdp_);
      c.remoteScreenSharing = sip::hasSlidesVideo(remoteSdp_);
    }));
    co_return;
  }
  if (!closed_) {
    QCoro::Task<bool> undoing = stepRan([&] { return media_->setScreenShare(!on, std::nullopt); },
                                        "screen share could not be put back after a refused change");
    co_await std::move(undoing);
  }
  throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("screen share not negotiated"));
}

void SipCall::setMuted(bool muted) {
  if (muted == info_.muted) return;
  if (media_) media_->setMuted(muted);
  change(changeOf([&](CallInfoChange& c) { c.muted = muted; }));
}

QCoro::Task<void> SipCall::sendDtmf(QString digits, std::optional<int> durationMs) {
  const bool early = info_.earlyMedia && (info_.state == CallState::ringing || info_.state == CallState::calling);
  if (!media_ || (info_.state != CallState::active && info_.state != CallState::held && !early))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("no audio to send keys on"));
  auto self = shared_from_this();
  auto sending = media_->sendDtmf(digits.toUpper(), durationMs);
  co_await std::move(sending);
}

// --- ending

QCoro::Task<void> SipCall::hangUp() {
  if (info_.state == CallState::ended) co_return;
  auto self = shared_from_this();
  if (direction_ == CallDirection::incoming && info_.state == CallState::incoming) {
    auto rejecting = reject(false);
    co_await std::move(rejecting);
    co_return;
  }
  if (direction_ == CallDirection::outgoing &&
      (dialog_->state() == SessionState::calling || dialog_->state() == SessionState::early)) {
    cancelRequested_ = true;
    setState(CallState::ended, CallEndReason::cancelled);
    dialog_->requestCancel();
    co_await release();
    co_return;
  }
  co_await end(CallEndReason::localHangup);
}

QCoro::Task<void> SipCall::end(CallEndReason reason) {
  auto self = shared_from_this();
  const bool confirmed = dialog_->state() == SessionState::confirmed;
  co_await release();
  setState(CallState::ended, reason);
  QCoro::Task<platform::Outcome<void>> ending =
      platform::outcomeOf([&] { return confirmed ? dialog_->bye() : dialog_->hangUp(); });
  const platform::Outcome<void> ended = co_await std::move(ending);
  if (!ended) qWarning("call: ending the dialog failed: %s", qPrintable(platform::describeError(ended.failure())));
}

QCoro::Task<void> SipCall::reject(bool decline) {
  if (info_.state != CallState::incoming)
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not ringing"));
  auto self = shared_from_this();
  if (dialog_->state() == SessionState::early) {
    if (decline)
      dialog_->reject(603, QStringLiteral("Decline"));
    else
      dialog_->reject(486, QStringLiteral("Busy Here"));
  }
  co_await release();
  setState(CallState::ended, CallEndReason::rejected);
}

bool SipCall::refuseUnusableOffer() {
  const QString offer = dialog_->remoteOffer();
  if (offer.trimmed().isEmpty() || sip::offersUsableAudio(offer)) return false;
  // RFC 3264 6: an offer we could only answer with a codec we do not have is refused.
  const QString agent = engine_.agent() ? engine_.agent()->config().domain : QString();
  dialog_->reject(
      488, QStringLiteral("Not Acceptable Here"),
      {{QStringLiteral("Warning"),
        QStringLiteral("305 %1 \"Incompatible media format\"").arg(agent.isEmpty() ? QStringLiteral("-") : agent)}});
  platform::detach(release(), QStringLiteral("call release"));
  info_ = info_.copyWith(changeOf([&](CallInfoChange& c) {
    c.sipCode = 488;
    c.rejectReason = QStringLiteral("incompatible_media");
  }));
  setState(CallState::ended, CallEndReason::failed);
  return true;
}

QCoro::Task<void> SipCall::release() {
  if (closed_) co_return;
  closed_ = true;
  if (mediaStateSender_) mediaStateSender_->close();
  if (recovering_) finishRecovery(false);
  iceRestartTimer_.cancel();
  connectWatchdog_.cancel();
  qualityTimer_.cancel();
  healthTimer_.cancel();
  QObject::disconnect(stateSubscription_);
  QObject::disconnect(changeSubscription_);
  if (media_) media_->close();
  engine_.removeCall(this);
  co_return;
}

void SipCall::detachFromEngine() {
  engineGone_ = true;
  closed_ = true;
  if (mediaStateSender_) mediaStateSender_->close();
  iceRestartTimer_.cancel();
  connectWatchdog_.cancel();
  qualityTimer_.cancel();
  healthTimer_.cancel();
  QObject::disconnect(stateSubscription_);
  QObject::disconnect(changeSubscription_);
  if (media_) media_->close();
}

}  // namespace tarn::call
