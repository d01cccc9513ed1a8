#include "app/callscreen/camera_prompts.h"

#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"

namespace tarn::call {

const platform::StateProvider<CameraPrompts> cameraPromptsProvider(QStringLiteral("cameraPrompts"),
                                                                   [](platform::Ref&) { return CameraPrompts(); });

CameraPrompts nextCameraPrompts(const CameraPrompts& current, const QList<CallInfo>& calls) {
  CameraPrompts next;
  for (const CallInfo& c : calls) {
    const auto seen = current.remoteVideo.constFind(c.id);
    const bool turnedOn = seen != current.remoteVideo.cend() && !*seen && c.remoteVideo;
    if (current.names.contains(c.id) && c.remoteVideo && !c.video) next.names.insert(c.id, current.names.value(c.id));
    if (turnedOn && !c.remoteScreenSharing && !c.video)
      next.names.insert(c.id, c.remoteName.value_or(QString()).trimmed());
    next.remoteVideo.insert(c.id, c.remoteVideo);
  }
  return next;
}

QString cameraPromptText(const CameraPrompts& prompts, const QString& callId,
                         const std::function<QString(const QString&, const QVariantMap&)>& text) {
  const auto it = prompts.names.constFind(callId);
  if (callId.isEmpty() || it == prompts.names.cend()) return {};
  if (it->isEmpty()) return text(QStringLiteral("app.call.video.remote_on_unnamed"), {});
  return text(QStringLiteral("app.call.video.remote_on"), {{QStringLiteral("name"), *it}});
}

void dismissCameraPrompt(platform::ProviderContainer& container, const QString& callId) {
  auto& n = container.readNotifier(cameraPromptsProvider);
  if (!n.state().names.contains(callId)) return;
  CameraPrompts next = n.state();
  next.names.remove(callId);
  n.setState(next);
}

QCoro::Task<void> turnOnCameraFromPrompt(platform::ProviderContainer* container, QString callId,
                                         platform::AliveGuard shown) {
  dismissCameraPrompt(*container, callId);
  QCoro::Task<bool> asking = mediaPermissionGranted(MediaPermission::camera);
  const bool granted = co_await std::move(asking);
  if (!granted || !shown) co_return;
  QCoro::Task<void> turning = container->readNotifier(phoneControllerProvider).setVideo(callId, true);
  co_await std::move(turning);
}

}  // namespace tarn::call
