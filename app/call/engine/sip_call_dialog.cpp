// The SIP call over its dialog: the outgoing INVITE, answering, the ACK's SDP, INFO, re-offers and REFER.
#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"

#include "app/call/engine/webrtc_sip_engine.h"
#include "app/call/media/call_errors.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

namespace tarn::call {

using sip::SessionState;
using namespace std::chrono_literals;
using namespace detail;

// --- outgoing

QCoro::Task<void> SipCall::startOutgoing() {
  auto self = shared_from_this();
  QCoro::Task<std::optional<QString>> making = platform::valueOrNothing(
      [&] { return media_->createOffer(); }, "call.engine", "the offer was not made; the call fails");
  const std::optional<QString> offer = co_await std::move(making);
  // A cancel during the offer's making is settled here, because no INVITE has gone out yet whose
  // failure could end the call.
  if (!offer || cancelRequested_) {
    co_await release();
    setState(CallState::ended, cancelRequested_ ? CallEndReason::cancelled : CallEndReason::failed);
    co_return;
  }
  QCoro::Task<bool> inviting =
      stepRan([&] { return dialog_->outgoingInvite().send(*offer); }, "the invitation was not sent; the call fails");
  // On success nothing more happens here: onProvisional, onAnswered or onInviteFailed moves the
  // call on.
  if (!co_await std::move(inviting)) {
    co_await release();
    setState(CallState::ended, CallEndReason::failed);
  }
}

void SipCall::onProvisional(int status, const std::optional<QString>& body) {
  // A 100 leaves the call in calling; 180 and 183 both move it to ringing. A later provisional
  // does not set the state again.
  if (status >= 180 && info_.state == CallState::calling) setState(CallState::ringing);
  if (!body || earlyMediaApplied_ || closed_) return;
  // Set before the detached work starts, so a second provisional with SDP is ignored while the
  // first is still being applied.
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
  // The call may have closed while the answer was applied; its end is then already settled and
  // must not be overwritten with a new state.
  if (closed_) co_return;
  if (failed) {
    co_await end(CallEndReason::failed);
    co_return;
  }
  // The flags follow the answer only after the media has accepted it.
  applyRemoteSdpFlags(answer);
  // Media that is already up, for instance from early media, has no first connection left to wait
  // for, so the state is set now. Otherwise the watchdog limits the wait.
  if (recovery_.mediaConnectedOnce())
    setState(info_.held ? CallState::held : CallState::active);
  else
    recovery_.startConnectWatchdog();
}

void SipCall::onInviteFailed(sip::InviteSession& session, int status, const QString& reason) {
  const sip::OutgoingInvite& invite = session.outgoingInvite();
  // The reason is worked out before the release starts, while the session's details and the cancel
  // flag are still as the failure left them.
  const CallEndReason why = inviteFailureReason(cancelRequested_, invite.provisionalSeen(), status, reason);
  platform::detach(release(), QStringLiteral("call release"));
  CallInfoChange c;
  c.sipCode = status;
  if (invite.rejectText()) c.rejectReason = *invite.rejectText();
  // Stored before setState, so the ended state already carries the status code and any reject
  // text.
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
  // The state stays incoming while the microphone opens, so answering_ is what turns away a second
  // answer in that time.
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
    // Without a media session the caller gets a 480 if the dialog is still early, the call ends,
    // and the exception tells whoever asked for the answer why.
    if (!opened) {
      answering_ = false;
      if (dialog_->state() == SessionState::early) dialog_->reject(480, QStringLiteral("Temporarily Unavailable"));
      co_await release();
      setState(CallState::ended, CallEndReason::microphoneUnavailable);
      throw SipEngineException(SipEngineErrorKind::microphoneUnavailable);
    }
    // The new session is not in media_ yet, so the release that ended the call could not reach it.
    // It has to be closed here or the microphone would stay open.
    if (closed_ || dialog_->state() == SessionState::terminated) {
      opened->close();  // the caller cancelled while the microphone opened
      answering_ = false;
      co_return;
    }
    media_ = std::move(opened);
    attachMedia();
  }
  // The camera is opened only for a video answer to a caller with video, and before the SDP is
  // made, so the media is described with that step already finished.
  if (video && info_.remoteVideo) {
    auto camera = video_.enableCameraEarly();
    co_await std::move(camera);
  }
  setState(CallState::connecting);
  const QString offer = dialog_->remoteOffer();
  QCoro::Task<std::optional<QString>> making = platform::valueOrNothing(
      [&]() -> QCoro::Task<QString> {
        // An INVITE without SDP reverses the roles: our 200 carries the offer, and onAckSdp later
        // applies the caller's answer and stores it as the remote SDP.
        if (offer.trimmed().isEmpty()) {
          QCoro::Task<QString> made = media_->createOffer();
          co_return co_await std::move(made);  // the answer comes in the ACK
        }
        QCoro::Task<QString> made = media_->answerOffer(offer);
        const QString answered = co_await std::move(made);
        // Recorded only after the media has answered, so an offer it could not take leaves no
        // trace in the remote SDP or the flags.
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
  // The media could not produce SDP. The 488 goes out only while the dialog is early, since a
  // final response is no longer possible after that.
  if (!answerSdp) {
    answering_ = false;
    if (dialog_->state() == SessionState::early) dialog_->reject(488, QStringLiteral("Not Acceptable Here"));
    co_await release();
    setState(CallState::ended, CallEndReason::failed);
    co_return;
  }
  // Started before accept is awaited, so the time spent waiting for the caller's acknowledgement
  // counts towards the limit too.
  recovery_.startConnectWatchdog();
  auto accepted = dialog_->accept(*answerSdp);
  co_await std::move(accepted);
  // Cleared before the recovery resumes, so an ICE restart put off during the answer does not find
  // the answer still running.
  answering_ = false;
  recovery_.resumeDeferredIceRestart();
}

void SipCall::onAckSdp(const QString& sdp) {
  remoteSdp_ = sdp;
  platform::detach(applyAckSdp(sdp), QStringLiteral("ack answer"));
}

QCoro::Task<void> SipCall::applyAckSdp(QString sdp) {
  auto self = shared_from_this();
  QCoro::Task<bool> applying = stepRan(
      [&] {
        // The media may have been released before this runs. The throw is turned into a false
        // result, so this case ends the call the same way as an answer that could not be applied.
        if (!media_) throw SipEngineException(SipEngineErrorKind::invalidState);
        return media_->applyAnswer(sdp);
      },
      "the answer in the ACK was not applied; the call fails");
  const bool applied = co_await std::move(applying);
  // A call that closed during the wait already has its end reason, so it is not ended again.
  if (!applied && !closed_) co_await end(CallEndReason::failed);
}

void SipCall::onInfo(const QString& contentType, const QString& body) {
  const QString type = normalizedContentType(contentType);
  if (type == QLatin1String(kMediaControlType)) {
    if (body.contains(QStringLiteral("\"ice-restart\""))) health_.onRemoteIceRestartRequest();
  } else if (type == QLatin1String(kMediaControlXmlType)) {
    if (!body.contains(QStringLiteral("picture_fast_update")) || !media_) return;
    // At most one forced key frame a second, however often the far end asks.
    const platform::Millis now = engine_.clock().monotonic();
    // Requests at 0, 400 and 1000 ms refresh at 0 and 1000. The dropped one does not move
    // lastKeyFrame_, so steady asking cannot put off the next key frame.
    if (lastKeyFrame_ && now - *lastKeyFrame_ < platform::Millis(1000)) return;
    lastKeyFrame_ = now;
    media_->video().refreshSender();
  } else if (type == QLatin1String(kMediaStateType)) {
    const auto state = parseMediaState(body);
    // An unreadable body or a repeat of the known state changes nothing and publishes nothing.
    if (!state || (info_.remoteMuted == state->muted && info_.remoteVideoOff == state->videoOff)) return;
    info_ = info_.copyWith(changeOf([&](CallInfoChange& c) {
      c.remoteMuted = state->muted;
      c.remoteVideoOff = state->videoOff;
    }));
    if (!closed_) publish();
  } else if (type == QLatin1String(kRoomType)) {
    std::optional<ConferenceRoom> room = parseRoomEvent(body);
    // Room events must carry a growing seq: with 7 stored, a late 6 or a repeated 7 is dropped and
    // 8 is taken.
    if (!room || (info_.room && info_.room->seq >= room->seq)) return;
    // Compared before info_ takes the new room; afterwards the two IDs would be equal and no join
    // would be seen.
    const bool joined = !info_.room || info_.room->roomId != room->roomId;
    info_ = info_.copyWith(changeOf([&](CallInfoChange& c) { c.room = std::move(room); }));
    if (closed_) return;
    publish();
    // A room just joined learns our media state at once.
    if (joined) announcer_.flushNow();
  }
}

QCoro::Task<std::optional<QString>> SipCall::answerReoffer(const QString& offerRef) {
  // Copied before the first wait, because the caller's string may be gone by the time this
  // coroutine resumes.
  const QString offer = offerRef;
  auto self = shared_from_this();
  if (closed_ || !media_) co_return std::nullopt;
  // The offer's flags are applied before the media has answered, so the old ones are kept to be
  // put back if no answer can be made.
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
  // Only an answered offer becomes the remote SDP. Its flags are applied once more, so they hold
  // even if something changed them during the wait.
  remoteSdp_ = offer;
  applyRemoteSdpFlags(offer);
  const std::optional<QString> result = answer;
  co_return result;
}

bool SipCall::onRefer(const sip::ReferTarget& target, const std::optional<QString>& referredBy) {
  // Checked before engine_ is used: it is a reference and must not be touched once the engine is
  // gone.
  if (closed_ || engineGone_) return false;
  return engine_.transfers().takeTransfer(shared_from_this(), target, referredBy);
}

QCoro::Task<std::optional<QString>> SipCall::offerForReinvite() {
  auto self = shared_from_this();
  if (closed_ || !media_) co_return std::nullopt;
  // The current hold goes into the offer, so a re-INVITE made for another reason does not resume a
  // held call.
  QCoro::Task<std::optional<QString>> making = platform::valueOrNothing([&] { return media_->createOffer(info_.held); },
                                                                        "call.engine", "no offer could be made");
  const std::optional<QString> offer = co_await std::move(making);
  co_return offer;
}

}  // namespace tarn::call
