/*
 * Runs the push-to-talk session: it loads the channels, joins and leaves them, and passes the
 * host's events to the parts that handle the link, the floor, the panel and the remembered
 * choices. Starting leads to a channel refresh, which may join a channel by itself, and joining
 * replaces the state and opens the link. The code here changes the shared state by copying it,
 * editing the copy and handing it to setState(). The coroutines can resume after the service has
 * ended or the account has changed, so they check a lifetime guard, and where needed an account
 * generation, before touching members.
 */
#include "app/ptt/ptt_service.h"
#include "app/ptt/ptt_service_parts.h"

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/ws/websocket.h"
#include "app/ptt/ptt_api.h"

#include <algorithm>

namespace tarn::ptt {
namespace {

using platform::Millis;

constexpr Millis kMembersPeriod{15000};

// The state of a newly joined channel (or of none): nothing on air, nobody talking, no lists yet.
PttState withChannel(PttState s, std::optional<QString> channelId, PttLinkStatus link) {
  // Channels, notices and the own user id are not touched, so they outlive a change of channel.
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

// Tells whether any star changed, so that a caller can skip publishing an identical state.
bool starInOrder(QList<PttChannelInfo>& channels, const QStringList& order) {
  QList<PttChannelInfo> next = pttApplyFavouriteOrder(channels, order);
  const bool changed = next != channels;
  channels = std::move(next);
  return changed;
}

}  // namespace detail

using detail::starInOrder;

PttService::PttService(PttServiceDeps deps, QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      link_({deps_.clock, deps_.timers, deps_.credentials, deps_.openSocket}, *this),
      lastUsed_(deps_.store),
      panel_(deps_.host, state_),
      choices_(deps_.store),
      floor_(*this, link_, deps_.host, panel_, deps_.clock, deps_.timers) {
  // Clock, timers and host are required; the API factory may be empty, which refreshChannels()
  // treats as a failed load.
  Q_ASSERT(deps_.clock && deps_.timers && deps_.host);
  hostEvents_ = deps_.host->listen([this](const PttHostEvent& e) { onHostEvent(e); });
  // The last used channel lives outside PttState, so its change is passed on as a state change for
  // the views to read it again.
  QObject::connect(&lastUsed_, &PttLastUsedChannel::changed, this, &PttService::stateChanged);
  run(lastUsed_.load(), "reading the last used channel");
}

PttService::~PttService() {
  // The lifetime ends first, so coroutines that resume later find their guard dead.
  lifetime_.end();
  hostEvents_.cancel();
}

void PttService::setState(PttState s) {
  // The floor settles the new state while state_ still holds the old one. The panel and the
  // listeners come after the assignment so that they see the new values. A listener may change the
  // state again, so callers read state_ afresh after this call.
  floor_.settle(s);
  state_ = std::move(s);
  panel_.update();
  emit stateChanged();
}

void PttService::setNotice(PttNotice notice) {
  PttState s = state_;
  s.notice = notice;
  // The counter lets the same notice raised twice be told apart.
  ++s.noticeSeq;
  setState(std::move(s));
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

QCoro::Task<void> PttService::refreshChannels() {
  const platform::AliveGuard alive = lifetime_.guard();
  const int account = accountGeneration_;
  // A list of the account that was active when the load began is not shown for another.
  const auto current = [&] { return alive && account == accountGeneration_; };
  // Without an API client the refresh counts as failed and the old channels stay.
  std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
  QList<PttChannelInfo> channels;
  bool ok = false;
  if (api) {
    QCoro::Task<std::optional<QList<PttChannelInfo>>> loading = platform::valueOrNothing(
        [&] { return loadAllChannels(api); }, "ptt", "the channel list was not loaded; the old one stays");
    std::optional<QList<PttChannelInfo>> loaded = co_await std::move(loading);
    ok = loaded.has_value();
    if (loaded) channels = std::move(*loaded);
  }
  if (!current()) co_return;
  PttState s = state_;
  // Set after a failure too: it says that a load has finished, and channelsFailed says how.
  s.channelsLoaded = true;
  s.channelsFailed = !ok;
  if (ok) s.channels = channels;
  setState(std::move(s));
  // A failed load stops here, since an old list cannot show that the joined channel is gone.
  if (!ok) co_return;
  // The etag of the favourites these channels show: a save names it, so a change made elsewhere
  // meanwhile is seen (412) rather than overwritten.
  QCoro::Task<std::optional<PttFavourites>> reading =
      platform::valueOrNothing([&] { return api->group<PttApi>().getFavourites(); }, "ptt",
                               "the favourites' version was not read; a save fetches it");
  const std::optional<PttFavourites> favourites = co_await std::move(reading);
  if (favourites && current()) {
    favouritesEtag_ = favourites->etag;
    // Another device may have saved between the two reads: the stars shown are the ones this
    // etag names, or the next save would drop that change.
    PttState next = state_;
    if (starInOrder(next.channels, favourites->channelIds)) setState(std::move(next));
  }
  if (!current()) co_return;
  // clearChannel() rather than leave(), because the user did not choose to go and the remembered
  // choices must stay.
  if (state_.channelId && !state_.currentChannel()) {
    co_await clearChannel();  // the joined channel is gone
  } else if (const PttChannelInfo* c = state_.currentChannel()) {
    // The channel may have been joined before the list was there, when join() had only an empty
    // name to give the host.
    run(deps_.host->join(c->id, c->name), "telling the host the joined channel");
  }
  if (!current()) co_return;
  co_await autoJoin();
}

QCoro::Task<void> PttService::autoJoin() {
  if (autoJoinDone_) co_return;
  const platform::AliveGuard alive = lifetime_.guard();
  const int account = accountGeneration_;
  co_await choices_.load();
  // Checked again after the wait: two refreshes can both be waiting here, and only one may go on.
  if (!alive || autoJoinDone_ || account != accountGeneration_) co_return;
  // Without a candidate the flag stays unset, so a later refresh can try again.
  if (!choices_.hasCandidate(state_.channels)) co_return;
  autoJoinDone_ = true;
  const std::optional<QString> hostJoined = co_await deps_.host->joined();
  // The user may have joined something during the wait, or the host may already hold a channel;
  // neither is replaced.
  if (!alive || account != accountGeneration_ || state_.channelId || hostJoined) co_return;
  const std::optional<QString> target = choices_.autoJoinTarget(state_.channels);
  if (target) co_await join(*target, true, true);
}

// The id is taken by value because the coroutine outlives the caller's string once it suspends.
QCoro::Task<void> PttService::join(QString channelId, bool automatic, bool foreground) {
  if (channelId.isEmpty()) co_return;  // "/ptt/" without an id joins nothing
  const platform::AliveGuard alive = lifetime_.guard();
  // Only a join by the user in the foreground changes the remembered choices.
  if (foreground && !automatic) {
    choices_.markLeftDefault(channelId, false);
    choices_.rememberRejoin(channelId);
  }
  if (state_.channelId == channelId && state_.link == PttLinkStatus::failed) {
    if (foreground) panel_.setForeground(true);
    co_await retryLink();
    co_return;
  }
  // Already connecting or ready: joining again must not drop the running link.
  if (state_.channelId == channelId && state_.link != PttLinkStatus::off) {
    if (foreground) panel_.markForeground();
    co_return;
  }
  co_await disconnect(false);
  if (!alive) co_return;
  const int generation = link_.restart();
  // The state names the new channel before the member and history loads start, as they are not
  // given a channel themselves.
  setState(withChannel(state_, channelId, PttLinkStatus::connecting));
  membersTimer_ = deps_.timers->periodic(kMembersPeriod, [this] { run(loadMembers(), "loading the members"); });
  run(loadMembers(), "loading the members");
  panel_.setForeground(foreground);
  // Looked up only after setState(), which replaces the channel list such a pointer refers to.
  const PttChannelInfo* c = state_.currentChannel();
  run(deps_.host->join(channelId, c ? c->name : QString()), "telling the host the joined channel");
  run(loadHistory(), "loading the history");
  // The calls above may have cleared the channel, and an empty optional must not be dereferenced.
  if (state_.channelId) co_await link_.open(generation, *state_.channelId);
}

QCoro::Task<void> PttService::leave() {
  // Both choices are settled before clearChannel() empties the channel id they are compared with.
  if (const PttChannelInfo* c = state_.currentChannel(); c && c->isDefault) choices_.markLeftDefault(c->id, true);
  if (state_.channelId && choices_.rejoinId() == state_.channelId) choices_.rememberRejoin(std::nullopt);
  co_await clearChannel();
}

QCoro::Task<void> PttService::clearChannel() {
  link_.stop();
  floor_.reset();
  membersTimer_.cancel();
  // Copied first, because withChannel() wipes the values that decide which host calls are needed.
  // Those calls are not awaited, so the state is cleared in one go without suspending.
  const PttTalk talk = state_.talk;
  const bool onAir = state_.current.has_value();
  const bool wasJoined = state_.channelId.has_value();
  setState(withChannel(state_, std::nullopt, PttLinkStatus::off));
  if (wasJoined) run(deps_.host->stopService(), "stopping the host's channel");
  if (talk != PttTalk::idle) run(deps_.host->stopCapture(), "stopping the capture");
  if (onAir) run(deps_.host->endPlayback(), "ending the playback");
  co_return;
}

QCoro::Task<void> PttService::changeAccount() {
  // Raised before anything else, so loads still pending for the old account drop their results
  // when they resume.
  ++accountGeneration_;
  autoJoinDone_ = false;
  favouritesEtag_.reset();
  choices_.forgetRejoin();
  const platform::AliveGuard alive = lifetime_.guard();
  co_await clearChannel();
  if (!alive) co_return;
  PttState s = state_;
  // Emptied here because a failed refresh keeps the old list, which would then show the previous
  // account's channels.
  s.channels.clear();
  s.channelsLoaded = false;
  s.channelsFailed = false;
  s.ownUserId.reset();
  s.linkError.reset();
  setState(std::move(s));
  co_await refreshChannels();
}

QCoro::Task<void> PttService::disconnect(bool keepCapture) {
  link_.hold();
  const platform::AliveGuard alive = lifetime_.guard();
  // With keepCapture the talk state goes idle but the capture is not stopped; otherwise it is
  // stopped before the socket closes. Channel id and link status are left for the caller to set.
  if (keepCapture) {
    PttState s = state_;
    s.talk = PttTalk::idle;
    s.floorExpiresAtMs.reset();
    setState(std::move(s));
  } else {
    co_await floor_.stopLocalCapture();
    if (!alive) co_return;
  }
  link_.closeSocket();
  if (state_.current) co_await deps_.host->endPlayback();
}

QCoro::Task<void> PttService::reconnect(bool keepCapture) {
  if (!state_.channelId) co_return;
  const platform::AliveGuard alive = lifetime_.guard();
  co_await disconnect(keepCapture);
  if (!alive) co_return;
  const int generation = link_.restart();
  // Unlike join(), this keeps the channel's members and history and renews only the link.
  PttState s = state_;
  s.link = PttLinkStatus::connecting;
  s.linkError.reset();
  setState(std::move(s));
  if (state_.channelId) co_await link_.open(generation, *state_.channelId);
}

QCoro::Task<void> PttService::retryLink() {
  if (state_.channelId && state_.link != PttLinkStatus::ready) co_await reconnect();
}

void PttService::onNetworkChanged() {
  if (!state_.channelId) return;
  // A ready link is only probed. One that was refused, or failed for lack of membership, is left
  // alone, as another network would not change that answer.
  if (state_.link == PttLinkStatus::ready) {
    link_.keepAlive();
  } else if (state_.linkError != PttLinkError::refused && state_.linkError != PttLinkError::notMember) {
    run(reconnect(), "reconnecting after a network change");
  }
}

void PttService::onHostEvent(const PttHostEvent& event) {
  // An event type without a branch here would compile and be ignored, so a new one needs its own
  // branch.
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, PttHostPacket>) {
          floor_.hostPacket(e.bytes);
        } else if constexpr (std::is_same_v<E, PttHostCaptureFailed>) {
          floor_.onCaptureFailed(e.reason);
        } else if constexpr (std::is_same_v<E, PttHostKey>) {
          floor_.onKey(e.down);
        } else if constexpr (std::is_same_v<E, PttHostWake>) {
          if (e.channelId == state_.channelId && state_.link != PttLinkStatus::ready)
            run(reconnect(), "reconnecting on a wake");
        } else if constexpr (std::is_same_v<E, PttHostJoin>) {
          // Needed here because join() clears this mark only for foreground joins, and the host
          // may join without opening the page.
          choices_.markLeftDefault(e.channelId, false);
          run(join(e.channelId, false, e.open), "joining for the host");
        } else if constexpr (std::is_same_v<E, PttHostLeave>) {
          run(leave(), "leaving for the host");
        } else if constexpr (std::is_same_v<E, PttHostTransmit>) {
          run(floor_.onSystemTalk(e.active, e.channelId), "the system talk");
        }
      },
      event);
}

}  // namespace tarn::ptt
