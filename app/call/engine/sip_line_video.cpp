/*
 * Finds the call for a Call-ID and hands the request to that call's video part or its media,
 * keeping no state of its own. Operations throw for an unknown call through lookup, while roster
 * searches the table itself and returns an empty roster.
 */
#include "app/call/engine/sip_line_video.h"

#include "app/call/engine/sip_call.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/call/media/call_errors.h"
#include "app/platform/async/detach.h"

namespace tarn::call {

QCoro::Task<void> SipLineVideo::setCamera(QString callId, bool on) {
  // This shared_ptr keeps the call through the await, even if the engine drops it from its table
  // meanwhile.
  auto call = engine_.lookup(callId);
  auto changing = call->video().setCamera(on);
  co_await std::move(changing);
}

QCoro::Task<void> SipLineVideo::shareScreen(QString callId, bool on, std::optional<QString> sourceId) {
  auto call = engine_.lookup(callId);
  auto changing = call->video().shareScreen(on, sourceId);
  co_await std::move(changing);
}

void SipLineVideo::switchCamera(const QString& callId) {
  auto call = engine_.lookup(callId);
  if (!call->media()) throw SipEngineException(SipEngineErrorKind::cameraUnavailable, QStringLiteral("no media"));
  // Runs on its own: the caller hears of missing media by exception, but not how the switch went.
  platform::detach(call->media()->video().switchCamera(), QStringLiteral("switch camera"));
}

VideoRoster SipLineVideo::roster(const QString& callId) const {
  const auto it = engine_.calls_.find(callId);
  if (it == engine_.calls_.end()) return VideoRoster{};
  VideoRoster roster = (*it)->media() ? (*it)->media()->videoRoster() : VideoRoster{};
  // Taken from the call's info, so a call without media still shows its room.
  roster.room = (*it)->info().room;
  // A member the room reports as sharing its screen presents in its tile.
  if (roster.room)
    for (VideoParticipant& p : roster.participants)
      if (const RoomMember* m = roster.room->member(p.participantId); m && m->screen) p.presenting = true;
  return roster;
}

}  // namespace tarn::call
