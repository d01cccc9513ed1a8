/*
 * Moves this device's talk between idle, requesting and talking. A request sends "talk" and starts
 * the host's capture; packets captured before the answer wait in a buffer that the grant sends and
 * a refusal clears. The system's talk takes the same path, but may first have to wait until the
 * link is ready. Each change of the talk is made on a copy of the channel's state and handed back
 * through setState. Work that touches members after a wait holds an alive guard and checks it
 * first.
 */
#include "app/ptt/ptt_talk_floor.h"

#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

#include <utility>

namespace tarn::ptt {
namespace {

using platform::Millis;

constexpr Millis kHoldThreshold{400};
constexpr Millis kStaleAfter{20000};
constexpr Millis kSystemTalkWait{5000};

void log(const QString& line) { qInfo().noquote() << line; }

// A QCoro task starts at once, so everything before its first suspension has already run when the
// caller goes on.
template <typename T>
void run(QCoro::Task<T> task, const char* what) {
  platform::detach(std::move(task), QStringLiteral("ptt: ") + QLatin1String(what));
}

}  // namespace

PttKeyTracker::Action PttKeyTracker::down(bool talking, Millis now) {
  if (down_) return Action::none;  // auto-repeat
  down_ = true;
  // A press while latched or during a talk ends it. With pressedAt_ cleared, the key's following
  // up then does nothing.
  if (!latched_ && !talking) {
    pressedAt_ = now;
    return Action::talk;
  }
  latched_ = false;
  pressedAt_.reset();
  return Action::release;
}

PttKeyTracker::Action PttKeyTracker::up(Millis now) {
  if (!down_) return Action::none;
  down_ = false;
  const std::optional<Millis> pressed = std::exchange(pressedAt_, std::nullopt);
  if (!pressed) return Action::none;
  // Pressed at 1000 ms, an up at 1400 ms releases; an up at 1399 ms latches, and the talk goes on
  // until the next press.
  if (now - *pressed >= kHoldThreshold) return Action::release;
  latched_ = true;
  return Action::none;
}

PttTalkFloor::PttTalkFloor(Channel& channel, PttAudioLink& link, std::shared_ptr<PttNativeBridge> host,
                           const PttHostPanel& panel, platform::Clock* clock, platform::TimerService* timers)
    : channel_(channel), link_(link), host_(std::move(host)), panel_(panel), clock_(clock), timers_(timers) {}

QCoro::Task<void> PttTalkFloor::stopLocalCapture() {
  buffer_.clear();
  if (state().talk != PttTalk::idle) co_await host_->stopCapture();
}

void PttTalkFloor::stopTalking() {
  // Must come before the state turns idle: stopLocalCapture asks the host to stop only while the
  // talk is not idle.
  run(stopLocalCapture(), "stopping the capture");
  PttState s = state();
  s.talk = PttTalk::idle;
  s.floorExpiresAtMs.reset();
  channel_.setState(std::move(s));
  // Forgets the press and the latch but not that the key is down, so the auto-repeat of a key
  // still held does not ask for the floor again.
  keys_.reset();
}

void PttTalkFloor::refuseTalk(PttNotice notice) {
  stopTalking();
  channel_.setNotice(notice);
  run(host_->tone(PttTone::busy), "playing the busy tone");
}

QCoro::Task<void> PttTalkFloor::requestTalk(bool keepBuffer) {
  // Points into the current state, so it is used only before the setState below.
  const PttChannelInfo* channel = state().currentChannel();
  if (!channel || state().link != PttLinkStatus::ready || !state().audioAvailable) co_return;
  if (!channel->canTalk) {
    channel_.setNotice(PttNotice::notAllowed);
    co_return;
  }
  if (state().talk != PttTalk::idle) co_return;
  // The talk is idle here, so an own transmission on air is taken for one from another device.
  if (state().isOwnTransmission()) {
    channel_.setNotice(PttNotice::otherDevice);
    run(host_->tone(PttTone::busy), "playing the busy tone");
    co_return;
  }
  if (state().current && !channel->canPreempt) {
    channel_.setNotice(PttNotice::busy);
    run(host_->tone(PttTone::busy), "playing the busy tone");
    co_return;
  }
  // The system's talk keeps its buffer: the packets that came while the link was awaited are the
  // start of its speech.
  if (!keepBuffer) buffer_.clear();
  PttState s = state();
  // Set before the capture starts, so that its first packets are buffered and not counted as
  // dropped.
  s.talk = PttTalk::requesting;
  channel_.setState(std::move(s));
  link_.sendText(pttOpFrame("talk"));
  link_.keepAlive(false);
  const platform::AliveGuard alive = lifetime_.guard();
  captureFailedEvent_ = false;
  refusalNoticed_ = false;
  const bool capturing = co_await host_->startCapture();
  if (capturing || !alive) co_return;
  // The host may also report the refusal as a "captureFailed" event, before or after its answer:
  // whichever comes first gives the one notice.
  const bool noticed = std::exchange(captureFailedEvent_, false);
  // The talk may have ended during the wait, by a release, a busy answer or a "captureFailed"
  // event; then there is nothing left to give back.
  if (state().talk == PttTalk::idle) co_return;
  giveBack();
  keys_.reset();
  if (noticed) co_return;
  refusalNoticed_ = true;
  channel_.setNotice(panel_.inBackground() ? PttNotice::micBackground : PttNotice::micPermission);
}

QCoro::Task<void> PttTalkFloor::release() {
  if (state().talk == PttTalk::idle) co_return;
  systemTalk_ = false;
  // Turns the talk idle before the wait for the host, so a second release meanwhile returns above
  // and sends no second "release" frame.
  giveBack();
  co_await host_->stopCapture();
}

void PttTalkFloor::giveBack() {
  link_.sendText(pttOpFrame("release"));
  buffer_.clear();
  PttState s = state();
  s.talk = PttTalk::idle;
  s.floorExpiresAtMs.reset();
  channel_.setState(std::move(s));
}

void PttTalkFloor::hostPacket(const QByteArray& packet) {
  switch (state().talk) {
    case PttTalk::talking:
      if (link_.isOpen() && !packet.isEmpty() && packet.size() <= kMaxPacketBytes)
        link_.sendBinary(packet);
      else
        ++droppedPackets_;
      return;
    case PttTalk::requesting:
      // A full buffer turns new packets away and keeps the start of the speech: of 60 packets
      // before the grant, an ordinary request keeps the first 50, the system's talk all 60.
      if (buffer_.size() < (systemTalk_ ? kMaxSystemTalkBuffer : kMaxRequestBuffer))
        buffer_.append(packet);
      else
        ++droppedPackets_;
      return;
    case PttTalk::idle:
      // In the system's talk packets may come before the floor can be asked for; they are kept
      // only while the link is awaited.
      if (systemTalk_ && wakePending_ && buffer_.size() < kMaxSystemTalkBuffer)
        buffer_.append(packet);
      else
        ++droppedPackets_;
      return;
  }
}

void PttTalkFloor::onKey(bool pressed) {
  // Requesting counts as talking here, so a press before the server's answer withdraws the
  // request.
  const PttKeyTracker::Action action = pressed ? keys_.down(state().talk != PttTalk::idle, now()) : keys_.up(now());
  if (action == PttKeyTracker::Action::talk) run(requestTalk(), "asking for the floor");
  if (action == PttKeyTracker::Action::release) run(release(), "giving the floor back");
}

void PttTalkFloor::waitForSystemTalk() {
  wakePending_ = true;
  const platform::AliveGuard alive = lifetime_.guard();
  systemTalkTimer_ = timers_->singleShot(kSystemTalkWait, [this, alive] {
    // onReady, reset and the end of the system's talk clear wakePending_, so a callback that comes
    // after them does nothing.
    if (!alive || !wakePending_) return;
    wakePending_ = false;
    systemTalk_ = false;
    buffer_.clear();
    run(host_->stopCapture(), "stopping the capture");
  });
}

QCoro::Task<void> PttTalkFloor::resumeSystemTalk() {
  const platform::AliveGuard alive = lifetime_.guard();
  co_await requestTalk(true);
  // Still idle means the request was turned away. The host may be capturing without it, so it is
  // stopped directly: release and stopLocalCapture do nothing while idle.
  if (!alive || state().talk != PttTalk::idle) co_return;
  systemTalk_ = false;
  buffer_.clear();
  co_await host_->stopCapture();
}

QCoro::Task<void> PttTalkFloor::onSystemTalk(bool active, QString channelId) {
  keys_.reset();
  if (!active) {
    systemTalk_ = false;
    wakePending_ = false;
    systemTalkTimer_.cancel();
    buffer_.clear();
    co_await release();
    co_return;
  }
  systemTalk_ = true;
  buffer_.clear();
  const bool here = state().channelId == channelId;
  // With the last message at 10000 ms the link is used up to 30000 ms; from 30001 ms on it counts
  // as stale and is renewed first.
  if (here && state().link == PttLinkStatus::ready && now() - link_.lastMessageAt() <= kStaleAfter) {
    co_await resumeSystemTalk();
    co_return;
  }
  // Starts the wait before reconnecting or joining, so that an onReady during either finds it
  // pending.
  waitForSystemTalk();
  if (here) {
    if (state().link == PttLinkStatus::ready)
      log(QStringLiteral("[ptt] system talk on a stale socket: reconnecting first"));
    co_await channel_.reconnect(true);
  } else {
    co_await channel_.join(channelId, false, false);
  }
}

void PttTalkFloor::onCaptureFailed(const QString& reason) {
  // Read before the release, which turns the talk idle at once.
  const bool talking = state().talk != PttTalk::idle;
  if (talking) run(release(), "giving the floor back");
  keys_.reset();
  if (!talking && std::exchange(refusalNoticed_, false)) return;  // the refusal was told already
  // Tells a requestTalk still waiting for startCapture that the notice has been given.
  captureFailedEvent_ = true;
  channel_.setNotice(reason == u"permission"   ? PttNotice::micPermission
                     : reason == u"background" ? PttNotice::micBackground
                                               : PttNotice::micDevice);
}

void PttTalkFloor::onReady() {
  if (!wakePending_) return;
  wakePending_ = false;
  systemTalkTimer_.cancel();
  run(resumeSystemTalk(), "resuming the system talk");
}

bool PttTalkFloor::onGranted(const QString& transmissionId, qint64 expiresAtMs, bool held) {
  // Ends the local talk without sending "release", unlike the late grant below.
  if (held && state().isOwnTransmission()) {
    refuseTalk(PttNotice::otherDevice);
    return false;
  }
  // The talk was released before its grant came. The id is kept as ownFloor_ so that settle can
  // find the on-air record.
  if (state().talk == PttTalk::idle) {
    link_.sendText(pttOpFrame("release"));
    // Given back at once; an on-air record of it (the realtime grant came first) goes too.
    if (!transmissionId.isEmpty()) {
      ownFloor_ = transmissionId;
      channel_.setState(state());
    }
    return false;
  }
  if (!transmissionId.isEmpty()) ownFloor_ = transmissionId;
  PttState s = state();
  s.talk = PttTalk::talking;
  s.floorExpiresAtMs = expiresAtMs;
  channel_.setState(std::move(s));
  // The exchange empties the buffer, so each waiting packet goes once and in order, ahead of those
  // hostPacket now sends directly.
  for (const QByteArray& packet : std::exchange(buffer_, {}))
    if (!packet.isEmpty() && packet.size() <= kMaxPacketBytes) link_.sendBinary(packet);
  run(host_->tone(PttTone::granted), "playing the granted tone");
  return true;
}

void PttTalkFloor::onBusy(const msg::Busy& busy) {
  // The id is checked for presence first, as two unknown users would compare equal.
  const bool own = busy.ownDevice || (busy.userId && busy.userId == state().ownUserId);
  refuseTalk(own ? PttNotice::otherDevice : PttNotice::busy);
}

void PttTalkFloor::onEnded(const QString& reason) {
  const bool wasTalking = state().talk != PttTalk::idle;
  // Runs even when idle, to clear the buffer and a latched key; the notice and the tone are only
  // for a talk that was under way.
  stopTalking();
  if (!wasTalking) return;
  if (reason == u"preempted") channel_.setNotice(PttNotice::preempted);
  if (reason == u"timeout") channel_.setNotice(PttNotice::timeout);
  run(host_->tone(PttTone::end), "playing the end tone");
}

void PttTalkFloor::onError(const QString& code) {
  if (state().talk != PttTalk::idle) stopTalking();
  log(QStringLiteral("[ptt] the audio socket reported an error: ") + code);
  channel_.setNotice(code == u"VELK-PTT-LISTENER-ONLY" || code == u"VELK-PTT-DISABLED" ? PttNotice::notAllowed
                                                                                       : PttNotice::failed);
}

void PttTalkFloor::onLinkLost(bool waitForLink) {
  if (waitForLink)
    waitForSystemTalk();
  else
    run(stopLocalCapture(), "stopping the capture");
}

void PttTalkFloor::reset() {
  systemTalk_ = false;
  wakePending_ = false;
  systemTalkTimer_.cancel();
  buffer_.clear();
}

void PttTalkFloor::settle(PttState& next) {
  // Else the panel and the rows would show the own talk as someone's until the server's
  // release arrives.
  if (next.talk != PttTalk::idle || !ownFloor_) return;
  // Taken out, so one talk is settled once; remembering it lets gaveBack recognise a grant that
  // arrives later.
  const QString tx = *std::exchange(ownFloor_, std::nullopt);
  rememberGivenBack(tx);
  for (PttChannelInfo& c : next.channels)
    if (c.onAir && c.onAir->transmissionId == tx) c.onAir.reset();
}

void PttTalkFloor::rememberGivenBack(const QString& transmissionId) {
  constexpr qsizetype kKept = 8;
  if (transmissionId.isEmpty() || givenBack_.contains(transmissionId)) return;
  givenBack_.append(transmissionId);
  // The ninth id pushes out the oldest.
  if (givenBack_.size() > kKept) givenBack_.removeFirst();
}

}  // namespace tarn::ptt
