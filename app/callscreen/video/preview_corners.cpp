/*
 * Provides the shared state and rules the video views read beside the call itself: the preview
 * corners by call id, the conference and colleague context, the roster adjustment, and the
 * decision whether video is offered. Both videoOfferedFor overloads end in callVideoPossible; the
 * one taking a container first gathers the context and roster that the other expects from its
 * caller.
 */
#include "app/callscreen/video/preview_corners.h"

#include "app/call/engine/multi_line_sip_engine.h"
#include "app/call/phone/phone_controller.h"
#include "app/platform/async/handled_failure.h"

#include <exception>

namespace tarn::call::video {

PreviewCorners PreviewCornerNotifier::build(platform::Ref& ref) {
  ref.listen(phoneControllerProvider, [this](const PhoneState& phone) {
    // Keeps the corners whose calls are still listed. kept is a subset of the state, so comparing
    // sizes is enough to see a change: with corners for A and B and only A listed, 1 differs from
    // 2 and B is dropped; a new call C without a corner changes nothing.
    PreviewCorners kept;
    for (const CallInfo& c : phone.calls)
      if (auto it = state().constFind(c.id); it != state().constEnd()) kept.insert(c.id, *it);
    if (kept.size() != state().size()) setState(kept);
  });
  return {};
}

void PreviewCornerNotifier::setPreviewCorner(const QString& callId, PreviewCorner corner) {
  // Edits a copy, so the notifier sees old and new state apart; insert replaces an earlier corner
  // of the same call.
  PreviewCorners next = state();
  next.insert(callId, corner);
  setStateIfChanged(next);
}

const platform::NotifierProvider<PreviewCornerNotifier> previewCornerProvider(
    QStringLiteral("previewCornerProvider"), [] { return std::make_unique<PreviewCornerNotifier>(); });

// Empty when no corner was stored, which leaves the default to the caller.
std::optional<PreviewCorner> previewCornerFor(platform::ProviderContainer& container, const QString& callId) {
  const PreviewCorners& corners = container.read(previewCornerProvider);
  if (auto it = corners.constFind(callId); it != corners.constEnd()) return *it;
  return std::nullopt;
}

}  // namespace tarn::call::video

#include "app/call/features/call_features_controller.h"
#include "app/core/directory/colleague_directory.h"

namespace tarn::call::video {

const platform::Provider<VideoContext> videoContextProvider(
    QStringLiteral("videoContextProvider"), [](platform::Ref& ref) {
      VideoContext c;
      // Both sources are watched, so a change in the merged calls or in the directory recomputes
      // the context.
      c.conferenceCalls = ref.watch(callFeaturesControllerProvider).conferenceCallIds;
      for (const auto& e : ref.watch(contacts::colleagueDirectoryProvider).entries)
        c.colleagues << Colleague{e.extension, e.mobile.value_or(QString())};
      return c;
    });

}  // namespace tarn::call::video

namespace tarn::call::video {

// Starts without an adjust function, so rosters pass unchanged. RosterAdjust compares by revision
// alone: a new function under the same revision counts as equal.
const platform::StateProvider<RosterAdjust> rosterAdjustProvider(QStringLiteral("rosterAdjustProvider"),
                                                                 [](platform::Ref&) { return RosterAdjust{}; });

VideoRoster videoRosterFor(platform::ProviderContainer& container, const QString& callId) {
  VideoRoster roster;
  PhoneController& phone = container.readNotifier(phoneControllerProvider);
  if (phone.lines()) {
    try {
      roster = phone.lines()->engineFor(callId).video().roster(callId);
    } catch (const std::exception&) {
      platform::noteHandledFailure("call.video", "no video roster");
    }
  }
  // Applied even when no line gave a roster, so an adjustment can supply participants to an empty
  // one.
  if (const RosterAdjust& a = container.read(rosterAdjustProvider); a.adjust) roster = a.adjust(callId, roster);
  return roster;
}

bool videoOfferedFor(const CallInfo& call, const VideoRoster& roster, const VideoContext& context) {
  VideoOffer offer;
  offer.inConference = context.conferenceCalls.contains(call.id);
  offer.colleagues = context.colleagues;
  offer.room = roster.room;
  return callVideoPossible(call, roster, offer);
}

bool videoOfferedFor(platform::ProviderContainer& container, const CallInfo& call) {
  VideoContext context;
  try {
    // When this read throws, the context stays empty: the call counts as outside any conference
    // and no colleagues are known.
    context = container.read(videoContextProvider);
  } catch (const std::exception&) {
    // Without a signed-in user (a screen shown on its own) only the call itself decides.
    platform::noteHandledFailure("call.video", "no conference calls or colleagues");
  }
  return videoOfferedFor(call, videoRosterFor(container, call.id), context);
}

}  // namespace tarn::call::video
