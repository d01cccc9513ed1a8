// The push-to-talk service's floor: asking to talk, the host's packets, keys and system talk.
#include "app/ptt/ptt_service.h"
#include "app/ptt/ptt_service_parts.h"

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/ws/websocket.h"

namespace tarn::ptt {
namespace {

using platform::Millis;

// A ready link silent for longer than this is not relied on for system talk: 20000 ms still
// passes, 20001 ms reconnects first.
constexpr Millis kStaleAfter{20000};
constexpr Millis kSystemTalkWait{5000};

}  // namespace

using detail::log;

QCoro::Task<void> PttService::stopLocalCapture() {
  buffer_.clear();
  if (state_.talk != PttTalk::idle) co_await deps_.host->stopCapture();
}

void PttService::stopTalking() {
  // Must come before the state goes idle: the task runs at once up to its first wait and stops the
  // capture only if it still sees a talk.
  run(stopLocalCapture(), "stopping the capture");
  PttState s = state_;
  s.talk = PttTalk::idle;
  s.floorExpiresAtMs.reset();
  setState(std::move(s));
  keys_.reset();
}

void PttService::refuseTalk(PttNotice notice) {
  stopTalking();
  setNotice(notice);
  run(deps_.host->tone(PttTone::busy), "playing the busy tone");
}

QCoro::Task<void> PttService::requestTalk(bool keepBuffer) {
  const PttChannelInfo* channel = state_.currentChannel();
  // Without a channel, a ready link or audio, the press does nothing and gives no notice.
  if (!channel || state_.link != PttLinkStatus::ready || !state_.audioAvailable) co_return;
  if (!channel->canTalk) {
    setNotice(PttNotice::notAllowed);
    co_return;
  }
  // A second press while requesting or talking sends no second frame.
  if (state_.talk != PttTalk::idle) co_return;
  // The own user is on air while this device is idle, so the talk comes from another device.
  if (state_.isOwnTransmission()) {
    setNotice(PttNotice::otherDevice);
    run(deps_.host->tone(PttTone::busy), "playing the busy tone");
    co_return;
  }
  // Someone else is talking; with canPreempt the request goes out all the same.
  if (state_.current && !channel->canPreempt) {
    setNotice(PttNotice::busy);
    run(deps_.host->tone(PttTone::busy), "playing the busy tone");
    co_return;
  }
  // resumeSystemTalk keeps the buffer, which holds what was said while the link was being made.
  if (!keepBuffer) buffer_.clear();
  PttState s = state_;
  // Set before the capture starts, so that the first packets are buffered until the floor is
  // granted instead of being dropped.
  s.talk = PttTalk::requesting;
  setState(std::move(s));
  link_.sendText(pttOpFrame("talk"));
  link_.keepAlive(false);
  const platform::AliveGuard alive = lifetime_.guard();
  // Both marks start clean for this attempt, so an earlier refusal cannot swallow its notice.
  captureFailedEvent_ = false;
  refusalNoticed_ = false;
  const bool capturing = co_await deps_.host->startCapture();
  if (capturing || !alive) co_return;
  // The host may also report the refusal as a "captureFailed" event, before or after its answer:
  // whichever comes first gives the one notice.
  const bool noticed = std::exchange(captureFailedEvent_, false);
  // Released or ended during the wait, for example by the captureFailed event, so there is nothing
  // left to undo.
  if (state_.talk == PttTalk::idle) co_return;
  link_.sendText(pttOpFrame("release"));
  buffer_.clear();
  PttState undone = state_;
  undone.talk = PttTalk::idle;
  undone.floorExpiresAtMs.reset();
  setState(std::move(undone));
  keys_.reset();
  if (noticed) co_return;
  // A captureFailed event arriving after this finds the mark, uses it up and gives no second
  // notice.
  refusalNoticed_ = true;
  setNotice(panel_.inBackground() ? PttNotice::micBackground : PttNotice::micPermission);
}

QCoro::Task<void> PttService::release() {
  // Makes a repeated release harmless: the frame goes out once per talk.
  if (state_.talk == PttTalk::idle) co_return;
  systemTalk_ = false;
  link_.sendText(pttOpFrame("release"));
  buffer_.clear();
  PttState s = state_;
  // Idle before the wait for the host, so packets still arriving while the capture stops are
  // dropped and not sent.
  s.talk = PttTalk::idle;
  s.floorExpiresAtMs.reset();
  setState(std::move(s));
  co_await deps_.host->stopCapture();
}

// Sends, buffers or drops a packet by the talk state. A full buffer drops the newest packet and
// keeps the start of the speech.
void PttService::hostPacket(const QByteArray& packet) {
  switch (state_.talk) {
    case PttTalk::talking:
      if (link_.isOpen() && !packet.isEmpty() && packet.size() <= kMaxPacketBytes)
        link_.sendBinary(packet);
      else
        ++droppedPackets_;
      return;
    case PttTalk::requesting:
      if (buffer_.size() < (systemTalk_ ? kMaxSystemTalkBuffer : kMaxRequestBuffer))
        buffer_.append(packet);
      else
        ++droppedPackets_;
      return;
    case PttTalk::idle:
      // During system talk the host may capture before the link is ready; these packets wait for
      // requestTalk(true).
      if (systemTalk_ && wakePending_ && buffer_.size() < kMaxSystemTalkBuffer)
        buffer_.append(packet);
      else
        ++droppedPackets_;
      return;
  }
}

void PttService::onKey(bool pressed) {
  // The tracker decides what a press or release means; it may ask for neither action, and then
  // nothing happens.
  const PttKeyTracker::Action action = pressed ? keys_.down(state_.talk != PttTalk::idle, now()) : keys_.up(now());
  if (action == PttKeyTracker::Action::talk) run(requestTalk(), "asking for the floor");
  if (action == PttKeyTracker::Action::release) run(release(), "giving the floor back");
}

void PttService::onHostEvent(const PttHostEvent& event) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, PttHostPacket>) {
          hostPacket(e.bytes);
        } else if constexpr (std::is_same_v<E, PttHostCaptureFailed>) {
          // Read before release runs, since that sets the talk to idle at once and the check below
          // needs the earlier value.
          const bool talking = state_.talk != PttTalk::idle;
          if (talking) run(release(), "giving the floor back");
          keys_.reset();
          if (!talking && std::exchange(refusalNoticed_, false)) return;  // the refusal was told already
          captureFailedEvent_ = true;
          setNotice(e.reason == u"permission"   ? PttNotice::micPermission
                    : e.reason == u"background" ? PttNotice::micBackground
                                                : PttNotice::micDevice);
        } else if constexpr (std::is_same_v<E, PttHostKey>) {
          onKey(e.down);
        } else if constexpr (std::is_same_v<E, PttHostWake>) {
          // A wake for another channel, or with the link already ready, needs no reconnect.
          if (e.channelId == state_.channelId && state_.link != PttLinkStatus::ready)
            run(reconnect(), "reconnecting on a wake");
        } else if constexpr (std::is_same_v<E, PttHostJoin>) {
          choices_.markLeftDefault(e.channelId, false);
          run(join(e.channelId, false, e.open), "joining for the host");
        } else if constexpr (std::is_same_v<E, PttHostLeave>) {
          run(leave(), "leaving for the host");
        } else if constexpr (std::is_same_v<E, PttHostTransmit>) {
          run(onSystemTalk(e.active, e.channelId), "the system talk");
        }
      },
      event);
}

void PttService::waitForSystemTalk() {
  // Set before the reconnect or join starts, so hostPacket buffers speech from the beginning of
  // the wait.
  wakePending_ = true;
  const platform::AliveGuard alive = lifetime_.guard();
  systemTalkTimer_ = deps_.timers->singleShot(kSystemTalkWait, [this, alive] {
    // If the wait is already over, the timer must not end a talk that went ahead.
    if (!alive || !wakePending_) return;
    wakePending_ = false;
    systemTalk_ = false;
    buffer_.clear();
    run(deps_.host->stopCapture(), "stopping the capture");
  });
}

QCoro::Task<void> PttService::resumeSystemTalk() {
  const platform::AliveGuard alive = lifetime_.guard();
  co_await requestTalk(true);
  // Still idle means the request was refused, for instance because the channel was busy; the
  // system's capture is then stopped and its packets are dropped.
  if (!alive || state_.talk != PttTalk::idle) co_return;
  systemTalk_ = false;
  buffer_.clear();
  co_await deps_.host->stopCapture();
}

QCoro::Task<void> PttService::onSystemTalk(bool active, QString channelId) {
  keys_.reset();
  if (!active) {
    systemTalk_ = false;
    wakePending_ = false;
    // Without this, the timer of a finished talk could end the next one, which sets wakePending_
    // again.
    systemTalkTimer_.cancel();
    buffer_.clear();
    co_await release();
    co_return;
  }
  systemTalk_ = true;
  buffer_.clear();
  const bool here = state_.channelId == channelId;
  // All three are needed to ask at once: the same channel, a ready link and a recent message.
  // Otherwise the speech is buffered while the link is made anew.
  if (here && state_.link == PttLinkStatus::ready && now() - link_.lastMessageAt() <= kStaleAfter) {
    co_await resumeSystemTalk();
    co_return;
  }
  waitForSystemTalk();
  if (here) {
    if (state_.link == PttLinkStatus::ready)
      log(QStringLiteral("[ptt] system talk on a stale socket: reconnecting first"));
    // true keeps the running capture, so the words spoken during the reconnect are not lost.
    co_await reconnect(true);
  } else {
    // Joined by the user's action, not automatically, and with the app not in front.
    co_await join(channelId, false, false);
  }
}

}  // namespace tarn::ptt
