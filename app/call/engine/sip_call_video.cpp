/*
 * Changes what a call sends as video in three steps: switch the local media, offer it to the peer,
 * and write the result to the call's info only once the offer was accepted. setCamera and
 * shareScreen do not do this work themselves but pass it to serialMediaOp, which runs one change
 * after the other. A refused offer switches the media back and throws, so info and media stay in
 * step. A call can end during an await, so the coroutines hold a shared_ptr to it and look at
 * closed_ again after the offer.
 */
#include "app/call/engine/sip_call_video.h"

#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"
#include "app/call/media/call_errors.h"
#include "app/platform/async/outcome.h"
#include "app/sip/sdp/sdp_rewrite.h"

namespace tarn::call {

using namespace detail;

// Makes no offer of its own and assigns info_ without call_.change; WebRtcSipEngine::startCall
// publishes the call after awaiting this. Without media it does nothing.
QCoro::Task<void> SipCallVideo::enableCameraEarly() {
  auto self = call_.shared_from_this();
  if (!call_.media_) co_return;
  QCoro::Task<bool> turning =
      stepRan([&] { return call_.media_->video().setCamera(true); }, "the call goes on without video");
  if (co_await std::move(turning))
    call_.info_ = call_.info_.copyWith(changeOf([&](CallInfoChange& c) { c.video = true; }));
}

// Only the newest change is compared by key. While camera:true runs, another camera:true awaits
// its promise and shares its result, error included. A camera:false becomes the newest and waits
// for it, and a camera:true after that queues third instead of joining the first.
QCoro::Task<void> SipCallVideo::serialMediaOp(QString key, std::function<QCoro::Task<void>()> run) {
  auto self = call_.shared_from_this();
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
  // Waits for the direct predecessor only, which itself waited for the one before it. stepRan
  // turns a failure there into a result, so one refused change does not take the queued ones with
  // it.
  if (previous) {
    QCoro::Task<bool> waiting = stepRan([before = *previous]() -> QCoro::Task<void> { co_await before; },
                                        "the previous media change failed; this one runs anyway");
    co_await std::move(waiting);
  }
  QCoro::Task<platform::Outcome<void>> changing = platform::outcomeOf(std::move(run));
  const platform::Outcome<void> changed = co_await std::move(changing);
  // Only the newest change may empty the slot. If change 2 queued while change 1 ran, mediaOpId_
  // is 2 when change 1 ends, and mediaOp_ must stay for whoever comes to wait on change 2.
  if (mediaOpId_ == id) {
    mediaOp_.reset();
    mediaOpKey_.clear();
  }
  // Copies of a promise share one state, so settling this copy wakes those that wait through
  // mediaOp_. It is settled before the rethrow, or joined callers would wait forever on a failed
  // change.
  platform::Promise<void> settle = mine;
  if (!changed) {
    settle.reject(changed.failure());
    std::rethrow_exception(changed.failure());
  }
  settle.resolve();
}

QCoro::Task<void> SipCallVideo::setCamera(bool on) {
  call_.requireActive();
  // While sharing, `video` reports the shared screen: asking for the camera then ends the share.
  if (!mediaOp_ && on == call_.info_.video && !call_.info_.screenSharing) co_return;
  auto self = call_.shared_from_this();
  // The wish is shown as pending before the change is queued, so it is visible while an earlier
  // change still runs.
  if (call_.info_.videoPending != on) call_.change(changeOf([&](CallInfoChange& c) { c.videoPending = on; }));
  const QString key = on ? QStringLiteral("camera:true") : QStringLiteral("camera:false");
  QCoro::Task<platform::Outcome<void>> running =
      platform::outcomeOf([&] { return serialMediaOp(key, [this, on] { return cameraChange(on); }); });
  const platform::Outcome<void> changed = co_await std::move(running);
  // The pending mark belongs to the newest request. If camera:true ends while camera:false waits,
  // the keys differ and the mark set by the second request stays until that one is through.
  const bool ours = !mediaOp_ || mediaOpKey_ == key;
  if (ours && !call_.closed_ && call_.info_.videoPending)
    call_.change(changeOf([&](CallInfoChange& c) { c.clearVideoPending = true; }));
  if (!changed) std::rethrow_exception(changed.failure());
}

QCoro::Task<void> SipCallVideo::cameraChange(bool on) {
  // Asked again although setCamera did so: the change may have waited in the queue while the call
  // moved on.
  call_.requireActive();
  auto self = call_.shared_from_this();
  if (call_.info_.screenSharing) {
    // The camera takes the place of the shared screen.
    auto camera = call_.media_->video().setCamera(on);
    co_await std::move(camera);
    // Calls shareChange directly, since we already run inside serialMediaOp: shareScreen would
    // queue behind this very change and never get its turn. Its offer also carries the camera
    // switched above, so one re-INVITE covers both.
    auto unshare = shareChange(false, std::nullopt);
    co_await std::move(unshare);
    co_return;
  }
  if (on == call_.info_.video) co_return;
  // The media change comes before the offer because the offer describes the local media as they
  // stand at that moment.
  auto camera = call_.media_->video().setCamera(on);
  co_await std::move(camera);
  auto offer = offerChange();
  const bool ok = co_await std::move(offer);
  // offerChange returns false both for a refusal and for an ended call. The ended call is sorted
  // out first, as there is nothing left to put back.
  if (call_.closed_) throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("call ended"));
  if (!ok) {
    QCoro::Task<bool> undoing = stepRan([&] { return call_.media_->video().setCamera(!on); },
                                        "video could not be put back after a refused change");
    co_await std::move(undoing);
    throw SipEngineException(SipEngineErrorKind::videoFailed);
  }
  call_.change(changeOf([&](CallInfoChange& c) {
    c.video = on;
    noteRemoteVideo(c);
  }));
}

// The call is checked between the two awaits because it may end while the earlier renegotiation
// finishes. The held flag is read after the wait, so the offer goes out with the hold state of
// that moment.
QCoro::Task<bool> SipCallVideo::offerChange() {
  auto idle = call_.renegotiation_.waitIdle();
  co_await std::move(idle);
  if (call_.closed_) co_return false;
  auto renegotiation = call_.renegotiation_.run(call_.info_.held, false);
  co_return co_await std::move(renegotiation);
}

// Reads the far end's side from its latest description, so it is of use only after the answer to
// an offer has been taken in.
void SipCallVideo::noteRemoteVideo(CallInfoChange& c) const {
  c.remoteVideo = sip::sendsVideo(call_.remoteSdp_);
  c.remoteScreenSharing = sip::hasSlidesVideo(call_.remoteSdp_);
}

QCoro::Task<void> SipCallVideo::shareScreen(bool on, std::optional<QString> sourceId) {
  call_.requireActive();
  // The shortcut holds only while no change is under way; otherwise the flag may be about to flip,
  // and the request has to queue.
  if (!mediaOp_ && on == call_.info_.screenSharing) co_return;
  auto self = call_.shared_from_this();
  const QString key = on ? QStringLiteral("share:true") : QStringLiteral("share:false");
  auto running = serialMediaOp(key, [this, on, sourceId] { return shareChange(on, sourceId); });
  co_await std::move(running);
}

QCoro::Task<void> SipCallVideo::shareChange(bool on, std::optional<QString> sourceId) {
  call_.requireActive();
  if (on == call_.info_.screenSharing) co_return;
  auto self = call_.shared_from_this();
  auto sharing = call_.media_->video().setScreenShare(on, sourceId);
  co_await std::move(sharing);
  auto offer = offerChange();
  const bool ok = co_await std::move(offer);
  if (ok && !call_.closed_) {
    call_.change(changeOf([&](CallInfoChange& c) {
      c.screenSharing = on;
      // Taken from the local stream rather than from `on`: when a share ends because the camera
      // took its place, a local stream remains and video stays true.
      c.video = call_.media_->videoRoster().localStream.has_value();
      noteRemoteVideo(c);
    }));
    co_return;
  }
  // An ended call skips the undo but still throws below, so the caller never takes it for a
  // finished change.
  if (!call_.closed_) {
    QCoro::Task<bool> undoing = stepRan([&] { return call_.media_->video().setScreenShare(!on, std::nullopt); },
                                        "screen share could not be put back after a refused change");
    co_await std::move(undoing);
  }
  throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("screen share not negotiated"));
}

}  // namespace tarn::call
