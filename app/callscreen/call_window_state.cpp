/*
 * Picks the call for the native window, builds its record, and passes that record to the bridge
 * only on change. CallWindowSync keeps the last record, which both suppresses repeats and tells
 * button events which call they mean.
 */
#include "app/callscreen/call_window_state.h"

#include "app/callscreen/call_screen_rules.h"

namespace tarn::call::ui {

namespace {
bool showsInWindow(const CallInfo& c) {
  const bool progressing = c.state == CallState::calling || c.state == CallState::ringing ||
                           c.state == CallState::connecting || c.state == CallState::active;
  // Video in either direction is enough; held and ended calls do not qualify.
  return progressing && (c.video || c.remoteVideo);
}
}  // namespace

std::optional<CallInfo> callWindowCall(const QList<CallInfo>& calls, const std::optional<QString>& focusedId) {
  if (focusedId)
    for (const CallInfo& c : calls)
      if (c.id == *focusedId && showsInWindow(c)) return c;
  for (const CallInfo& c : calls)
    if (showsInWindow(c)) return c;
  return std::nullopt;
}

CallWindowState callWindowStateFor(const CallInfo& call, const CallWindowMedia& media, const CallWindowText& text) {
  CallWindowState s;
  s.callId = call.id;
  // An empty track id counts as none, so remoteVideoShowing cannot be true without a usable track.
  s.remoteVideoTrackId = media.remoteTrackId && !media.remoteTrackId->isEmpty() ? media.remoteTrackId : std::nullopt;
  s.remoteVideoShowing = call.remoteVideo && s.remoteVideoTrackId.has_value();
  s.muted = call.muted;
  s.partyName = callPartyName(call);
  s.waitingText = text(QStringLiteral("app.call.video.waiting"));
  s.hangUpText = text(QStringLiteral("app.call.hangup"));
  s.muteText = text(QStringLiteral("app.phone.mute"));
  s.unmuteText = text(QStringLiteral("app.phone.unmute"));
  // The camera's own track, not while the screen takes its place.
  if (call.video && !call.screenSharing) s.localVideoTrackId = media.localCameraTrackId;
  s.frontCamera = media.frontCamera;
  return s;
}

bool CallWindowSync::frame(const std::optional<CallWindowState>& state) {
  // Before the first record there is nothing to clear. Afterwards an empty state is handed over
  // once.
  if (!computed_ && !state) return false;
  if (computed_ && last_ == state) return false;
  computed_ = true;
  last_ = state;
  if (bridge_) bridge_->update(state);
  return true;
}

std::optional<CallWindowSync::Action> CallWindowSync::windowEvent(const QString& name) const {
  if (!last_) return std::nullopt;
  if (name == u"hangup") return Action{last_->callId, true, false};
  // The flag is the wanted state, the opposite of the last record's.
  if (name == u"mute") return Action{last_->callId, false, !last_->muted};
  return std::nullopt;
}

}  // namespace tarn::call::ui
