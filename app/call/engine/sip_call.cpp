// The SIP call itself: its creation and snapshot, and its ending.
#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"
#include "app/platform/async/handled_failure.h"

#include "app/call/engine/webrtc_sip_engine.h"
#include "app/call/media/call_errors.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/sip/quality/call_quality.h"
#include "app/sip/sdp/sdp_rewrite.h"
#include "app/sip/ua/sip_user_agent.h"

namespace tarn::call {

using sip::SessionState;
using namespace std::chrono_literals;
using namespace detail;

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
  // The media session is shared and may outlive the call. The QObject base would cut the
  // connections only after the members, recovery_ among them, are destroyed, so they are cut here
  // first.
  QObject::disconnect(stateSubscription_);
  QObject::disconnect(changeSubscription_);
}

void SipCall::attachMedia() {
  stateSubscription_ = connect(media_.get(), &WebRtcMediaSession::connectionStateChanged, this,
                               [this](MediaConnectionState s) { recovery_.onMediaConnectionState(s); });
  changeSubscription_ = connect(media_.get(), &WebRtcMediaSession::changed, this, [this] {
    if (closed_) return;
    info_ = info_.copyWith(changeOf([&](CallInfoChange& c) { c.noMicrophone = media_->audio().microphoneMissing(); }));
    publish();
  });
  media_->audio().setMuted(info_.muted);
  info_ = info_.copyWith(changeOf([&](CallInfoChange& c) { c.noMicrophone = media_->audio().microphoneMissing(); }));
}

bool SipCall::isSettingUp() const {
  if (closed_) return false;
  if (direction_ == CallDirection::outgoing) return dialog_->state() != SessionState::confirmed;
  return answering_;
}

void SipCall::requireActive() const {
  if (closed_ || dialog_->state() != SessionState::confirmed || info_.state != CallState::active)
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not in an active call"));
}

// --- snapshot

void SipCall::setState(CallState state, std::optional<CallEndReason> reason) {
  // Has to come first: once the engine is gone, even its clock must not be read. A change that
  // changeState() turns down is neither published nor announced.
  if (engineGone_) return;
  const auto next = changeState(info_, state, engine_.clock().now(), reason);
  if (!next) return;
  info_ = *next;
  publish();
  announcer_.onCallState(state);
}

void SipCall::change(const CallInfoChange& c) {
  info_ = info_.copyWith(c);
  publish();
}

void SipCall::publish() {
  if (engineGone_) return;
  // A closed call still publishes, which is how the ended state set after release() reaches the
  // engine; only the announcer is left out. The second field means camera off, hence the negation.
  if (!closed_) announcer_.update(MediaState{info_.muted, !info_.video});
  engine_.publishCall(info_);
}

void SipCall::applyRemoteSdpFlags(const QString& sdp) {
  const bool held = sip::isHeldByRemote(sdp);
  const bool video = sip::sendsVideo(sdp);
  const bool slides = sip::hasSlidesVideo(sdp);
  // A new description that leaves all three flags as they were publishes no snapshot.
  if (held == info_.remoteHeld && video == info_.remoteVideo && slides == info_.remoteScreenSharing) return;
  CallInfoChange c;
  c.remoteHeld = held;
  c.remoteVideo = video;
  c.remoteScreenSharing = slides;
  change(c);
}

// --- ending

QCoro::Task<void> SipCall::hangUp() {
  if (info_.state == CallState::ended) co_return;
  auto self = shared_from_this();
  // The ending depends on how far the call has come: a ringing incoming call is rejected, an
  // outgoing one still calling or early is cancelled, and the others go through end().
  if (direction_ == CallDirection::incoming && info_.state == CallState::incoming) {
    auto rejecting = reject(false);
    co_await std::move(rejecting);
    co_return;
  }
  if (direction_ == CallDirection::outgoing &&
      (dialog_->state() == SessionState::calling || dialog_->state() == SessionState::early)) {
    cancelRequested_ = true;
    setState(CallState::ended, CallEndReason::cancelled);
    dialog_->outgoingInvite().requestCancel();
    co_await release();
    co_return;
  }
  co_await end(CallEndReason::localHangup);
}

QCoro::Task<void> SipCall::end(CallEndReason reason) {
  // release() takes the call out of the engine's table, which may hold the last other reference;
  // self keeps the call alive until this coroutine is done.
  auto self = shared_from_this();
  // Read before the teardown, as it later decides between bye() and hangUp(). The media is closed
  // and the ended state published before the dialog is awaited, so a slow or failing goodbye
  // delays neither.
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
  // In another dialog state no response is sent and the call just ends on our side. On 603 a
  // forking proxy stops ringing the user's other devices, while after 486 it may go on.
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
  // An INVITE without an offer is not refused, since there is no codec list to judge yet.
  if (offer.trimmed().isEmpty() || sip::offersUsableAudio(offer)) return false;
  // RFC 3264 6: an offer we could only answer with a codec we do not have is refused.
  const QString agent = engine_.agent() ? engine_.agent()->config().domain : QString();
  dialog_->reject(
      488, QStringLiteral("Not Acceptable Here"),
      {{QStringLiteral("Warning"),
        QStringLiteral("305 %1 \"Incompatible media format\"").arg(agent.isEmpty() ? QStringLiteral("-") : agent)}});
  platform::detach(release(), QStringLiteral("call release"));
  // Written straight to info_ and not through change(), so that the code and the reason go out in
  // one snapshot with the ended state.
  info_ = info_.copyWith(changeOf([&](CallInfoChange& c) {
    c.sipCode = 488;
    c.rejectReason = QStringLiteral("incompatible_media");
  }));
  setState(CallState::ended, CallEndReason::failed);
  return true;
}

QCoro::Task<void> SipCall::release() {
  if (closed_) co_return;
  // Set first, so a second release() does nothing. The media signals are cut before
  // media_->close(), so closing cannot set off a recovery, and removeCall() stands last because it
  // may drop the reference that holds the call.
  closed_ = true;
  announcer_.close();
  recovery_.close();
  health_.stop();
  QObject::disconnect(stateSubscription_);
  QObject::disconnect(changeSubscription_);
  if (media_) media_->close();
  engine_.removeCall(this);
  co_return;
}

void SipCall::detachFromEngine() {
  // From here on setState() and publish() return before they use engine_, so a coroutine that
  // resumes later does not reach it through them. Unlike release(), this leaves out removeCall(),
  // and no ended snapshot is published.
  engineGone_ = true;
  closed_ = true;
  announcer_.close();
  recovery_.detach();
  health_.stop();
  QObject::disconnect(stateSubscription_);
  QObject::disconnect(changeSubscription_);
  if (media_) media_->close();
}

}  // namespace tarn::call
