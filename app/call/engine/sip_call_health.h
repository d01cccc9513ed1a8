#pragma once
// The watch over a connected call's media, a part of its SipCall: a quality sample every 5 s
// (grade and MOS from the counters' growth) and a health check every second that finds what the
// connection state does not show (one side's audio stopped, the far end's video frozen) and
// asks for an ICE restart, a fresh capture or a key frame.
//
// Threading and ownership: event loop only. A member of its call; each coroutine keeps the call
// (and with it this part) alive, and stops once the call is closed.

#include "app/call/engine/video_stall.h"
#include "app/call/media/media_stats.h"
#include "app/platform/async/clock.h"
#include "app/sip/quality/call_quality.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::call {

class SipCall;

class SipCallHealth {
 public:
  explicit SipCallHealth(SipCall& call) : call_(call) {}

  // The media connected: sampling and checks run from now on (started once).
  void start();
  void stop();
  // The media is stalled by the last check, or the far end said ours is.
  bool weak() const { return weak_; }
  // The far end asks for an ICE restart: our side's media is the weak one.
  void onRemoteIceRestartRequest();

 private:
  QCoro::Task<void> sampleQuality();
  QCoro::Task<void> healthTick();
  void applyHealth(const sip::MediaHealth& verdict);
  void checkVideoStall(const MediaStats& stats);
  void stallRestart();
  QCoro::Task<void> requestKeyFrame();

  SipCall& call_;
  platform::Timer qualityTimer_;
  bool sampling_ = false;
  qint64 prevSent_ = 0, prevRemoteLost_ = 0, prevReceived_ = 0, prevLost_ = 0;
  platform::Timer healthTimer_;
  bool healthRunning_ = false;
  bool audioFlowed_ = false;
  sip::MediaHealthMonitor healthMonitor_;
  bool weak_ = false;
  std::optional<platform::Millis> healthySince_;
  int stallRestarts_ = 0;
  VideoStallDetector videoStall_;
};

}  // namespace tarn::call
