/*
 * Derives the state of the camera buttons from the call held by CallVideoState and passes the
 * user's actions on to the phone controller or the camera prompts. The getters compute their
 * answer on each read, except the prompt text, which refresh stores. refresh itself does not emit;
 * QML reads the properties again after redraw.
 */
#include "app/callscreen/video/call_video_camera.h"

#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/callscreen/camera_prompts.h"
#include "app/callscreen/video/call_video_state.h"
#include "app/platform/async/detach.h"

#include <QtCore/QPointer>

namespace tarn::call::video {

CallVideoCamera::CallVideoCamera(CallVideoState& video) : QObject(&video), video_(video) {}

void CallVideoCamera::refresh() {
  prompt_ = cameraPromptText(video_.container().read(cameraPromptsProvider), video_.callId(),
                             [this](const QString& key, const QVariantMap& args) { return video_.text(key, args); });
}

bool CallVideoCamera::canSwitchCamera() const {
  const std::optional<CallInfo>& call = video_.call();
  return call && call->video && !call->screenSharing;
}

// Needs an active call without screen sharing, and then either video already in the call or a
// video offer. An active audio call with no offer gives false; the same call with an offer gives
// true.
bool CallVideoCamera::cameraEnabled() const {
  const std::optional<CallInfo>& call = video_.call();
  if (!call || call->state != CallState::active || call->screenSharing) return false;
  return call->video || video_.videoOffered();
}

QString CallVideoCamera::cameraLabel() const {
  return video_.text(video_.localOn() ? QStringLiteral("app.call.video.off") : QStringLiteral("app.call.video.on"));
}

// prompt_ holds the text of the last refresh, so it is hidden here once there is no call.
QString CallVideoCamera::cameraPrompt() const { return video_.call() ? prompt_ : QString(); }

void CallVideoCamera::cameraPromptNotNow() { dismissCameraPrompt(video_.container(), video_.callId()); }

void CallVideoCamera::cameraPromptTurnOn() {
  if (video_.callId().isEmpty()) return;
  platform::detach(turnOnCameraFromPrompt(&video_.container(), video_.callId(), video_.aliveGuard(), cameraRefused()),
                   QStringLiteral("[video] camera from prompt"));
}

void CallVideoCamera::openCameraSettings() { call::openCameraSettings(video_.container()); }

// The callback can run after an await, when the views may be gone. It therefore captures the state
// through a QPointer and an alive guard, not this object, and emits only if both still hold.
std::function<void()> CallVideoCamera::cameraRefused() {
  return [self = QPointer<CallVideoState>(&video_), alive = video_.aliveGuard()] {
    if (self && alive) emit self->cameraDenied();
  };
}

void CallVideoCamera::switchCamera() {
  if (!video_.call()) return;
  switchCallCamera(video_.container().readNotifier(phoneControllerProvider), video_.call()->id);
}

void CallVideoCamera::toggleCamera() {
  // QML can invoke this whatever the button shows, so the enabled rule is checked again before the
  // camera is touched.
  if (!video_.call() || !cameraEnabled()) return;
  platform::detach(
      call::toggleCamera(video_.container().readNotifier(phoneControllerProvider), *video_.call(), cameraRefused()),
      QStringLiteral("[call video] camera"));
}

}  // namespace tarn::call::video
