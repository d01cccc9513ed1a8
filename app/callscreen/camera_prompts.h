#pragma once
// The camera prompt: the calls whose far end has just turned its camera on while ours is off.
// The call screen shows it as a notice, the fullscreen video view as a card over the video and
// the ongoing-call card as a badge; all of them read and answer it here.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/platform/async/alive.h"
#include "app/platform/channels/channels.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::call {

// The prompts with the name each names (kept from the moment the prompt came up).
struct CameraPrompts {
  QHash<QString, QString> names;     // call id -> name ("" when none)
  QHash<QString, bool> remoteVideo;  // the last remote-video flag seen per call
  bool operator==(const CameraPrompts&) const = default;
};
extern const platform::StateProvider<CameraPrompts> cameraPromptsProvider;
// The prompts after a change of the calls: a call seen for the first time raises none.
CameraPrompts nextCameraPrompts(const CameraPrompts& current, const QList<CallInfo>& calls);

// The prompt's message for the call, "" when none waits for it.
QString cameraPromptText(const CameraPrompts& prompts, const QString& callId,
                         const std::function<QString(const QString&, const QVariantMap&)>& text);
// Not now: the call's prompt goes (nothing changes when none waits).
void dismissCameraPrompt(platform::ProviderContainer& container, const QString& callId);
// The prompt's first answer: the prompt goes at once; once the camera may be used, and only
// while the view that asked is still shown, the call's camera comes on. A refusal calls `denied`
// (the view then shows the refusal dialog).
QCoro::Task<void> turnOnCameraFromPrompt(platform::ProviderContainer* container, QString callId,
                                         platform::AliveGuard shown, std::function<void()> denied = {});
// The refusal dialog's way on: the system's settings page of the app, where the camera may be
// allowed (whether the desktop had one is not looked at).
void openCameraSettings(platform::ProviderContainer& container);

// The prompts as desktop notices while the app is away from the front: one per call the prompt
// waits for (tag "camera:" and the call id; the turn-on text over the prompt's message),
// withdrawn when its prompt goes, and all of them on the return to the front.
class CameraPromptNotices {
 public:
  struct Host {
    std::function<void(const QString& tag, const QString& title, const QString& body)> show;
    std::function<void(const QString& tag)> cancel;
  };
  using Text = std::function<QString(const QString&, const QVariantMap&)>;
  CameraPromptNotices(Host host, Text text) : host_(std::move(host)), text_(std::move(text)) {}

  void setBackground(bool background, const CameraPrompts& prompts);
  void follow(const CameraPrompts& prompts);

 private:
  Host host_;
  Text text_;
  bool background_ = false;
  QSet<QString> shown_;  // call ids
};
// The host's local notifications ("show" and "cancel" on its notifications channel); a host
// without them shows nothing.
CameraPromptNotices::Host hostCameraPromptNotices(platform::ChannelHub& hub);

}  // namespace tarn::call
