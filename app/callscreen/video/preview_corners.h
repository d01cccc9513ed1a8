#pragma once
// The corner each call's own-picture preview rests in, shared by the call screen's video pane
// and the fullscreen view; an entry goes when its call leaves the phone's call list.

#include "app/callscreen/video/video_rules.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>

#include <functional>

namespace tarn::call::video {

using PreviewCorners = QHash<QString, PreviewCorner>;

class PreviewCornerNotifier final : public platform::Notifier<PreviewCorners> {
 public:
  PreviewCorners build(platform::Ref& ref) override;
  void setPreviewCorner(const QString& callId, PreviewCorner corner);
};
extern const platform::NotifierProvider<PreviewCornerNotifier> previewCornerProvider;

std::optional<PreviewCorner> previewCornerFor(platform::ProviderContainer& container, const QString& callId);

}  // namespace tarn::call::video

namespace tarn::call::video {

// What decides whether video is offered beyond the call itself: the calls merged into a
// conference by the call features, and the colleagues (their extensions are internal).
struct VideoContext {
  QList<QString> conferenceCalls;
  QList<Colleague> colleagues;
};
extern const platform::Provider<VideoContext> videoContextProvider;

// Conference participants with media that the SIP side does not deliver yet: when set, each
// roster the engine gives is passed through it (the gallery and the grid's tests use it).
struct RosterAdjust {
  std::function<VideoRoster(const QString& callId, VideoRoster roster)> adjust;
  int revision = 0;
  bool operator==(const RosterAdjust& o) const { return revision == o.revision; }
};
extern const platform::StateProvider<RosterAdjust> rosterAdjustProvider;

// The call's video roster as its line's engine gives it (adjusted as above); empty when the call
// has no line.
VideoRoster videoRosterFor(platform::ProviderContainer& container, const QString& callId);

// Whether video is offered for the call: the one rule that the camera button, the video key and
// the video pane read.
bool videoOfferedFor(const CallInfo& call, const VideoRoster& roster, const VideoContext& context);
bool videoOfferedFor(platform::ProviderContainer& container, const CallInfo& call);

}  // namespace tarn::call::video
