#pragma once
// What a call's media session sends as video, a part of its WebRtcMediaSession: the camera
// (or a moving test picture on a machine without one) or a shared screen, never both; a camera
// asked for during a share comes back when the share ends.
//
// Threading and ownership: event loop only. A member of its session; operations re-check that
// the session is open after each wait.

#include "app/platform/media/media_engine.h"
#include "app/platform/media/peer_connection.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::call {

class WebRtcMediaSession;
struct VideoRoster;

class LocalVideo {
 public:
  explicit LocalVideo(WebRtcMediaSession& session) : session_(session) {}

  // Throws SipEngineException cameraUnavailable, or invalidState once the session is closed.
  QCoro::Task<void> setCamera(bool on);
  QCoro::Task<void> switchCamera();
  // Throws SipEngineException screenShareUnavailable, or invalidState once the session is closed.
  QCoro::Task<void> setScreenShare(bool on, std::optional<QString> sourceId = std::nullopt);
  // The sender starts again (a key frame the far end asked for).
  void refreshSender();
  bool hasCamera() const { return camera_.has_value(); }
  bool hasScreen() const { return screen_.has_value(); }
  // The stream the call sends: the shared screen, else the camera.
  const std::optional<platform::media::MediaStream>& sent() const { return screen_ ? screen_ : camera_; }
  void fillRoster(VideoRoster& roster) const;
  // Stops the tracks.
  void close();

 private:
  std::shared_ptr<platform::media::RtpTransceiver> videoTransceiver() const;
  void detachVideo();
  // Puts a video track on the video transceiver, or adds one; false when neither worked.
  bool attachVideo(const platform::media::MediaStream& stream);
  QCoro::Task<void> turnCameraOn();

  WebRtcMediaSession& session_;
  std::optional<platform::media::MediaStream> camera_;
  bool frontCamera_ = true;
  bool testPicture_ = false;
  std::optional<platform::media::MediaStream> screen_;
  bool cameraBeforeShare_ = false;
};

}  // namespace tarn::call
