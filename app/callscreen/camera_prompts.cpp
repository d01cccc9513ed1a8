/*
 * Works out from successive call lists which calls should ask the user to turn the camera on, and
 * carries out the answers. nextCameraPrompts() compares each call with the remote-video flag
 * remembered from the list before. The prompts are shared through cameraPromptsProvider, where an
 * answer removes the call's name but leaves its flag. CameraPromptNotices mirrors them as desktop
 * notices while the app is in the background, through the show and cancel functions that
 * hostCameraPromptNotices() supplies.
 */
#include "app/callscreen/camera_prompts.h"

#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/portal/camera_access.h"

#include <QtCore/QDebug>

namespace tarn::call {

const platform::StateProvider<CameraPrompts> cameraPromptsProvider(QStringLiteral("cameraPrompts"),
                                                                   [](platform::Ref&) { return CameraPrompts(); });

CameraPrompts nextCameraPrompts(const CameraPrompts& current, const QList<CallInfo>& calls) {
  // Built from nothing, so a call no longer in the list loses both its prompt and its remembered
  // flag.
  CameraPrompts next;
  for (const CallInfo& c : calls) {
    const auto seen = current.remoteVideo.constFind(c.id);
    // Needs a remembered false followed by true. A dismissal leaves the flag true, so the prompt
    // returns only after the far end's camera has gone off and on again.
    const bool turnedOn = seen != current.remoteVideo.cend() && !*seen && c.remoteVideo;
    // A standing prompt keeps its first name, and ends as soon as the far end's video stops or our
    // own starts.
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
  // An empty name is still a prompt; only a missing entry means that none waits.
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
                                         platform::AliveGuard shown, std::function<void()> denied) {
  dismissCameraPrompt(*container, callId);
  QCoro::Task<bool> asking = ensureCameraPermission(std::move(denied));
  const bool granted = co_await std::move(asking);
  // The permission question can stay open for long, so shown is tested after it: the camera must
  // not come on for a view that has closed.
  if (!granted || !shown) co_return;
  QCoro::Task<void> turning = container->readNotifier(phoneControllerProvider).actions().setVideo(callId, true);
  co_await std::move(turning);
}

void openCameraSettings(platform::ProviderContainer& container) {
  std::shared_ptr<platform::portal::CameraPermissionService> service =
      container.read(platform::portal::cameraPermissionServiceProvider);
  if (!service) return;
  // A coroutine keeps its parameters but not its lambda's captures, so the service is passed as an
  // argument and is held until the call returns.
  platform::detach(
      [](std::shared_ptr<platform::portal::CameraPermissionService> service) -> QCoro::Task<void> {
        QCoro::Task<bool> opening = service->openAppSettings();
        co_await std::move(opening);
      }(std::move(service)),
      QStringLiteral("[call ui] camera settings"));
}

void CameraPromptNotices::setBackground(bool background, const CameraPrompts& prompts) {
  if (background == background_) return;
  // Set before follow(), which reads it to choose between showing and withdrawing.
  background_ = background;
  follow(prompts);
}

void CameraPromptNotices::follow(const CameraPrompts& prompts) {
  const auto tagOf = [](const QString& id) { return QStringLiteral("camera:") + id; };
  // Walks a copy, because the loop removes from shown_. With background_ false every notice is
  // withdrawn.
  for (const QString& id : QSet<QString>(shown_)) {
    if (background_ && prompts.names.contains(id)) continue;
    shown_.remove(id);
    if (host_.cancel) host_.cancel(tagOf(id));
  }
  if (!background_) return;
  for (auto it = prompts.names.cbegin(); it != prompts.names.cend(); ++it) {
    // Keeps a repeated call with the same prompts from posting a notice twice.
    if (shown_.contains(it.key())) continue;
    shown_.insert(it.key());
    if (host_.show)
      host_.show(tagOf(it.key()), text_(QStringLiteral("app.native.video_turn_on_camera"), {}),
                 cameraPromptText(prompts, it.key(), text_));
  }
}

// The returned functions keep the hub's address, so the hub must outlive them and the sends they
// start.
CameraPromptNotices::Host hostCameraPromptNotices(platform::ChannelHub& hub) {
  static const QString channel = QStringLiteral("com.quorvane.velk/plugins/local_notifications");
  const auto send = [&hub](QString method, QVariantMap args) {
    platform::detach(
        [](platform::ChannelHub* hub, QString method, QVariantMap args) -> QCoro::Task<void> {
          // The body names the caller: only the error goes out.
          QCoro::Task<bool> sending = platform::stepOrNote([&] { return hub->invoke(channel, method, args); },
                                                           "call ui", "camera notice not sent");
          (void)co_await std::move(sending);
        }(&hub, std::move(method), std::move(args)),
        QStringLiteral("[call ui] camera notice"));
  };
  return {[send](const QString& tag, const QString& title, const QString& body) {
            send(QStringLiteral("show"), {{QStringLiteral("tag"), tag},
                                          {QStringLiteral("title"), title},
                                          {QStringLiteral("body"), body},
                                          {QStringLiteral("defaultAction"), true}});
          },
          [send](const QString& tag) {
            send(QStringLiteral("cancel"), {{QStringLiteral("tag"), tag}});
          }};
}

}  // namespace tarn::call
