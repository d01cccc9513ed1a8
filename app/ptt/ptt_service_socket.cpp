// The push-to-talk service's answers to its audio socket: what each frame does to the channel
// and the floor, and what a closed or silent socket ends.
#include "app/ptt/ptt_service.h"
#include "app/ptt/ptt_service_parts.h"

namespace tarn::ptt {

using detail::log;

void PttService::onLinkMessage(const PttAudioMessage& message) {
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, msg::Ready>) {
          // Whatever was playing before a reconnect belongs to the old socket. It is remembered
          // here and cleared below, so its playback can still be ended.
          const std::optional<PttTransmission> was = state_.current;
          PttState s = state_;
          s.ownUserId = m.userId;
          s.link = PttLinkStatus::ready;
          s.linkError.reset();
          if (was) s.current.reset();
          for (PttChannelInfo& c : s.channels)
            if (c.id == s.channelId) {
              c.canTalk = m.canTalk;
              c.canPreempt = m.canPreempt;
              c.recorded = m.recorded;
            }
          setState(std::move(s));
          // Compared after ownUserId is set from this frame; an own talk had no playback to end.
          if (was && was->userId != state_.ownUserId) run(deps_.host->endPlayback(), "ending the playback");
          // Shows the own user at once in a list that is already there; loadMembers then replaces
          // the list.
          markMemberOnline(state_.ownUserId, QString());
          run(loadMembers(), "loading the members");
          // Comes last, when the state already says ready: requestTalk returns at once on a link
          // that is not.
          floor_.onReady();
        } else if constexpr (std::is_same_v<M, msg::Granted> || std::is_same_v<M, msg::Held>) {
          if (floor_.onGranted(m.transmissionId, m.expiresAtMs, std::is_same_v<M, msg::Held>))
            markMemberOnline(state_.ownUserId, QString());
        } else if constexpr (std::is_same_v<M, msg::Busy>) {
          floor_.onBusy(m);
        } else if constexpr (std::is_same_v<M, msg::Start>) {
          // A start without a user id counts as own only through ownDevice.
          const bool own = m.ownDevice || (m.userId && m.userId == state_.ownUserId);
          PttTransmission t{m.transmissionId, m.userId, m.displayName, m.priority};
          PttState s = state_;
          s.current = t;
          setState(std::move(s));
          setChannelFloor(state_.channelId, t);
          markMemberOnline(m.userId, m.displayName);
          if (!own) run(deps_.host->speaker(m.displayName), "naming the speaker");
        } else if constexpr (std::is_same_v<M, msg::Stop>) {
          // A stop for an older transmission is ignored: if t2 has started, a late stop for t1
          // must not silence it.
          if (!state_.current || state_.current->transmissionId != m.transmissionId) return;
          // Read while the transmission is still current, since the reset follows.
          const bool own = state_.isOwnTransmission();
          PttState s = state_;
          s.current.reset();
          setState(std::move(s));
          setChannelFloor(state_.channelId, std::nullopt);
          if (!own) {
            run(deps_.host->endPlayback(), "ending the playback");
            run(deps_.host->tone(PttTone::end), "playing the end tone");
          }
          run(loadHistory(), "loading the history");
        } else if constexpr (std::is_same_v<M, msg::Ended>) {
          floor_.onEnded(m.reason);
          run(loadHistory(), "loading the history");
        } else if constexpr (std::is_same_v<M, msg::Error>) {
          floor_.onError(m.code);
        } else if constexpr (std::is_same_v<M, msg::Audio>) {
          // Packets outside a transmission are dropped, and so are those of the own user, who
          // would otherwise hear themselves.
          if (!state_.current || state_.isOwnTransmission()) return;
          run(deps_.host->play(m.packet), "playing a packet");
        }
      },
      message);
}

void PttService::onLinkClosed(int generation, std::optional<int> closeCode) {
  // Once the channel has been left, a close is expected and changes nothing.
  if (!state_.channelId) return;
  const bool refusedCode = closeCode == 4401 || closeCode == 4403 || closeCode == 4404;
  // System talk asks for a fast reconnect, except after a refusal, which is never retried.
  const bool fast = floor_.inSystemTalk() && !refusedCode;
  // Told before the state is reset below, so the floor still sees the talk as it was when the
  // socket closed.
  floor_.onLinkLost(fast);
  if (state_.current) run(deps_.host->endPlayback(), "ending the playback");
  std::optional<PttLinkError> error;
  if (closeCode == 4401 || closeCode == 4403) error = PttLinkError::refused;
  if (closeCode == 4404) error = PttLinkError::notMember;
  if (error) log(QStringLiteral("[ptt] audio socket refused: %1").arg(*closeCode));
  // Failed is what the user sees, not a decision to stop. Code 1006 after a ready link gives
  // connecting; before one, failed with unreachable, and both reconnect. Code 4404 gives failed
  // with notMember and no reconnect.
  const bool failed = error || !link_.wasReady();
  PttState s = state_;
  s.talk = PttTalk::idle;
  s.current.reset();
  s.floorExpiresAtMs.reset();
  s.link = failed ? PttLinkStatus::failed : PttLinkStatus::connecting;
  if (failed)
    s.linkError = error.value_or(PttLinkError::unreachable);
  else
    s.linkError.reset();
  setState(std::move(s));
  if (!error) link_.reconnectLater(generation, fast);
}

void PttService::onLinkSilent(int generation) {
  // Read before the drop, because onLinkClosed sets the talk to idle. A system talk gets no
  // notice.
  const bool holding = state_.talk != PttTalk::idle && !floor_.inSystemTalk();
  link_.drop(generation);
  if (holding) setNotice(PttNotice::failed);
}

}  // namespace tarn::ptt
