/*
 * Decides what the views show for the far end: its video, a paused notice, a muted notice or a
 * placeholder with a name. It is computed on each read from the call and roster in CallVideoState,
 * and the answers without a call are false, empty or null, apart from placeholderWaiting, which
 * follows fullscreen alone.
 */
#include "app/callscreen/video/call_video_remote.h"

#include "app/callscreen/video/call_video_state.h"

#include "app/core/numbers/number_format.h"
#include "app/platform/media/video_frame_source.h"

namespace tarn::call::video {

CallVideoRemote::CallVideoRemote(CallVideoState& video) : QObject(&video), video_(video) {}

// An unset remoteVideoOff counts as camera on. A far end that shares its screen is not camera off,
// even with the flag set.
bool CallVideoRemote::cameraOff() const {
  const std::optional<CallInfo>& call = video_.call();
  return call && call->remoteVideoOff.value_or(false) && !call->remoteScreenSharing;
}

bool CallVideoRemote::shown() const { return video_.call() && video_.call()->remoteVideo && !cameraOff(); }

bool CallVideoRemote::hasFrames() const { return video_.remoteHasFrames(); }

bool CallVideoRemote::paused() const {
  const std::optional<CallInfo>& call = video_.call();
  if (!call || !video_.oneToOne() || !call->remoteVideoStalled) return false;
  // Fullscreen ignores the camera-off flag, the small view does not. A stalled video with
  // remoteVideoOff set and no screen sharing is paused in fullscreen only.
  return video_.fullscreen() ? call->remoteVideo : shown();
}

QString CallVideoRemote::mutedName() const {
  const std::optional<CallInfo>& call = video_.call();
  // An unknown mute state counts as not muted. Conferences get no name here, as there is no single
  // far end to speak of.
  if (!call || !video_.oneToOne() || !call->remoteMuted.value_or(false)) return {};
  return call->remoteName.value_or(QString()).isEmpty() ? recents::formatPhoneNumber(call->remoteNumber)
                                                        : *call->remoteName;
}

// The number as the call carries it, while placeholderName formats it for reading.
QString CallVideoRemote::number() const { return video_.call() ? video_.call()->remoteNumber : QString(); }

QString CallVideoRemote::placeholderName() const {
  const std::optional<CallInfo>& call = video_.call();
  if (!call) return {};
  const QString name = call->remoteName.value_or(QString());
  if (!name.isEmpty()) return name;
  return call->remoteNumber.isEmpty() ? QString() : recents::formatPhoneNumber(call->remoteNumber);
}

bool CallVideoRemote::placeholderStarting() const {
  return video_.fullscreen() ? video_.call() && video_.call()->remoteVideo : shown();
}

bool CallVideoRemote::placeholderWaiting() const { return video_.fullscreen(); }

QObject* CallVideoRemote::frames() const {
  // Wanted while the placeholder says it is starting.
  if (!placeholderStarting() || !video_.roster().fallbackRemoteStream) return nullptr;
  return video_.roster().fallbackRemoteStream->frames.get();
}

}  // namespace tarn::call::video
