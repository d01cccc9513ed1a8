#include "app/ptt/ptt_service.h"

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/ws/websocket.h"
#include "app/ptt/ptt_api.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>

namespace tarn::ptt {
namespace {

using platform::Millis;

constexpr Millis kPingPeriod{15000};
constexpr Millis kAnswerWindow{5000};
constexpr Millis kStaleAfter{20000};
constexpr Millis kMembersPeriod{15000};
constexpr Millis kSystemTalkReconnect{250};
constexpr Millis kSystemTalkWait{5000};
constexpr Millis kOpenLimit{10000};
constexpr Millis kHoldThreshold{400};
constexpr Millis kQuickTalkWait{5000};
constexpr Millis kQuickTalkLook{50};

const QString kRejoinKey = QStringLiteral("velk.ptt.rejoin");
const QString kLeftDefaultKey = QStringLiteral("velk.ptt.left_default");

void log(const QString& line) { qInfo().noquote() << line; }

// The state of a newly joined channel (or of none): nothing on air, nobody talking, no lists yet.
PttState withChannel(PttState s, std::optional<QString> channelId, PttLinkStatus link) {
  s.channelId = std::move(channelId);
  s.link = link;
  s.linkError.reset();
  s.current.reset();
  s.floorExpiresAtMs.reset();
  s.talk = PttTalk::idle;
  s.history.clear();
  s.members.clear();
  return s;
}

// Stars the channels in `order` (1 for the first) and unstars the rest; whether any changed.
bool starInOrder(QList<PttChannelInfo>& channels, const QStringList& order) {
  QList<PttChannelInfo> next = pttApplyFavouriteOrder(channels, order);
  const bool changed = next != channels;
  channels = std::move(next);
  return changed;
}

}  // namespace

const PttChannelInfo* PttState::currentChannel() const {
  if (!channelId) return nullptr;
  for (const PttChannelInfo& c : channels)
    if (c.id == *channelId) return &c;
  return nullptr;
}

bool PttState::isOwnTransmission() const {
  return current && current->userId && ownUserId && *current->userId == *ownUserId;
}

PttAudioConnection::PttAudioConnection(std::unique_ptr<platform::WebSocketConnection> socket,
                                       std::optional<QString> accessToken)
    : socket_(std::move(socket)) {
  if (accessToken) {
    accessToken_ = types::SecretText(*accessToken);
    socket_->sendText(pttAuthFrame(*accessToken));
  }
}

PttAudioConnection::~PttAudioConnection() = default;

void PttAudioConnection::sendText(const QString& text) {
  if (!closed_) socket_->sendText(text);
}
void PttAudioConnection::sendBinary(const QByteArray& bytes) {
  if (!closed_) socket_->sendBinary(bytes);
}
void PttAudioConnection::close() {
  if (std::exchange(closed_, true)) return;
  platform::detach(socket_->close(1000, {}, Millis(2000)), QStringLiteral("ptt: closing the audio socket"));
}
QString PttAudioConnection::toString() const {
  return QStringLiteral("PttAudioConnection(accessToken: %1, closed: %2)")
      .arg(accessToken_ ? accessToken_->toString() : QStringLiteral("none"), closed_ ? u"true" : u"false");
}

PttKeyTracker::Action PttKeyTracker::down(bool talking, Millis now) {
  if (down_) return Action::none;  // auto-repeat
  down_ = true;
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
  if (now - *pressed >= kHoldThreshold) return Action::release;
  latched_ = true;
  return Action::none;
}

PttService::PttService(PttServiceDeps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), lastUsed_(deps_.store) {
  Q_ASSERT(deps_.clock && deps_.timers && deps_.host);
  lastMessage_ = now();
  hostEvents_ = deps_.host->listen([this](const PttHostEvent& e) { onHostEvent(e); });
  QObject::connect(&lastUsed_, &PttLastUsedChannel::changed, this, &PttService::stateChanged);
  run(lastUsed_.load(), "reading the last used channel");
}

PttService::~PttService() {
  ++generation_;
  lifetime_.end();
  hostEvents_.cancel();
  if (connection_) connection_->close();
}

Millis PttService::now() const { return deps_.clock->monotonic(); }

template <typename T>
void PttService::run(QCoro::Task<T> task, const char* what) {
  platform::detach(std::move(task), QStringLiteral("ptt: ") + QLatin1String(what));
}

void PttService::setState(PttState s) {
  state_ = std::move(s);
  updateHostPanel();
  emit stateChanged();
}

// Sent when what the panel shows changed (ready, start, stop, ended, granted, held, release,
// a foreground join, new texts), never before a screen handed the texts over.
void PttService::updateHostPanel() {
  const PttChannelInfo* c = state_.currentChannel();
  if (!c || !panelTexts_) return;
  const PttPanelTexts& t = *panelTexts_;
  QString status;
  if (state_.talk == PttTalk::talking)
    status = t.own;
  else if (!c->onAir && !state_.current)
    status = t.ready;
  else if (state_.isOwnTransmission())
    status = t.otherDevice;
  else
    status =
        QString(t.talkingNow)
            .replace(QStringLiteral("{name}"), state_.current ? state_.current->displayName : c->onAir->displayName);
  QVariantMap panel{{QStringLiteral("channelId"), c->id},
                    {QStringLiteral("channelName"), c->name},
                    {QStringLiteral("status"), status},
                    {QStringLiteral("talkLabel"), t.talk},
                    {QStringLiteral("stopLabel"), t.stop},
                    {QStringLiteral("leaveLabel"), t.leave},
                    {QStringLiteral("talking"), state_.talk != PttTalk::idle},
                    {QStringLiteral("microphone"), foreground_ && c->canTalk}};
  if (panel == lastPanel_) return;
  lastPanel_ = panel;
  run(deps_.host->service(panel), "sending the host's panel");
}

void PttService::setPanelTexts(PttPanelTexts texts) {
  if (panelTexts_ == texts) return;
  panelTexts_ = std::move(texts);
  updateHostPanel();
}

void PttService::markForeground() {
  if (foreground_) return;
  foreground_ = true;
  updateHostPanel();
}

void PttService::setNotice(PttNotice notice) {
  PttState s = state_;
  s.notice = notice;
  ++s.noticeSeq;
  setState(std::move(s));
}

void PttService::sendFrame(const QString& text) {
  if (connection_) connection_->sendText(text);
}

// ---- start, channels, joining ----

QCoro::Task<void> PttService::start() {
  const platform::AliveGuard alive = lifetime_.guard();
  const bool audio = co_await deps_.host->capabilities();
  if (!alive) co_return;
  PttState s = state_;
  s.audioAvailable = audio;
  setState(std::move(s));
  co_await refreshChannels();
}

QCoro::Task<void> PttService::loadPreferences() {
  if (preferencesLoaded_ || !deps_.store) {
    preferencesLoaded_ = true;
    co_return;
  }
  const platform::AliveGuard alive = lifetime_.guard();
  std::optional<QString> left, rejoin;
  try {
    left = co_await deps_.store->read(kLeftDefaultKey);
    rejoin = co_await deps_.store->read(kRejoinKey);
  } catch (...) {
    platform::noteHandledFailure("ptt", "the stored channel choices were not read; none are used");
  }
  if (!alive) co_return;
  preferencesLoaded_ = true;
  if (left) {
    const QJsonDocument doc = QJsonDocument::fromJson(left->toUtf8());
    if (doc.isArray())
      for (const QJsonValue& v : doc.array())
        if (v.isString()) leftDefault_.insert(v.toString());
  }
  if (!rejoinId_ && !storedRejoinDropped_ && rejoin && !rejoin->isEmpty()) rejoinId_ = rejoin;
}

QCoro::Task<void> PttService::refreshChannels() {
  const platform::AliveGuard alive = lifetime_.guard();
  const int account = accountGeneration_;
  // A list of the account that was active when the load began is not shown for another.
  const auto current = [&] { return alive && account == accountGeneration_; };
  std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
  QList<PttChannelInfo> channels;
  bool ok = false;
  if (api) {
    try {
      channels = co_await loadAllChannels(api);
      ok = true;
    } catch (...) {
      platform::noteHandledFailure("ptt", "the channel list was not loaded; the old one stays");
    }
  }
  if (!current()) co_return;
  PttState s = state_;
  s.channelsLoaded = true;
  s.channelsFailed = !ok;
  if (ok) s.channels = channels;
  setState(std::move(s));
  if (!ok) co_return;
  // The etag of the favourites these channels show: a save names it, so a change made elsewhere
  // meanwhile is seen (412) rather than overwritten.
  try {
    const PttFavourites favourites = co_await api->group<PttApi>().getFavourites();
    if (current()) {
      favouritesEtag_ = favourites.etag;
      // Another device may have saved between the two reads: the stars shown are the ones this
      // etag names, or the next save would drop that change.
      PttState next = state_;
      if (starInOrder(next.channels, favourites.channelIds)) setState(std::move(next));
    }
  } catch (...) {
    platform::noteHandledFailure("ptt", "the favourites' version was not read; a save fetches it");
  }
  if (!current()) co_return;
  if (state_.channelId && !state_.currentChannel()) {
    co_await clearChannel();  // the joined channel is gone
  } else if (const PttChannelInfo* c = state_.currentChannel()) {
    run(deps_.host->join(c->id, c->name), "telling the host the joined channel");
  }
  if (!current()) co_return;
  co_await autoJoin();
}

QCoro::Task<void> PttService::autoJoin() {
  if (autoJoinDone_) co_return;
  const platform::AliveGuard alive = lifetime_.guard();
  const int account = accountGeneration_;
  co_await loadPreferences();
  if (!alive || autoJoinDone_ || account != accountGeneration_) co_return;
  const bool candidate = std::any_of(state_.channels.begin(), state_.channels.end(), [&](const PttChannelInfo& c) {
    return c.isDefault || (rejoinId_ && c.id == *rejoinId_);
  });
  if (!candidate) co_return;
  autoJoinDone_ = true;
  const std::optional<QString> hostJoined = co_await deps_.host->joined();
  if (!alive || account != accountGeneration_ || state_.channelId || hostJoined) co_return;
  std::optional<QString> target;
  if (rejoinId_)
    for (const PttChannelInfo& c : state_.channels)
      if (c.id == *rejoinId_ && c.enabled) {
        target = c.id;
        break;
      }
  if (!target)
    for (const PttChannelInfo& c : state_.channels)
      if (c.isDefault && c.enabled && !leftDefault_.contains(c.id)) {
        target = c.id;
        break;
      }
  if (target) co_await join(*target, true, true);
}

QCoro::Task<void> PttService::join(QString channelId, bool automatic, bool foreground) {
  if (channelId.isEmpty()) co_return;  // "/ptt/" without an id joins nothing
  const platform::AliveGuard alive = lifetime_.guard();
  if (foreground && !automatic) {
    markLeftDefault(channelId, false);
    rememberRejoin(channelId);
  }
  if (state_.channelId == channelId && state_.link == PttLinkStatus::failed) {
    if (foreground) foreground_ = true;
    co_await retryLink();
    co_return;
  }
  if (state_.channelId == channelId && state_.link != PttLinkStatus::off) {
    if (foreground && !foreground_) {
      foreground_ = true;
      updateHostPanel();
    }
    co_return;
  }
  co_await disconnect(false);
  if (!alive) co_return;
  const int generation = ++generation_;
  setState(withChannel(state_, channelId, PttLinkStatus::connecting));
  membersTimer_ = deps_.timers->periodic(kMembersPeriod, [this] { run(loadMembers(), "loading the members"); });
  run(loadMembers(), "loading the members");
  backoff_.reset();
  foreground_ = foreground;
  const PttChannelInfo* c = state_.currentChannel();
  run(deps_.host->join(channelId, c ? c->name : QString()), "telling the host the joined channel");
  run(loadHistory(), "loading the history");
  co_await connect(generation);
}

QCoro::Task<void> PttService::leave() {
  if (const PttChannelInfo* c = state_.currentChannel(); c && c->isDefault) markLeftDefault(c->id, true);
  if (state_.channelId && rejoinId_ == state_.channelId) rememberRejoin(std::nullopt);
  co_await clearChannel();
}

QCoro::Task<void> PttService::clearChannel() {
  ++generation_;
  systemTalk_ = false;
  wakePending_ = false;
  systemTalkTimer_.cancel();
  reconnectTimer_.cancel();
  pingTimer_.cancel();
  answerTimer_.cancel();
  membersTimer_.cancel();
  const PttTalk talk = state_.talk;
  const bool onAir = state_.current.has_value();
  std::shared_ptr<PttAudioConnection> connection = std::exchange(connection_, nullptr);
  buffer_.clear();
  const bool wasJoined = state_.channelId.has_value();
  setState(withChannel(state_, std::nullopt, PttLinkStatus::off));
  if (wasJoined) run(deps_.host->stopService(), "stopping the host's channel");
  if (talk != PttTalk::idle) run(deps_.host->stopCapture(), "stopping the capture");
  if (onAir) run(deps_.host->endPlayback(), "ending the playback");
  if (connection) connection->close();
  co_return;
}

QCoro::Task<void> PttService::changeAccount() {
  ++accountGeneration_;
  autoJoinDone_ = false;
  favouritesEtag_.reset();
  // The choice is device-wide but was made for the account that left; another account may have
  // a channel of the same id, which it never joined by itself.
  if (!preferencesLoaded_) storedRejoinDropped_ = true;
  if (rejoinId_) {
    rememberRejoin(std::nullopt);
  } else if (deps_.store) {
    run(deps_.store->write(kRejoinKey, std::nullopt), "forgetting the channel to rejoin");
  }
  const platform::AliveGuard alive = lifetime_.guard();
  co_await clearChannel();
  if (!alive) co_return;
  PttState s = state_;
  s.channels.clear();
  s.channelsLoaded = false;
  s.channelsFailed = false;
  s.ownUserId.reset();
  s.linkError.reset();
  setState(std::move(s));
  co_await refreshChannels();
}

QCoro::Task<void> PttService::disconnect(bool keepCapture) {
  reconnectTimer_.cancel();
  pingTimer_.cancel();
  const platform::AliveGuard alive = lifetime_.guard();
  if (keepCapture) {
    PttState s = state_;
    s.talk = PttTalk::idle;
    s.floorExpiresAtMs.reset();
    setState(std::move(s));
  } else {
    co_await stopLocalCapture();
    if (!alive) co_return;
  }
  if (std::shared_ptr<PttAudioConnection> c = std::exchange(connection_, nullptr)) c->close();
  if (state_.current) co_await deps_.host->endPlayback();
}

QCoro::Task<void> PttService::reconnect(bool keepCapture) {
  if (!state_.channelId) co_return;
  const platform::AliveGuard alive = lifetime_.guard();
  co_await disconnect(keepCapture);
  if (!alive) co_return;
  const int generation = ++generation_;
  backoff_.reset();
  PttState s = state_;
  s.link = PttLinkStatus::connecting;
  s.linkError.reset();
  setState(std::move(s));
  co_await connect(generation);
}

QCoro::Task<void> PttService::retryLink() {
  if (state_.channelId && state_.link != PttLinkStatus::ready) co_await reconnect();
}

void PttService::onNetworkChanged() {
  if (!state_.channelId) return;
  if (state_.link == PttLinkStatus::ready) {
    startPing();
  } else if (state_.linkError != PttLinkError::refused && state_.linkError != PttLinkError::notMember) {
    run(reconnect(), "reconnecting after a network change");
  }
}

void PttService::rememberRejoin(std::optional<QString> id) {
  if (id == rejoinId_) return;
  rejoinId_ = id;
  if (deps_.store) run(deps_.store->write(kRejoinKey, id), "storing the channel to rejoin");
}

void PttService::markLeftDefault(const QString& id, bool add) {
  if (leftDefault_.contains(id) == add) return;
  if (add)
    leftDefault_.insert(id);
  else
    leftDefault_.remove(id);
  QStringList sorted(leftDefault_.begin(), leftDefault_.end());
  sorted.sort();
  if (deps_.store)
    run(deps_.store->write(
            kLeftDefaultKey,
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact))),
        "storing the default channels left");
}

// ---- the audio socket ----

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
      log(QStringLiteral("[ptt] audio socket frame dropped: ") + why);
      continue;
    }
    onSocketMessage(generation, *message);
  }
  if (connection->isClosed() && connection_ != connection) co_return;  // closed by us
  onSocketClosed(generation, connection->socket().closeCode());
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
            return;
          }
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
          run(stopLocalCapture(), "stopping the capture");
          PttState s = state_;
          s.talk = PttTalk::idle;
          s.floorExpiresAtMs.reset();
          setState(std::move(s));
          keys_.reset();
          if (wasTalking) {
            if (m.reason == u"preempted") setNotice(PttNotice::preempted);
            if (m.reason == u"timeout") setNotice(PttNotice::timeout);
            run(deps_.host->tone(PttTone::end), "playing the end tone");
          }
          run(loadHistory(), "loading the history");
        } else if constexpr (std::is_same_v<M, msg::Error>) {
          if (state_.talk != PttTalk::idle) {
            run(stopLocalCapture(), "stopping the capture");
            PttState s = state_;
            s.talk = PttTalk::idle;
            s.floorExpiresAtMs.reset();
            setState(std::move(s));
            keys_.reset();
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

// ---- floor and talking ----

QCoro::Task<void> PttService::stopLocalCapture() {
  buffer_.clear();
  if (state_.talk != PttTalk::idle) co_await deps_.host->stopCapture();
}

void PttService::refuseTalk(PttNotice notice) {
  run(stopLocalCapture(), "stopping the capture");
  PttState s = state_;
  s.talk = PttTalk::idle;
  s.floorExpiresAtMs.reset();
  setState(std::move(s));
  keys_.reset();
  setNotice(notice);
  run(deps_.host->tone(PttTone::busy), "playing the busy tone");
}

QCoro::Task<void> PttService::requestTalk(bool keepBuffer) {
  const PttChannelInfo* channel = state_.currentChannel();
  if (!channel || state_.link != PttLinkStatus::ready || !state_.audioAvailable) co_return;
  if (!channel->canTalk) {
    setNotice(PttNotice::notAllowed);
    co_return;
  }
  if (state_.talk != PttTalk::idle) co_return;
  if (state_.isOwnTransmission()) {
    setNotice(PttNotice::otherDevice);
    run(deps_.host->tone(PttTone::busy), "playing the busy tone");
    co_return;
  }
  if (state_.current && !channel->canPreempt) {
    setNotice(PttNotice::busy);
    run(deps_.host->tone(PttTone::busy), "playing the busy tone");
    co_return;
  }
  if (!keepBuffer) buffer_.clear();
  PttState s = state_;
  s.talk = PttTalk::requesting;
  setState(std::move(s));
  sendFrame(pttOpFrame("talk"));
  startPing(false);
  const platform::AliveGuard alive = lifetime_.guard();
  captureFailedEvent_ = false;
  refusalNoticed_ = false;
  const bool capturing = co_await deps_.host->startCapture();
  if (capturing || !alive) co_return;
  // The host may also report the refusal as a "captureFailed" event, before or after its answer:
  // whichever comes first gives the one notice.
  const bool noticed = std::exchange(captureFailedEvent_, false);
  if (state_.talk == PttTalk::idle) co_return;
  sendFrame(pttOpFrame("release"));
  buffer_.clear();
  PttState undone = state_;
  undone.talk = PttTalk::idle;
  undone.floorExpiresAtMs.reset();
  setState(std::move(undone));
  keys_.reset();
  if (noticed) co_return;
  refusalNoticed_ = true;
  setNotice(foreground_ ? PttNotice::micPermission : PttNotice::micBackground);
}

QCoro::Task<void> PttService::release() {
  if (state_.talk == PttTalk::idle) co_return;
  systemTalk_ = false;
  sendFrame(pttOpFrame("release"));
  buffer_.clear();
  PttState s = state_;
  s.talk = PttTalk::idle;
  s.floorExpiresAtMs.reset();
  setState(std::move(s));
  co_await deps_.host->stopCapture();
}

void PttService::hostPacket(const QByteArray& packet) {
  switch (state_.talk) {
    case PttTalk::talking:
      if (connection_ && !packet.isEmpty() && packet.size() <= kMaxPacketBytes)
        connection_->sendBinary(packet);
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
      if (systemTalk_ && wakePending_ && buffer_.size() < kMaxSystemTalkBuffer)
        buffer_.append(packet);
      else
        ++droppedPackets_;
      return;
  }
}

void PttService::onKey(bool pressed) {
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
          if (e.channelId == state_.channelId && state_.link != PttLinkStatus::ready)
            run(reconnect(), "reconnecting on a wake");
        } else if constexpr (std::is_same_v<E, PttHostJoin>) {
          markLeftDefault(e.channelId, false);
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
  wakePending_ = true;
  const platform::AliveGuard alive = lifetime_.guard();
  systemTalkTimer_ = deps_.timers->singleShot(kSystemTalkWait, [this, alive] {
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
    systemTalkTimer_.cancel();
    buffer_.clear();
    co_await release();
    co_return;
  }
  systemTalk_ = true;
  buffer_.clear();
  const bool here = state_.channelId == channelId;
  if (here && state_.link == PttLinkStatus::ready && now() - lastMessage_ <= kStaleAfter) {
    co_await resumeSystemTalk();
    co_return;
  }
  waitForSystemTalk();
  if (here) {
    if (state_.link == PttLinkStatus::ready)
      log(QStringLiteral("[ptt] system talk on a stale socket: reconnecting first"));
    co_await reconnect(true);
  } else {
    co_await join(channelId, false, false);
  }
}

// ---- members, history, floor edits ----

void PttService::markMemberOnline(const std::optional<QString>& userId, const QString& displayName) {
  if (!userId || state_.members.isEmpty()) return;
  for (const PttMember& m : state_.members)
    if (m.userId == *userId && m.online) return;
  PttState s = state_;
  QList<PttMember> next;
  if (std::none_of(s.members.begin(), s.members.end(), [&](const PttMember& m) { return m.userId == *userId; }))
    next.append(PttMember{*userId, displayName, QString(), true});
  for (PttMember m : s.members) {
    if (m.userId == *userId) m.online = true;
    next.append(m);
  }
  s.members = next;
  setState(std::move(s));
}

void PttService::setChannelFloor(const std::optional<QString>& channelId, const std::optional<PttTransmission>& floor) {
  if (!channelId) return;
  PttState s = state_;
  for (PttChannelInfo& c : s.channels)
    if (c.id == *channelId) c.onAir = floor;
  setState(std::move(s));
}

// Loads one list of the joined channel and keeps it while the same channel stays joined;
// a failure keeps the old list.
template <typename T>
QCoro::Task<std::optional<QList<T>>> PttService::loadForJoined(
    QCoro::Task<QList<T>> (*load)(std::shared_ptr<core::ApiClient>, QString), const char* failure) {
  if (!state_.channelId || !deps_.api) co_return std::nullopt;
  const QString channelId = *state_.channelId;
  const platform::AliveGuard alive = lifetime_.guard();
  std::optional<QList<T>> out;
  try {
    std::shared_ptr<core::ApiClient> api = deps_.api();
    if (!api) co_return std::nullopt;
    out = co_await load(api, channelId);
  } catch (...) {
    platform::noteHandledFailure("ptt", failure);
    co_return std::nullopt;
  }
  if (!alive || state_.channelId != channelId) co_return std::nullopt;
  co_return out;
}

QCoro::Task<void> PttService::loadMembers() {
  const platform::AliveGuard alive = lifetime_.guard();
  std::optional<QList<PttMember>> members =
      co_await loadForJoined<PttMember>(&ptt::loadMembers, "the member list was not loaded; the old one stays");
  if (!alive || !members) co_return;
  PttState s = state_;
  s.members = *members;
  setState(std::move(s));
  if (state_.current) markMemberOnline(state_.current->userId, state_.current->displayName);
}

QCoro::Task<void> PttService::loadHistory() {
  const platform::AliveGuard alive = lifetime_.guard();
  std::optional<QList<PttHistoryItem>> history = co_await loadForJoined<PttHistoryItem>(
      &ptt::loadHistory, "the recent transmissions were not loaded; the old ones stay");
  if (!alive || !history) co_return;
  PttState s = state_;
  s.history = *history;
  setState(std::move(s));
}

void PttService::onRealtimeEvent(const core::TopicEvent& event) {
  const QJsonValue channelValue = event.data.value(QStringLiteral("channel_id"));
  if (!channelValue.isString()) return;
  const QString channelId = channelValue.toString();
  const QJsonObject& d = event.data;
  const auto textOr = [&](const char* key) {
    const QJsonValue v = d.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
  };
  if (event.type == u"ptt.floor_granted") {
    if (!d.value(QStringLiteral("transmission_id")).isString()) return;
    const QJsonValue user = d.value(QStringLiteral("user_id"));
    const std::optional<QString> userId = user.isString() ? std::optional<QString>(user.toString()) : std::nullopt;
    if (channelId == state_.channelId) markMemberOnline(userId, textOr("display_name"));
    setChannelFloor(channelId, PttTransmission{textOr("transmission_id"), userId, textOr("display_name"),
                                               d.value(QStringLiteral("priority")) == QJsonValue(true)});
  } else if (event.type == u"ptt.floor_released") {
    for (const PttChannelInfo& c : state_.channels) {
      if (c.id != channelId) continue;
      if (!c.onAir || c.onAir->transmissionId == textOr("transmission_id")) setChannelFloor(channelId, std::nullopt);
      break;
    }
    if (channelId == state_.channelId) run(loadHistory(), "loading the history");
  } else if (event.type == u"ptt.channel_updated") {
    run(refreshChannels(), "reloading the channels");
  } else if (event.type == u"ptt.presence_changed") {
    const QJsonValue user = d.value(QStringLiteral("user_id"));
    const QJsonValue online = d.value(QStringLiteral("online"));
    if (!user.isString() || !online.isBool()) return;
    PttState s = state_;
    if (d.value(QStringLiteral("joined_count")).isDouble())
      for (PttChannelInfo& c : s.channels)
        if (c.id == channelId) c.joinedCount = int(d.value(QStringLiteral("joined_count")).toDouble());
    setState(std::move(s));
    if (channelId != state_.channelId) return;
    if (online.toBool()) {
      markMemberOnline(user.toString(), QString());
    } else if (!(user.toString() == state_.ownUserId && state_.link == PttLinkStatus::ready)) {
      PttState next = state_;
      bool changed = false;
      for (PttMember& m : next.members)
        if (m.userId == user.toString() && m.online) {
          m.online = false;
          changed = true;
        }
      if (changed) setState(std::move(next));
    }
  }
}

// ---- favourites and direct channels ----

QCoro::Task<bool> PttService::toggleFavourite(QString channelId) {
  const std::optional<QStringList> next = toggleFavouriteIds(pttFavouriteIds(state_.channels), channelId);
  if (!next) co_return false;
  const QList<PttChannelInfo> before = state_.channels;
  const auto apply = [this](const QStringList& order) {
    PttState s = state_;
    starInOrder(s.channels, order);
    setState(std::move(s));
  };
  apply(*next);
  const platform::AliveGuard alive = lifetime_.guard();
  std::exception_ptr failure;
  try {
    std::shared_ptr<core::ApiClient> api = deps_.api();
    // Without the list's etag the ids above may miss another device's change: the save reads
    // the list first and toggles on it.
    QCoro::Task<PttFavourites> saving = saveFavouriteToggle(api, favouritesEtag_, *next, channelId);
    const PttFavourites saved = co_await saving;
    if (alive) {
      favouritesEtag_ = saved.etag;
      if (saved.channelIds != *next) apply(saved.channelIds);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return true;
  if (alive) {
    // Only this toggle is undone: a later toggle made meanwhile keeps its own change.
    PttState s = state_;
    const PttChannelInfo* old = nullptr;
    for (const PttChannelInfo& c : before)
      if (c.id == channelId) old = &c;
    QStringList restored;
    QList<std::pair<int, QString>> order;
    for (const PttChannelInfo& c : s.channels)
      if (c.id != channelId && c.favourite) order.append({*c.favourite, c.id});
    if (old && old->favourite) order.append({*old->favourite, channelId});
    std::sort(order.begin(), order.end());
    for (const auto& p : order) restored.append(p.second);
    apply(restored);
    run(refreshChannels(), "reloading the channels");
  }
  std::rethrow_exception(failure);
}

QCoro::Task<PttChannelInfo> PttService::startDirectChannel(QStringList memberIds) {
  const platform::AliveGuard alive = lifetime_.guard();
  const PttChannelInfo channel = co_await createDirectChannel(deps_.api(), memberIds);
  if (!alive) co_return channel;
  if (std::none_of(state_.channels.begin(), state_.channels.end(),
                   [&](const PttChannelInfo& c) { return c.id == channel.id; })) {
    PttState s = state_;
    s.channels.append(channel);
    s.channelsLoaded = true;
    s.channelsFailed = false;
    setState(std::move(s));
  }
  co_await switchTo(channel.id);
  if (alive) run(refreshChannels(), "reloading the channels");
  co_return channel;
}

QCoro::Task<void> PttService::leaveDirectChannel(QString channelId) {
  const platform::AliveGuard alive = lifetime_.guard();
  co_await deps_.api()->group<PttApi>().leaveDirectChannel(channelId);
  if (!alive) co_return;
  if (rejoinId_ == channelId) rememberRejoin(std::nullopt);
  if (state_.channelId == channelId) co_await clearChannel();
  if (!alive) co_return;
  PttState s = state_;
  s.channels.erase(
      std::remove_if(s.channels.begin(), s.channels.end(), [&](const PttChannelInfo& c) { return c.id == channelId; }),
      s.channels.end());
  setState(std::move(s));
  run(refreshChannels(), "reloading the channels");
}

QCoro::Task<void> PttService::switchTo(QString channelId) {
  if (channelId.isEmpty()) co_return;
  lastUsed_.set(channelId);
  co_await join(channelId);
}

QCoro::Task<void> PttService::pressQuickTalk(QString channelId) {
  if (channelId.isEmpty()) co_return;
  const platform::AliveGuard alive = lifetime_.guard();
  pendingQuickTalk_ = channelId;
  lastUsed_.set(channelId);
  if (state_.channelId != channelId || state_.link == PttLinkStatus::off) {
    co_await join(channelId);
    if (!alive) co_return;
  }
  const auto held = [&] { return pendingQuickTalk_ == channelId && state_.channelId == channelId; };
  for (Millis waited{0}; held() && state_.link != PttLinkStatus::ready && waited < kQuickTalkWait;
       waited += kQuickTalkLook) {
    QCoro::Task<bool> looking = deps_.timers->wait(kQuickTalkLook);
    co_await std::move(looking);
    if (!alive) co_return;
  }
  if (held() && state_.link == PttLinkStatus::ready) co_await requestTalk();
}

QCoro::Task<void> PttService::releaseQuickTalk() {
  pendingQuickTalk_.reset();
  co_await release();
}

QString toString(PttLinkStatus s) {
  static const char* names[] = {"off", "connecting", "ready", "failed"};
  return QStringLiteral("PttLinkStatus.") + QLatin1String(names[int(s)]);
}
QString toString(PttTalk t) {
  static const char* names[] = {"idle", "requesting", "talking"};
  return QStringLiteral("PttTalk.") + QLatin1String(names[int(t)]);
}
QString toString(PttNotice n) {
  static const char* names[] = {"busy",          "otherDevice", "preempted",  "timeout", "micPermission",
                                "micBackground", "micDevice",   "notAllowed", "failed"};
  return QStringLiteral("PttNotice.") + QLatin1String(names[int(n)]);
}

}  // namespace tarn::ptt
