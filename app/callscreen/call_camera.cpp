/*
 * Derives the look of the camera and screen-share toggles from the shown call and turns presses
 * into detached phone actions. The call itself is not stored here: the getters read it from the
 * screen each time, so redraw() has to signal the change to QML. Switching on waits twice, first
 * for the permission and then for setVideo, while switching off goes straight to setVideo. The
 * button and the prompt share the callback from refused() to report a denied camera.
 */
#include "app/callscreen/call_camera.h"

#include "app/callscreen/call_screen_state.h"

#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/callscreen/video/preview_corners.h"
#include "app/platform/async/detach.h"
#include "app/platform/portal/camera_access.h"

#include <QtCore/QPointer>

namespace tarn::call::ui {

CallCamera::CallCamera(CallScreenState& screen) : QObject(&screen), screen_(screen) {}

const std::optional<CallInfo>& CallCamera::shown() const { return screen_.shownCall(); }

CallToggleLook CallCamera::camera() const {
  // The fields left out keep their defaults, so without a shown call the toggle has no label and
  // is disabled.
  if (!shown()) return {QString(), 0xE1A6};
  // A requested change wins over the present state: with video false and videoPending true the
  // toggle already reads as on, and is busy.
  const bool on = shown()->videoPending.value_or(shown()->video);
  const bool active = shown()->state == CallState::active;
  // A call video is not offered for says why while the camera is off; once on it can go off.
  const bool offered = on || !active || video::videoOfferedFor(screen_.container(), *shown());
  // The enabled flag ignores the offer, so a camera that is not offered can still be pressed and
  // toggleVideo() can tell the reason.
  return {screen_.text(on ? QStringLiteral("app.call.video.off") : QStringLiteral("app.call.video.on")),
          on ? 0xE1A5 : 0xE1A6,
          on,
          shown()->videoPending.has_value(),
          active && !shown()->screenSharing,
          offered ? QString() : screen_.text(QStringLiteral("app.call.video.external_only"))};
}

CallToggleLook CallCamera::share() const {
  if (!shown()) return {QString(), 0xE14F};
  // Choosing a screen needs the screen-share chooser, which this build does not have yet.
  return {screen_.text(shown()->screenSharing ? QStringLiteral("app.call.video.stop_sharing")
                                              : QStringLiteral("app.call.video.share")),
          shown()->screenSharing ? 0xE150 : 0xE14F, shown()->screenSharing, false, false};
}

std::function<void()> CallCamera::refused() {
  // Holds the screen weakly, because the answer to the permission question may come after the
  // screen is gone.
  return [screen = QPointer<CallScreenState>(&screen_)] {
    if (screen && screen->isShown()) emit screen->cameraDenied();
  };
}

void CallCamera::openCameraSettings() { call::openCameraSettings(screen_.container()); }

void CallCamera::toggleVideo() {
  // askingCamera_ covers the time before setVideo is called, when videoPending cannot yet stop a
  // second press from asking again.
  if (!shown() || shown()->state != CallState::active || shown()->videoPending || askingCamera_) return;
  PhoneController& phone = screen_.container().readNotifier(phoneControllerProvider);
  const CallInfo c = *shown();
  if (c.video) {
    platform::detach(phone.actions().setVideo(c.id, false), QStringLiteral("[call ui] camera"));
    return;
  }
  if (!video::videoOfferedFor(screen_.container(), c)) {
    emit screen_.keyedToast(screen_.text(QStringLiteral("app.call.video.external_only")),
                            QStringLiteral("call-video-external"));
    return;
  }
  askingCamera_ = true;
  // The lambda captures nothing and takes all it needs as parameters: those are copied into the
  // coroutine's frame, while captures would go with the temporary lambda at the first suspension.
  platform::detach(
      [](PhoneController* phone, QString callId, std::function<void()> refused,
         QPointer<CallCamera> self) -> QCoro::Task<void> {
        QCoro::Task<bool> asking = ensureCameraPermission(std::move(refused));
        const bool granted = co_await std::move(asking);
        // This object may have been destroyed during the wait, so self is tested before any member
        // is touched.
        if (!self) co_return;
        // Cleared before the answer is looked at, so that after a refusal the next press can ask
        // again.
        self->askingCamera_ = false;
        if (!granted || !self->screen_.isShown()) co_return;
        // Uses the id taken at the press, so the camera goes on for that call even if another one
        // is shown by now.
        QCoro::Task<void> turning = phone->actions().setVideo(callId, true);
        co_await std::move(turning);
      }(&phone, c.id, refused(), QPointer<CallCamera>(this)),
      QStringLiteral("[call ui] camera"));
}

QString CallCamera::cameraPrompt() const {
  if (!shown()) return {};
  return cameraPromptText(prompts_, shown()->id,
                          [this](const QString& key, const QVariantMap& args) { return screen_.text(key, args); });
}

void CallCamera::cameraPromptNotNow() {
  if (shown()) dismissCameraPrompt(screen_.container(), shown()->id);
}

void CallCamera::cameraPromptTurnOn() {
  if (!shown()) return;
  platform::detach(turnOnCameraFromPrompt(&screen_.container(), shown()->id, screen_.shownGuard(), refused()),
                   QStringLiteral("[call ui] camera from prompt"));
}

}  // namespace tarn::call::ui
