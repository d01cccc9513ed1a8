#pragma once
// What a call tells its peer about its own media (muted, camera off) in INFO bodies: the body
// codec, and the per-call sender that announces the latest state with a debounce, one retry
// after a passing failure, and silence for the rest of the call once the peer refuses.
//
// Threading and ownership: event loop only; owned by its call, closed when the call releases.
// At most one INFO is outstanding; changes meanwhile are coalesced into one follow-up send.

#include "app/call/engine/call_records.h"
#include "app/platform/async/clock.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::call {

using types::MediaStateSendOutcome;

inline constexpr const char* kMediaStateType = "application/vnd.radaror.media-state+json";
inline constexpr const char* kMediaControlType = "application/vnd.radaror.media-control+json";
inline constexpr const char* kMediaControlXmlType = "application/media_control+xml";
// The far end is asked for a video key frame with this body.
inline constexpr const char* kKeyFrameRequestBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><media_control><vc_primitive><to_encoder><picture_fast_update/>"
    "</to_encoder></vc_primitive></media_control>";

// The INFO content type compared: before the first ";", trimmed, in lower case.
QString normalizedContentType(const QString& contentType);
// {"event":"media-state","muted":..,"video_off":..} without white space, in that order.
QString encodeMediaState(const MediaState& state);
// None unless a JSON object with "event" "media-state" and a boolean "muted".
std::optional<MediaState> parseMediaState(const QString& body);
// A response status of a media-state INFO as its outcome.
MediaStateSendOutcome mediaStateOutcome(int status, bool hasRetryAfter);

class MediaStateSender {
 public:
  using Send = std::function<QCoro::Task<MediaStateSendOutcome>(QString body)>;
  using CanSend = std::function<bool()>;
  static constexpr platform::Millis kDebounce{300};
  static constexpr platform::Millis kRetryDelay{1000};

  MediaStateSender(Send send, CanSend canSend, platform::TimerService& timers);
  ~MediaStateSender();

  void update(const MediaState& state);
  void flushNow();
  void resendIfChanged();
  void close();
  bool isDisabled() const { return disabled_; }

 private:
  void schedule(platform::Millis delay);
  QCoro::Task<void> step();

  Send send_;
  CanSend canSend_;
  platform::TimerService& timers_;
  std::optional<MediaState> desired_;
  std::optional<MediaState> acknowledged_;
  platform::Timer timer_;
  bool inFlight_ = false;
  bool dirty_ = false;
  bool retried_ = false;
  bool disabled_ = false;
  bool closed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::call
