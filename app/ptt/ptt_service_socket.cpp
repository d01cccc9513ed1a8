// The push-to-talk service's audio socket: connecting, its frames, keep-alive and closing.
#include "app/ptt/ptt_service.h"
#include "app/ptt/ptt_service_parts.h"

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/ws/websocket.h"
#include "app/ptt/ptt_api.h"

namespace tarn::ptt {
namespace {

using platform::Millis;

constexpr Millis kPingPeriod{15000};
constexpr Millis kAnswerWindow{5000};
// A peer that keeps sending bad frames must not flood the log: one line in ten seconds at most.
constexpr Millis kDropLogPeriod{10000};
constexpr Millis kSystemTalkReconnect{250};
constexpr Millis kOpenLimit{10000};

}  // namespace

using detail::log;

QCoro::Task<void> PttService::connect(int generation) {
  if (!state_.channelId) co_return;
  const QString channelId = *state_.channelId;
  const platform::AliveGuard alive = lifetime_.guard();
  readySinceConnect_ = false;
  ++connectAttempts_;
  std::shared_ptr<PttAudioConnection> connection;
  QString failure;
  try {
    const PttCredentials credentials = co_await deps_.credentials();
    // The service may have gone while the ticket was fetched (a sign-out, the app's end).
    if (!alive) co_return;
    const std::optional<QUrl> url =
        pttAudioUrl(credentials.serverUrl, channelId, std::nullopt,
                    credentials.ticket ? std::optional<QString>(credentials.ticket->reveal()) : std::nullopt);
    if (!url) throw std::invalid_argument("no server");
    if (!credentials.ticket && !credentials.accessToken) throw std::runtime_error("not signed in");
    std::unique_ptr<platform::WebSocketConnection> socket;
    if (deps_.openSocket) {
      socket = co_await deps_.openSocket(*url);
    } else {
      platform::WebSocketOptions options;
      options.connectTimeout = kOpenLimit;
      options.timers = deps_.timers;
      socket = co_await platform::connectWebSocket(*url, options);
    }
    connection = std::make_shared<PttAudioConnection>(
        std::move(socket),
        credentials.ticket ? std::nullopt : std::optional<QString>(credentials.accessToken->reveal()));
  } catch (const platform::WebSocketException&) {
    failure = QStringLiteral("WebSocketException");
  } catch (const std::invalid_argument&) {
    failure = QStringLiteral("NoServer");
  } catch (const std::exception&) {
    platform::noteHandledFailure("ptt", "no audio ticket: not signed in");
    failure = QStringLiteral("NotSignedIn");
  }
  if (!alive) {
    if (connection) connection->close();
    co_return;
  }
  if (!connection) {
    log(QStringLiteral("[ptt] audio socket not opened: ") + failure);
    onSocketClosed(generation, std::nullopt);
    co_return;
  }
  if (generation != generation_) {
    connection->close();
    co_return;
  }
  connection_ = connection;
  lastMessage_ = now();
  pingTimer_ = deps_.timers->periodic(kPingPeriod, [this] { startPing(); });
  run(readSocket(generation, connection), "reading the audio socket");
}

QCoro::Task<void> PttService::readSocket(int generation, std::shared_ptr<PttAudioConnection> connection) {
  const platform::AliveGuard alive = lifetime_.guard();
  for (;;) {
    const std::optional<platform::WebSocketFrame> frame = co_await connection->socket().next();
    if (!alive) co_return;
    if (!frame) break;
    QString why;
    const std::optional<PttAudioMessage> message =
        frame->binary ? decodeBinaryFrame(frame->data, &why) : decodeTextFrame(frame->text, &why);
    if (!message) {
      ++droppedFrames_;
      logDroppedFrame(why);
      continue;
    }
    onSocketMessage(generation, *message);
  }
  if (connection->isClosed() && connection_ != connection) co_return;  // closed by us
  onSocketClosed(generation, connection->socket().closeCode());
}

void PttService::logDroppedFrame(const QString& why) {
  const Millis t = now();
  if (dropLoggedAt_ && t - *dropLoggedAt_ < kDropLogPeriod) {
    ++dropsUnlogged_;
    return;
  }
  const QString since =
      dropsUnlogged_ > 0 ? QStringLiteral(" (%1 more dropped since the last line)").arg(dropsUnlogged_) : QString();
  log(QStringLiteral("[ptt] audio socket frame dropped: ") + why + since);
  dropLoggedAt_ = t;
  dropsUnlogged_ = 0;
}

void PttService::onSocketMessage(int generation, const PttAudioMessage& message) {
  if (generation != generation_) return;
  lastMessage_ = now();
  ++messagesSeen_;
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, msg::Ready>) {
          backoff_.reset();
          readySinceConnect_ = true;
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
          if (was && was->userId != state_.ownUserId) run(deps_.host->endPlayback(), "ending the playback");
          markMemberOnline(state_.ownUserId, QString());
          run(loadMembers(), "loading the members");
          if (wakePending_) {
            wakePending_ = false;
            systemTalkTimer_.cancel();
            run(resumeSystemTalk(), "resuming the system talk");
          }
        } else if constexpr (std::is_same_v<M, msg::Granted> || std::is_same_v<M, msg::Held>) {
          if (std::is_same_v<M, msg::Held> && state_.isOwnTransmission()) {
            refuseTalk(PttNotice::otherDevice);
            return;
          }
          if (state_.talk == PttTalk::idle) {
            sendFrame(pttOpFrame("release"));
            // Given back at once; an on-air record of it (the realtime grant came first) goes too.
            if (!m.transmissionId.isEmpty()) {
              ownFloor_ = m.transmissionId;
              setState(state_);
            }
            return;
          }
          if (!m.transmissionId.isEmpty()) ownFloor_ = m.transmissionId;
          PttState s = state_;
          s.talk = PttTalk::talking;
          s.floorExpiresAtMs = m.expiresAtMs;
          setState(std::move(s));
          markMemberOnline(state_.ownUserId, QString());
          for (const QByteArray& packet : std::exchange(buffer_, {}))
            if (!packet.isEmpty() && packet.size() <= kMaxPacketBytes && connection_) connection_->sendBinary(packet);
          run(deps_.host->tone(PttTone::granted), "playing the granted tone");
        } else if constexpr (std::is_same_v<M, msg::Busy>) {
          const bool own = m.ownDevice || (m.userId && m.userId == state_.ownUserId);
          refuseTalk(own ? PttNotice::otherDevice : PttNotice::busy);
        } else if constexpr (std::is_same_v<M, msg::Start>) {
          const bool own = m.ownDevice || (m.userId && m.userId == state_.ownUserId);
          PttTransmission t{m.transmissionId, m.userId, m.displayName, m.priority};
          PttState s = state_;
          s.current = t;
          setState(std::move(s));
          setChannelFloor(state_.channelId, t);
          markMemberOnline(m.userId, m.displayName);
          if (!own) run(deps_.host->speaker(m.displayName), "naming the speaker");
        } else if constexpr (std::is_same_v<M, msg::Stop>) {
          if (!state_.current || state_.current->transmissionId != m.transmissionId) return;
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
          const bool wasTalking = state_.talk != PttTalk::idle;
          stopTalking();
          if (wasTalking) {
            if (m.reason == u"preempted") setNotice(PttNotice::preempted);
            if (m.reason == u"timeout") setNotice(PttNotice::timeout);
            run(deps_.host->tone(PttTone::end), "playing the end tone");
          }
          run(loadHistory(), "loading the history");
        } else if constexpr (std::is_same_v<M, msg::Error>) {
          if (state_.talk != PttTalk::idle) {
            stopTalking();
          }
          log(QStringLiteral("[ptt] the audio socket reported an error: ") + m.code);
          setNotice(m.code == u"VELK-PTT-LISTENER-ONLY" || m.code == u"VELK-PTT-DISABLED" ? PttNotice::notAllowed
                                                                                          : PttNotice::failed);
        } else if constexpr (std::is_same_v<M, msg::Audio>) {
          if (!state_.current || state_.isOwnTransmission()) return;
          run(deps_.host->play(m.packet), "playing a packet");
        }
      },
      message);
}

void PttService::startPing(bool sendPing) {
  if (!connection_ || state_.link != PttLinkStatus::ready) return;
  if (sendPing) connection_->sendText(pttOpFrame("ping"));
  if (answerTimer_.isActive()) return;
  const int generation = generation_;
  const std::weak_ptr<PttAudioConnection> connection = connection_;
  // Counted, not timed: an answer in the same clock tick as the question still counts.
  const quint64 asked = messagesSeen_;
  const platform::AliveGuard alive = lifetime_.guard();
  answerTimer_ = deps_.timers->singleShot(kAnswerWindow, [this, alive, generation, connection, asked] {
    if (!alive || generation != generation_ || connection.lock() != connection_ || !connection_) return;
    if (messagesSeen_ != asked) return;
    log(QStringLiteral("[ptt] the audio socket stopped answering: reconnecting"));
    const bool holding = state_.talk != PttTalk::idle && !systemTalk_;
    connection_->close();
    onSocketClosed(generation, std::nullopt);
    if (holding) setNotice(PttNotice::failed);
  });
}

void PttService::onSocketClosed(int generation, std::optional<int> closeCode) {
  if (generation != generation_ || !state_.channelId) return;
  ++socketCloses_;
  if (std::shared_ptr<PttAudioConnection> c = std::exchange(connection_, nullptr)) c->close();
  pingTimer_.cancel();
  answerTimer_.cancel();
  const bool refusedCode = closeCode == 4401 || closeCode == 4403 || closeCode == 4404;
  const bool fast = systemTalk_ && !refusedCode;
  if (fast)
    waitForSystemTalk();
  else
    run(stopLocalCapture(), "stopping the capture");
  if (state_.current) run(deps_.host->endPlayback(), "ending the playback");
  reconnectTimer_.cancel();
  std::optional<PttLinkError> error;
  if (closeCode == 4401 || closeCode == 4403) error = PttLinkError::refused;
  if (closeCode == 4404) error = PttLinkError::notMember;
  if (error) log(QStringLiteral("[ptt] audio socket refused: %1").arg(*closeCode));
  const bool failed = error || !readySinceConnect_;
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
  if (error) return;
  Millis delay = kSystemTalkReconnect;
  if (!fast) {
    delay = backoff_.next();
  }
  const platform::AliveGuard alive = lifetime_.guard();
  reconnectTimer_ = deps_.timers->singleShot(delay, [this, alive, generation] {
    if (alive && generation == generation_) run(connect(generation), "reconnecting the audio socket");
  });
}

}  // namespace tarn::ptt
