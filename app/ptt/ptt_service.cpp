#include "app/ptt/ptt_service.h"
#include "app/ptt/ptt_service_parts.h"

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/ws/websocket.h"
#include "app/ptt/ptt_api.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>

namespace tarn::ptt {
namespace {

using platform::Millis;

constexpr Millis kMembersPeriod{15000};
const QString kRejoinKey = QStringLiteral("velk.ptt.rejoin");
const QString kLeftDefaultKey = QStringLiteral("velk.ptt.left_default");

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

}  // namespace

namespace detail {

bool starInOrder(QList<PttChannelInfo>& channels, const QStringList& order) {
  QList<PttChannelInfo> next = pttApplyFavouriteOrder(channels, order);
  const bool changed = next != channels;
  channels = std::move(next);
  return changed;
}

}  // namespace detail

using detail::starInOrder;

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

void PttService::setState(PttState s) {
  // Once the own talk is given back (or ended) its on-air record is over here, else the panel
  // and the rows would show it as someone's talk until the server's release arrives.
  if (s.talk == PttTalk::idle && ownFloor_) {
    const QString tx = *std::exchange(ownFloor_, std::nullopt);
    rememberGivenBack(tx);
    for (PttChannelInfo& c : s.channels)
      if (c.onAir && c.onAir->transmissionId == tx) c.onAir.reset();
  }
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

void PttService::markForeground(bool tellHost) {
  if (foreground_) return;
  foreground_ = true;
  if (tellHost) updateHostPanel();
}

void PttService::announcePanel() {
  lastPanel_.clear();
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

}  // namespace tarn::ptt
