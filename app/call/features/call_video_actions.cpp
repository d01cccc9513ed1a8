/*
 * Puts the camera permission in front of video and then passes the change to the phone
 * controller's actions or, for switching cameras, straight to the engine of the call's line.
 */
#include "app/call/features/call_video_actions.h"

#include "app/call/media/call_errors.h"
#include "app/call/phone/phone_controller.h"
#include "app/platform/async/outcome.h"

namespace tarn::call {

QCoro::Task<bool> mediaPermissionGranted(MediaPermission permission, platform::ChannelHub& hub) {
  // Kept as a local because the lambda below refers to it until the answer is in.
  const platform::MethodChannel channel(QString::fromLatin1(kPermissionsChannel), hub);
  const QString name = permission == MediaPermission::camera ? QStringLiteral("camera") : QStringLiteral("screen");
  // This desktop has no camera gate of its own: a question that cannot be answered grants.
  QCoro::Task<QVariant> asking = platform::valueOr(
      [&] {
        return channel.invokeOr(QStringLiteral("status"), QVariantMap{{QStringLiteral("permission"), name}},
                                QStringLiteral("granted"));
      },
      QVariant(QStringLiteral("granted")), "call.features",
      "the permission could not be read, so it counts as granted");
  // Only the exact text "granted" passes; an empty answer turns into an empty string and so
  // denies.
  const QVariant status = co_await std::move(asking);
  co_return status.toString() == u"granted";
}

QCoro::Task<bool> ensureCameraPermission(std::function<void()> denied, platform::ChannelHub& hub) {
  auto asking = mediaPermissionGranted(MediaPermission::camera, hub);
  const bool granted = co_await std::move(asking);
  if (!granted && denied) denied();
  co_return granted;
}

QCoro::Task<bool> toggleCamera(PhoneController& phone, CallInfo call, std::function<void()> denied,
                               platform::ChannelHub& hub) {
  if (call.videoPending) co_return false;
  // Permission is needed only for turning the camera on; turning it off goes straight through.
  if (!call.video) {
    auto asking = ensureCameraPermission(std::move(denied), hub);
    if (!co_await std::move(asking)) co_return false;
  }
  // Flips the value in the caller's copy of the call: video false asks for true. The copy is not
  // refreshed during the permission wait.
  auto setting = phone.actions().setVideo(call.id, !call.video);
  co_await std::move(setting);
  co_return true;
}

QCoro::Task<void> answerWithVideo(PhoneController& phone, QString callId, std::function<void()> denied,
                                  platform::ChannelHub& hub) {
  auto asking = ensureCameraPermission(std::move(denied), hub);
  const bool granted = co_await std::move(asking);
  // A refusal does not stop the answer: denied runs first, then the call is answered with false
  // for video.
  auto answering = phone.actions().answer(callId, granted);
  co_await std::move(answering);
}

void switchCallCamera(PhoneController& phone, const QString& callId) {
  MultiLineSipEngine* lines = phone.lines();
  if (!lines) return;
  try {
    lines->engineFor(callId).video().switchCamera(callId);
  } catch (const SipEngineException&) {
  }
}

}  // namespace tarn::call
