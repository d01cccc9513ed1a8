// The push-to-talk service's lists: members, history, realtime events, favourites and direct channels.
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

// With a look each 50 ms, pressQuickTalk looks at the link at most 5000 / 50 = 100 times before it
// gives up.
constexpr Millis kQuickTalkWait{5000};
constexpr Millis kQuickTalkLook{50};

}  // namespace

using detail::starInOrder;

// Puts an unknown user first in the list and switches a known one to online without touching the
// stored name. With [A offline, B online], marking C gives [C, A, B] and marking A gives [A
// online, B].
void PttService::markMemberOnline(const std::optional<QString>& userId, const QString& displayName) {
  // An empty list is left empty, so a single speaker never stands in for a member list that has
  // yet to load.
  if (!userId || state_.members.isEmpty()) return;
  // A member already online returns here, which spares listeners a state change that changes
  // nothing.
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

// Writes the transmission on air into the channel's row of the list; nullopt clears it.
// `state_.current` is separate and stays as it is.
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
  // Copied because the user may switch channels during the wait; the check after it compares
  // against this copy.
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
  // If A's list arrives after a switch to B, it is dropped here, so B never shows A's rows.
  if (!alive || state_.channelId != channelId) co_return std::nullopt;
  co_return out;
}

QCoro::Task<void> PttService::loadMembers() {
  const platform::AliveGuard alive = lifetime_.guard();
  std::optional<QList<PttMember>> members =
      co_await loadForJoined<PttMember>(&ptt::loadMembers, "the member list was not loaded; the old one stays");
  // nullopt covers a failed load, a changed channel and no channel at all; in each case the old
  // list stays.
  if (!alive || !members) co_return;
  PttState s = state_;
  s.members = *members;
  setState(std::move(s));
  // The loaded list has just replaced the one in which the current speaker was marked online, so
  // the mark is made again.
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

// Applies one server event to the state. Presence and floor events may concern a channel that is
// not joined: its row is updated, while the member list and history follow the joined channel
// alone.
void PttService::onRealtimeEvent(const core::TopicEvent& event) {
  const QJsonValue channelValue = event.data.value(QStringLiteral("channel_id"));
  if (!channelValue.isString()) return;
  const QString channelId = channelValue.toString();
  const QJsonObject& d = event.data;
  // A missing or non-string field reads as an empty string, so callers that need a real value
  // check the field first.
  const auto textOr = [&](const char* key) {
    const QJsonValue v = d.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
  };
  if (event.type == u"ptt.floor_granted") {
    if (!d.value(QStringLiteral("transmission_id")).isString()) return;
    const QJsonValue user = d.value(QStringLiteral("user_id"));
    const std::optional<QString> userId = user.isString() ? std::optional<QString>(user.toString()) : std::nullopt;
    if (channelId == state_.channelId) markMemberOnline(userId, textOr("display_name"));
    // Comes before setChannelFloor: a late grant for a talk already given back would otherwise put
    // the channel on air again.
    if (floor_.gaveBack(textOr("transmission_id"))) return;  // the own talk, over here already
    // Priority needs a JSON true; a missing field, 1 or "true" all count as no priority.
    setChannelFloor(channelId, PttTransmission{textOr("transmission_id"), userId, textOr("display_name"),
                                               d.value(QStringLiteral("priority")) == QJsonValue(true)});
  } else if (event.type == u"ptt.floor_released") {
    for (const PttChannelInfo& c : state_.channels) {
      if (c.id != channelId) continue;
      // The ids must match when something is on air: a late release of t1 while t2 is talking
      // leaves t2 shown.
      if (!c.onAir || c.onAir->transmissionId == textOr("transmission_id")) setChannelFloor(channelId, std::nullopt);
      // setChannelFloor has put a new state in place of the list this loop walks, so the loop must
      // not go on.
      break;
    }
    if (channelId == state_.channelId) run(loadHistory(), "loading the history");
  } else if (event.type == u"ptt.channel_updated") {
    run(refreshChannels(), "reloading the channels");
  } else if (event.type == u"ptt.presence_changed") {
    const QJsonValue user = d.value(QStringLiteral("user_id"));
    const QJsonValue online = d.value(QStringLiteral("online"));
    if (!user.isString() || !online.isBool()) return;
    // The count goes to the event's channel even when it is not joined; the member changes further
    // down need the joined one.
    PttState s = state_;
    if (d.value(QStringLiteral("joined_count")).isDouble())
      for (PttChannelInfo& c : s.channels)
        if (c.id == channelId) c.joinedCount = int(d.value(QStringLiteral("joined_count")).toDouble());
    setState(std::move(s));
    if (channelId != state_.channelId) return;
    // An offline event for the own user is ignored while this link is ready, because this device
    // is still in the channel. It can stem from another device of the same account leaving.
    if (online.toBool()) {
      // The event's name is not read, so a user missing from the list is added with an empty name
      // until the members load again.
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
  // The new order is worked out from the stars now in the state; nullopt means the toggle is not
  // allowed, and nothing is changed or sent.
  const std::optional<QStringList> next = toggleFavouriteIds(pttFavouriteIds(state_.channels), channelId);
  if (!next) co_return false;
  // Kept for the undo, which needs the channel's old star and its position.
  const QList<PttChannelInfo> before = state_.channels;
  const auto apply = [this](const QStringList& order) {
    PttState s = state_;
    starInOrder(s.channels, order);
    setState(std::move(s));
  };
  // The star shows at once, before the save; a failed save takes it back further down.
  apply(*next);
  const platform::AliveGuard alive = lifetime_.guard();
  // The outcome holds a thrown failure as a value, so the undo can run first and the same
  // exception can be rethrown after it. The lambda borrows this coroutine's locals, which stay
  // alive because it is awaited here.
  QCoro::Task<platform::Outcome<void>> toggling = platform::outcomeOf([&]() -> QCoro::Task<void> {
    std::shared_ptr<core::ApiClient> api = deps_.api();
    // Without the list's etag the ids above may miss another device's change: the save reads
    // the list first and toggles on it.
    QCoro::Task<PttFavourites> saving = saveFavouriteToggle(api, favouritesEtag_, *next, channelId);
    const PttFavourites saved = co_await saving;
    if (alive) {
      favouritesEtag_ = saved.etag;
      // The server's order wins when it differs, for example after another device changed the
      // favourites.
      if (saved.channelIds != *next) apply(saved.channelIds);
    }
  });
  const platform::Outcome<void> toggled = co_await std::move(toggling);
  if (toggled) co_return true;
  const std::exception_ptr failure = toggled.failure();
  if (alive) {
    // Only this toggle is undone: a later toggle made meanwhile keeps its own change.
    PttState s = state_;
    // Rebuilds the order from the present stars plus this channel's old one. Say a=1, b=2; b is
    // unstarred, c is then starred as 2, and b's save fails: the pairs (1,a), (2,b), (2,c) sort to
    // a, b, c. If the failed toggle had added a star, `old` has none and the channel is left out.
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
  // Outside the alive check, so the caller learns of the failure even when the service is gone.
  std::rethrow_exception(failure);
}

QCoro::Task<PttChannelInfo> PttService::startDirectChannel(QStringList memberIds) {
  const platform::AliveGuard alive = lifetime_.guard();
  // A failure here goes to the caller before any state has changed.
  const PttChannelInfo channel = co_await createDirectChannel(deps_.api(), memberIds);
  if (!alive) co_return channel;
  // The channel may be in the list already, if the server returned an existing one or a refresh
  // ran during the wait; a second row is avoided.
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

// The server is asked first: if that throws, the rejoin choice, the joined channel and the list
// all stay as they were.
QCoro::Task<void> PttService::leaveDirectChannel(QString channelId) {
  const platform::AliveGuard alive = lifetime_.guard();
  co_await deps_.api()->group<PttApi>().leaveDirectChannel(channelId);
  if (!alive) co_return;
  // Auto-join reads this choice, so leaving it would lead back to a channel the user has left.
  if (choices_.rejoinId() == channelId) choices_.rememberRejoin(std::nullopt);
  if (state_.channelId == channelId) co_await clearChannel();
  if (!alive) co_return;
  // Copied after the wait for clearChannel; an earlier copy would bring the cleared channel back.
  PttState s = state_;
  s.channels.erase(
      std::remove_if(s.channels.begin(), s.channels.end(), [&](const PttChannelInfo& c) { return c.id == channelId; }),
      s.channels.end());
  setState(std::move(s));
  run(refreshChannels(), "reloading the channels");
}

QCoro::Task<void> PttService::switchTo(QString channelId) {
  if (channelId.isEmpty()) co_return;
  // Set before the join, so the choice is kept even when joining fails.
  lastUsed_.set(channelId);
  co_await join(channelId);
}

QCoro::Task<void> PttService::pressQuickTalk(QString channelId) {
  if (channelId.isEmpty()) co_return;
  const platform::AliveGuard alive = lifetime_.guard();
  // Marks the chip as held. Pressing another chip overwrites it, which ends the wait of the first
  // press.
  pendingQuickTalk_ = channelId;
  lastUsed_.set(channelId);
  // A link that is connecting or failed on the same channel is not joined again; the loop below
  // gives it time to become ready.
  if (state_.channelId != channelId || state_.link == PttLinkStatus::off) {
    co_await join(channelId);
    if (!alive) co_return;
  }
  // Evaluated anew at each look, so a released chip, another chip or a changed channel ends the
  // wait within about 50 ms.
  const auto held = [&] { return pendingQuickTalk_ == channelId && state_.channelId == channelId; };
  for (Millis waited{0}; held() && state_.link != PttLinkStatus::ready && waited < kQuickTalkWait;
       waited += kQuickTalkLook) {
    QCoro::Task<bool> looking = deps_.timers->wait(kQuickTalkLook);
    co_await std::move(looking);
    if (!alive) co_return;
  }
  // Checked once more, because the loop also ends on release and on timeout, and neither may open
  // the microphone.
  if (held() && state_.link == PttLinkStatus::ready) co_await floor_.requestTalk();
}

QCoro::Task<void> PttService::releaseQuickTalk() {
  // Forgotten before the wait, so a press still waiting for its link finds the chip released and
  // never asks for the floor.
  pendingQuickTalk_.reset();
  co_await floor_.release();
}

}  // namespace tarn::ptt
