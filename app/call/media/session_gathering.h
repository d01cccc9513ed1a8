#pragma once
// The ICE gathering of a call's media session, a part of its WebRtcMediaSession: the waiter of
// the description being made, completed by the first server-reflexive or relay candidate or the
// end of gathering on that connection, and the wait for a local description whose sections are
// all ready (SIP does not trickle).
//
// Threading and ownership: event loop only. A member of its session; the wait re-checks that
// the session is open after each pause.

#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/media/rtc_types.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace tarn::platform::media {
class PeerConnection;
}

namespace tarn::call {

class WebRtcMediaSession;

// Completes once; wait() returns at completion or after 1 s, whichever is first, never failing.
class IceGatherWaiter {
 public:
  void complete();
  bool isCompleted() const { return completed_; }
  QCoro::Task<void> wait(platform::TimerService& timers, platform::Millis limit = std::chrono::seconds(1));

 private:
  bool completed_ = false;
  QList<platform::Promise<void>> waiters_;
};

class SessionGathering {
 public:
  explicit SessionGathering(WebRtcMediaSession& session) : session_(session) {}

  // A new waiter for the description `pc` is about to make.
  std::shared_ptr<IceGatherWaiter> begin(platform::media::PeerConnection* pc);
  void complete(platform::media::PeerConnection* pc);
  void onIceCandidate(platform::media::PeerConnection* pc, const QString& candidate);
  void onIceGatheringState(platform::media::PeerConnection* pc, platform::media::IceGatheringState state);
  // The local description once the waiter is done and every section is ready (at most 6 s more).
  QCoro::Task<QString> waitForCandidates(platform::media::PeerConnection* pc, std::shared_ptr<IceGatherWaiter> waiter);

 private:
  WebRtcMediaSession& session_;
  std::shared_ptr<IceGatherWaiter> gatherWaiter_;
  platform::media::PeerConnection* gatherPeerConnection_ = nullptr;
  bool relayCandidateSeen_ = false;
};

}  // namespace tarn::call
