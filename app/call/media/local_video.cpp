/*
 * Opens, swaps and stops the camera or screen stream of a call and keeps the session's video
 * transceiver in step with it. Turning something on follows one path: get a stream, check it,
 * attach its track, and only then store it and notify the session. Turning it off takes the stored
 * stream away first, then detaches or replaces the track, then stops it. The session's closed
 * flag, its current connection and its remote participants decide what each step may do.
 */
#include "app/call/media/local_video.h"

#include "app/call/media/media_session.h"
#include "app/call/media/media_session_steps.h"

#include <algorithm>

namespace tarn::call {

namespace pm = platform::media;
using namespace detail;

// The screen hides the camera here too: during a share the preview shows the screen and
// testPicture stays false. Without a video track localFrames is left as it was.
void LocalVideo::fillRoster(VideoRoster& r) const {
  r.localStream = screen_ ? screen_ : camera_;
  if (r.localStream && !r.localStream->videoTracks().isEmpty())
    r.localFrames = session_.engine_->preview(r.localStream->videoTracks().first());
  r.screenSharing = screen_.has_value();
  r.frontCamera = frontCamera_;
  r.testPicture = camera_.has_value() && !screen_ && testPicture_;
}

// Stopping the tracks releases the devices, which dropping the stream alone need not do. A second
// call finds both streams empty and does nothing.
void LocalVideo::close() {
  for (auto* s : {&camera_, &screen_}) {
    if (!*s) continue;
    for (const auto& t : (*s)->tracks) t->stop();
    s->reset();
  }
}

// Conference participants have video transceivers of their own, told apart by mid; taking one of
// those would put the camera on another member's line.
std::shared_ptr<pm::RtpTransceiver> LocalVideo::videoTransceiver() const {
  if (!session_.current_) return {};
  for (const auto& t : session_.current_->transceivers())
    if (t->kind() == pm::MediaKind::video && !session_.remote_.isParticipantMid(t->mid())) return t;
  return {};
}

void LocalVideo::detachVideo() {
  if (auto t = videoTransceiver()) {
    ranOrSkipped("detaching the camera", [&] {
      // Receive-only instead of inactive: the far end's video goes on after the own camera is off.
      t->replaceTrack({});
      t->setDirection(pm::Direction::recvonly);
    });
  }
}

bool LocalVideo::attachVideo(const pm::MediaStream& stream) {
  const auto track = stream.videoTracks().first();
  std::shared_ptr<pm::RtpTransceiver> t = videoTransceiver();
  const bool attached = ranOrSkipped("attaching the video", [&] {
    // Reusing the transceiver avoids a second video section in the SDP. With participants present
    // a new transceiver is forced, because addTrack in WebRTC may pick up an idle one of the same
    // kind, which could be a participant's.
    if (t && t->replaceTrack(track)) {
      t->setDirection(pm::Direction::sendrecv);
    } else if (!session_.remote_.hasParticipants()) {
      t = session_.current_->addTrack(track, stream.id);
    } else {
      t = session_.current_->addTransceiver(pm::MediaKind::video, pm::Direction::sendrecv, track, stream.id);
    }
  });
  if (!attached || !t) return false;
  // The same limit that buildPeerConnection sets, so a replaced connection sends under the same
  // cap; change both together.
  t->setMaxBitrate(5000000);
  return true;
}

QCoro::Task<void> LocalVideo::turnCameraOn() {
  const QString cameraId = co_await session_.factory_->preferredCameraId();
  if (session_.closed_) throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  pm::VideoConstraints c;
  c.deviceId = cameraId;
  // Without any camera the call still shows that video works: a moving test picture, which the
  // video views say is one.
  bool testPicture = session_.factory_->engineOptions().sources == pm::EngineOptions::Sources::test;
  // An empty id alone does not mean a test picture. With a webcam present and no stored choice,
  // deviceId stays empty and the engine chooses; only a machine listing no videoinput gets the
  // test camera.
  if (!testPicture && cameraId.isEmpty()) {
    const auto devices = pm::MediaEngine::enumerateDevices();
    testPicture = std::none_of(devices.begin(), devices.end(),
                               [](const pm::MediaDeviceInfo& d) { return d.kind == u"videoinput"; });
    if (testPicture) c.deviceId = QString::fromLatin1(pm::kTestPictureCamera);
  }
  const pm::MediaStream stream =
      deviceOr(SipEngineErrorKind::cameraUnavailable, [&] { return session_.engine_->getUserMedia(std::nullopt, c); });
  auto dispose = [&] {
    for (const auto& t : stream.tracks) t->stop();
  };
  if (stream.videoTracks().isEmpty()) {
    dispose();
    throw SipEngineException(SipEngineErrorKind::cameraUnavailable, QStringLiteral("no video track"));
  }
  // close() cannot stop a stream that is not stored yet, so it has to be stopped here or the
  // camera would stay in use.
  if (session_.closed_) {
    dispose();
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  }
  if (!attachVideo(stream)) {
    dispose();
    throw SipEngineException(SipEngineErrorKind::cameraUnavailable,
                             QStringLiteral("the camera track could not be sent"));
  }
  // Members change only after the track is attached, so a failure above leaves the earlier state
  // intact.
  camera_ = stream;
  frontCamera_ = true;
  testPicture_ = testPicture;
  session_.receiveVideo_ = true;
  session_.notifyChanged();
}

QCoro::Task<void> LocalVideo::setCamera(bool on) {
  if (on && session_.closed_)
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  // During a share the wish is only remembered; setScreenShare acts on it when the share ends.
  if (screen_) {
    cameraBeforeShare_ = on;
    co_return;
  }
  if (!on) {
    if (!camera_) co_return;
    auto stream = std::move(*camera_);
    // Moving the stream out leaves the optional engaged, so without the reset hasCamera() would
    // still be true.
    camera_.reset();
    detachVideo();
    for (const auto& t : stream.tracks) t->stop();
    session_.notifyChanged();
    co_return;
  }
  if (camera_) co_return;
  co_await turnCameraOn();
}

QCoro::Task<void> LocalVideo::switchCamera() {
  if (!camera_ || camera_->videoTracks().isEmpty())
    throw SipEngineException(SipEngineErrorKind::cameraUnavailable, QStringLiteral("no camera track"));
  // The engine answers whether the front camera is now in use; when it fails, the old flag stays.
  frontCamera_ = deviceOr(SipEngineErrorKind::cameraUnavailable,
                          [&] { return session_.engine_->switchCamera(camera_->videoTracks().first()); });
  session_.notifyChanged();
  co_return;
}

QCoro::Task<void> LocalVideo::setScreenShare(bool on, std::optional<QString> sourceId) {
  if (on && session_.closed_)
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  if (!on) {
    if (!screen_) co_return;
    auto stream = std::move(*screen_);
    screen_.reset();
    if (cameraBeforeShare_) {
      cameraBeforeShare_ = false;
      QCoro::Task<bool> turning =
          awaitedOrSkipped("turning the camera on; the video is detached", [this] { return turnCameraOn(); });
      // On success the camera has already replaced the screen track. On failure the share still
      // ends without an exception, and the dead screen track must be taken off the sender.
      if (!co_await std::move(turning)) detachVideo();
    } else {
      detachVideo();
    }
    for (const auto& t : stream.tracks) t->stop();
    session_.notifyChanged();
    co_return;
  }
  if (screen_) co_return;
  // The desktop grants screen capture without a prompt of its own.
  pm::DisplayConstraints c;
  if (sourceId) c.sourceId = *sourceId;
  c.frameRate = 30;
  pm::MediaStream stream =
      deviceOr(SipEngineErrorKind::screenShareUnavailable, [&] { return session_.engine_->getDisplayMedia(c); });
  if (stream.videoTracks().isEmpty()) {
    for (const auto& t : stream.tracks) t->stop();
    throw SipEngineException(SipEngineErrorKind::screenShareUnavailable, QStringLiteral("no video track"));
  }
  cameraBeforeShare_ = camera_.has_value();
  // The camera is kept aside until the screen track is attached, so that a failed share can put it
  // back still running.
  auto asideCamera = std::move(camera_);
  camera_.reset();
  if (!attachVideo(stream)) {
    camera_ = std::move(asideCamera);
    for (const auto& t : stream.tracks) t->stop();
    throw SipEngineException(SipEngineErrorKind::screenShareUnavailable,
                             QStringLiteral("the screen track could not be sent"));
  }
  // The camera is really released during the share; ending the share opens it afresh through
  // turnCameraOn.
  if (asideCamera)
    for (const auto& t : asideCamera->tracks) t->stop();
  screen_ = stream;
  session_.receiveVideo_ = true;
  session_.notifyChanged();
}

void LocalVideo::refreshSender() {
  if (!camera_ && !screen_) return;
  if (auto t = videoTransceiver()) {
    // Switching the sender off and on restarts it without touching the direction, so no new offer
    // is needed.
    t->setActive(false);
    t->setActive(true);
  }
}

}  // namespace tarn::call
