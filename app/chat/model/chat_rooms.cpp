#include "app/chat/model/chat_rooms.h"
#include "app/platform/async/handled_failure.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>

#include <exception>
#include <memory>
#include <utility>

namespace tarn::chat {

namespace {
Q_LOGGING_CATEGORY(lcRooms, "tarn.chat.rooms")

constexpr int kTicksPerConnectedRefresh = 6;

// GET /api/v1/chat/rooms, one page of 50; an HTTP failure becomes the room calls' ApiFailure.
class ChatRoomListApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<ChatRoomPage> page(std::optional<QString> cursor) const {
    platform::RequestOptions request =
        compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/rooms")),
                {{QStringLiteral("cursor"), cursor}, {QStringLiteral("limit"), QStringLiteral("50")}});
    std::optional<core::ApiFailure> failure;
    platform::Response reply;
    try {
      QCoro::Task<platform::Response> sending = send(std::move(request));
      reply = co_await std::move(sending);
    } catch (const platform::HttpException& e) {
      const core::ApiFailure full = core::ApiFailure::from(e);
      failure.emplace();
      failure->forbidden = full.forbidden;
      failure->routeMissing = full.routeMissing;
    }
    if (failure) throw *failure;
    co_return ChatRoomPage::fromJson(objectOf(reply));
  }
};

QCoro::Task<ChatRoomPage> fetchRoomPage(std::shared_ptr<core::ApiClient> api, std::optional<QString> cursor) {
  QCoro::Task<ChatRoomPage> fetching = api->group<ChatRoomListApi>().page(std::move(cursor));
  co_return co_await std::move(fetching);
}

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

// A page that names a room twice keeps it once, in its first place with its last copy.
QList<ChatRoom> uniqueRooms(const QList<ChatRoom>& page) {
  QHash<QString, qsizetype> at;
  QList<ChatRoom> out;
  for (const ChatRoom& r : page) {
    const auto it = at.constFind(r.id);
    if (it != at.constEnd()) {
      qCWarning(lcRooms) << "a room page lists room" << r.id << "twice";
      out[*it] = r;
    } else {
      at.insert(r.id, out.size());
      out.append(r);
    }
  }
  return out;
}

// The loaded rooms followed by the page's; a room the list already has takes the page's copy
// in its place, so that no id appears twice.
QList<ChatRoom> appendPage(const QList<ChatRoom>& loaded, const QList<ChatRoom>& page) {
  QHash<QString, qsizetype> at;
  QList<ChatRoom> out = loaded;
  for (qsizetype i = 0; i < out.size(); ++i) at.insert(out[i].id, i);
  for (const ChatRoom& r : page) {
    const auto it = at.constFind(r.id);
    if (it != at.constEnd()) {
      out[*it] = r;
    } else {
      at.insert(r.id, out.size());
      out.append(r);
    }
  }
  return out;
}
}  // namespace

int ChatRoomsState::indexOf(const QString& roomId) const {
  for (qsizetype i = 0; i < rooms.size(); ++i) {
    if (rooms[i].id == roomId) return static_cast<int>(i);
  }
  return -1;
}

QList<ChatRoom> upsertRoom(const QList<ChatRoom>& rooms, const ChatRoom& room) {
  QList<ChatRoom> out = rooms;
  bool found = false;
  for (ChatRoom& r : out) {
    if (r.id == room.id) {
      r = room;
      found = true;
    }
  }
  if (!found) out.prepend(room);
  return out;
}

RoomListHead mergeFirstPage(const QList<ChatRoom>& loaded, const std::optional<QString>& loadedCursor,
                            const ChatRoomPage& page) {
  QSet<QString> onPage;
  for (const ChatRoom& r : page.rooms) onPage.insert(r.id);
  RoomListHead head{page.rooms, {}};
  for (const ChatRoom& r : loaded) {
    if (!onPage.contains(r.id)) head.rooms.append(r);
  }
  head.nextCursor = page.rooms.size() < loaded.size() ? loadedCursor : page.nextCursor;
  return head;
}

QMap<QString, QString> searchableRoomNames(const QList<ChatRoom>& rooms) {
  QMap<QString, QString> names;
  for (const ChatRoom& r : rooms) {
    if (!r.isDirect() && !isBlank(r.name)) names.insert(r.id, r.name);
  }
  return names;
}

const platform::Provider<bool> chatAvailableProvider(QStringLiteral("chatAvailableProvider"), [](platform::Ref& ref) {
  return ref.watch(
      platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
});

const platform::Provider<ChatRoomPageSource> chatRoomPageSourceProvider(
    QStringLiteral("chatRoomPageSourceProvider"), [](platform::Ref& ref) -> ChatRoomPageSource {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      return [api](std::optional<QString> cursor) { return fetchRoomPage(api, std::move(cursor)); };
    });

const platform::Provider<platform::Millis> chatPollIntervalProvider(QStringLiteral("chatPollIntervalProvider"),
                                                                    [](platform::Ref&) {
                                                                      return platform::Millis(5000);
                                                                    });

const platform::Provider<ChatTimers> chatTimersProvider(QStringLiteral("chatTimersProvider"), [](platform::Ref&) {
  return ChatTimers{&platform::systemClock(), &platform::systemTimers()};
});

const platform::StateProvider<bool> chatAppActiveProvider(QStringLiteral("chatAppActiveProvider"),
                                                          [](platform::Ref&) { return true; });

const platform::Provider<std::function<void()>> chatPollUpkeepProvider(QStringLiteral("chatPollUpkeepProvider"),
                                                                       [](platform::Ref&) {
                                                                         return std::function<void()>([] {});
                                                                       });

ChatRoomsState ChatRoomsNotifier::build(platform::Ref& ref) {
  ++generation_;
  pollTimer_.cancel();
  reloadTimer_.cancel();
  refreshing_ = false;
  available_ = ref.watch(chatAvailableProvider);
  ref.onDispose([this, alive = alive()] {
    if (!alive) return;
    pollTimer_.cancel();
    reloadTimer_.cancel();
  });
  if (!available_) return ChatRoomsState{};

  const platform::Millis interval = ref.watch(chatPollIntervalProvider);
  const ChatTimers timers = ref.watch(chatTimersProvider);
  const std::shared_ptr<ChatEventFeed> feed = ref.watch(chatEventFeedProvider);
  source_ = ref.watch(chatRoomPageSourceProvider);
  // Made now, not at the first tick: the upkeep starts its own first run as soon as it can.
  ref.read(chatPollUpkeepProvider);
  tickCount_ = 0;
  streamConnected_ = false;
  pollTimer_ = timers.timers->periodic(interval, [this, alive = alive()] {
    if (alive) tick();
  });
  auto stream =
      std::make_shared<platform::Subscription>(feed->open([this, alive = alive()](const ChatStreamItem& item) {
        if (alive) onChatEvent(item);
      }));
  ref.onDispose([stream] { stream->cancel(); });
  reloadTimer_ = timers.timers->singleShot(platform::Millis(0), [this, alive = alive()] {
    if (alive) reload();
  });
  ChatRoomsState start;
  start.loading = true;
  return start;
}

void ChatRoomsNotifier::noteLocalChange(const QString& roomId) {
  if (readsRunning_ > 0) changedAt_.insert(roomId, ++localChanges_);
}

QList<ChatRoom> ChatRoomsNotifier::withLocalChanges(QList<ChatRoom> page, std::uint64_t since) const {
  if (changedAt_.isEmpty()) return page;
  const ChatRoomsState& s = state();
  QList<ChatRoom> out;
  for (ChatRoom& r : page) {
    if (changedAt_.value(r.id, 0) <= since) {
      out.append(std::move(r));
      continue;
    }
    const int i = s.indexOf(r.id);
    if (i >= 0) out.append(s.rooms.at(i));
  }
  return out;
}

void ChatRoomsNotifier::readDone() {
  if (--readsRunning_ == 0) changedAt_.clear();
}

void ChatRoomsNotifier::upsert(const ChatRoom& room) {
  noteLocalChange(room.id);
  ChatRoomsState next = state();
  next.rooms = upsertRoom(next.rooms, room);
  next.error.reset();
  setState(std::move(next));
}

void ChatRoomsNotifier::markReadUpTo(const QHash<QString, qint64>& seqs) {
  ChatRoomsState next = state();
  bool changed = false;
  for (ChatRoom& r : next.rooms) {
    const auto it = seqs.constFind(r.id);
    if (it == seqs.constEnd()) continue;
    noteLocalChange(r.id);
    r = r.withReadUpTo(*it);
    changed = true;
  }
  if (!changed) return;
  next.error.reset();
  setState(std::move(next));
}

void ChatRoomsNotifier::removeRoom(const QString& roomId) {
  noteLocalChange(roomId);
  ChatRoomsState next = state();
  if (next.indexOf(roomId) < 0) return;
  next.rooms.removeIf([&](const ChatRoom& r) { return r.id == roomId; });
  next.error.reset();
  setState(std::move(next));
}

void ChatRoomsNotifier::reload() {
  if (!available_) return;
  ++generation_;
  // The rows shown stay until the first page replaces them: a room put in before the list's
  // first load (or during a reload) does not vanish while the page is on its way.
  ChatRoomsState start = state();
  start.loading = true;
  start.reloading = true;
  start.error.reset();
  setState(std::move(start));
  platform::detach(loadPage(std::nullopt, generation_, true), QStringLiteral("[chat] rooms"));
}

void ChatRoomsNotifier::loadMore() {
  if (!available_ || state().loading || !state().nextCursor) return;
  platform::detach(loadPage(state().nextCursor, generation_, false), QStringLiteral("[chat] rooms"));
}

QCoro::Task<void> ChatRoomsNotifier::loadPage(std::optional<QString> cursor, std::uint64_t generation, bool replace) {
  const platform::AliveGuard alive = this->alive();
  {
    ChatRoomsState loading = state();
    loading.loading = true;
    loading.error.reset();
    setState(std::move(loading));
  }
  ChatRoomPage page;
  std::optional<core::ApiFailure> failure;
  const std::uint64_t since = localChanges_;
  ++readsRunning_;
  QCoro::Task<platform::Outcome<ChatRoomPage>> readTask =
      platform::outcomeOf([&] { return source_(std::move(cursor)); });
  platform::Outcome<ChatRoomPage> read = co_await std::move(readTask);
  if (read) {
    page = std::move(read).value();
  } else if (const auto* f = platform::errorAs<core::ApiFailure>(read.failure())) {
    failure = *f;
  } else {
    // A reply that does not decode, or another fault: shown as a failure without a cause.
    qCWarning(lcRooms) << "room page failed:" << platform::describeError(read.failure());
    failure.emplace();
  }
  // The notifier may be gone while the page was on its way: nothing of it is read before this.
  if (!alive) co_return;
  if (!failure) page.rooms = withLocalChanges(uniqueRooms(page.rooms), since);
  readDone();
  if (generation != generation_) co_return;
  ChatRoomsState next = state();
  next.loading = false;
  if (replace) next.reloading = false;
  if (failure) {
    next.error = failure;
  } else {
    if (replace) {
      next.rooms = page.rooms;
    } else {
      next.rooms = appendPage(next.rooms, page.rooms);
    }
    next.nextCursor = page.nextCursor;
    next.loaded = true;
    next.error.reset();
  }
  setState(std::move(next));
}

void ChatRoomsNotifier::refreshHead() {
  if (!available_) return;
  if (refreshing_) {
    refreshAgain_ = true;
    return;
  }
  const ChatRoomsState& s = state();
  if (s.loading || !s.loaded) return;
  if (!ref().read(chatAppActiveProvider)) return;
  refreshing_ = true;
  platform::detach(runRefresh(generation_), QStringLiteral("[chat] rooms refresh"));
}

QCoro::Task<void> ChatRoomsNotifier::runRefresh(std::uint64_t generation) {
  const platform::AliveGuard alive = this->alive();
  std::optional<ChatRoomPage> page;
  const std::uint64_t since = localChanges_;
  ++readsRunning_;
  QCoro::Task<platform::Outcome<ChatRoomPage>> readTask = platform::outcomeOf([this] { return source_(std::nullopt); });
  platform::Outcome<ChatRoomPage> read = co_await std::move(readTask);
  if (read)
    page = std::move(read).value();
  else
    platform::noteHandledFailure("chat.model", "room list refresh failed; the rows shown stay", read.failure());
  if (!alive) co_return;
  if (page) page->rooms = withLocalChanges(uniqueRooms(page->rooms), since);
  readDone();
  refreshing_ = false;
  const bool again = std::exchange(refreshAgain_, false);
  if (page && generation == generation_) {
    ChatRoomsState next = state();
    RoomListHead head = mergeFirstPage(next.rooms, next.nextCursor, *page);
    next.rooms = std::move(head.rooms);
    next.nextCursor = std::move(head.nextCursor);
    next.error.reset();
    setState(std::move(next));
  }
  if (again) refreshHead();
}

void ChatRoomsNotifier::onChatEvent(const ChatStreamItem& item) {
  if (!available_) return;
  switch (item.kind) {
    case ChatStreamItem::Kind::connected:
      streamConnected_ = true;
      refreshHead();
      return;
    case ChatStreamItem::Kind::disconnected:
      streamConnected_ = false;
      return;
    case ChatStreamItem::Kind::event:
      break;
  }
  const std::optional<QString> room = item.text("room_id");
  const std::optional<QString> change = item.text("change");
  if (item.type == u"chat.room_updated") {
    if (change == u"presence") return;
    if (change == u"typing") {
      const std::optional<QString> actor = item.text("actor_user_id");
      if (room && actor) ref().readNotifier(roomTypingProvider).markTyping(*room, *actor);
      return;
    }
    // A room gone from the user's list leaves at once; a refresh would keep it (see above).
    if (room && (change == u"deleted" || change == u"left")) removeRoom(*room);
  } else if (item.type == u"chat.message_created") {
    const std::optional<QString> sender = item.text("sender_user_id");
    if (room && sender) ref().readNotifier(roomTypingProvider).clearTyping(*room, *sender);
  } else if (item.type != u"chat.read_updated") {
    return;
  }
  refreshHead();
}

void ChatRoomsNotifier::tick() {
  if (!available_) return;
  ++tickCount_;
  if (!streamConnected_ || tickCount_ % kTicksPerConnectedRefresh == 0) refreshHead();
  // The upkeep only starts its work (detached): its failures end at the task runner.
  const std::function<void()> upkeep = ref().read(chatPollUpkeepProvider);
  upkeep();
}

const platform::NotifierProvider<ChatRoomsNotifier> chatRoomsProvider(QStringLiteral("chatRoomsProvider"));

const platform::Provider<bool> chatAllowedProvider(QStringLiteral("chatAllowedProvider"), [](platform::Ref& ref) {
  return ref.watch(
      platform::select(chatRoomsProvider, [](const ChatRoomsState& s) { return !(s.error && s.error->forbidden); }));
});

const platform::Provider<std::optional<QMap<QString, QString>>> chatRoomNamesProvider(
    QStringLiteral("chatRoomNamesProvider"), [](platform::Ref& ref) {
      return ref.watch(platform::select(chatRoomsProvider, [](const ChatRoomsState& s) {
        return s.loaded ? std::optional<QMap<QString, QString>>(searchableRoomNames(s.rooms)) : std::nullopt;
      }));
    });

RoomTyping RoomTypingNotifier::build(platform::Ref& ref) {
  timers_ = ref.watch(chatTimersProvider);
  expiry_.cancel();
  ref.onDispose([this, alive = alive()] {
    if (alive) expiry_.cancel();
  });
  return {};
}

void RoomTypingNotifier::markTyping(const QString& roomId, const QString& userId) {
  RoomTyping next = state();
  next[roomId][userId] = timers_.clock->monotonic() + kTypingFor;
  setState(std::move(next));
  reschedule();
}

void RoomTypingNotifier::clearTyping(const QString& roomId, const QString& userId) {
  const auto room = state().constFind(roomId);
  if (room == state().constEnd() || !room->contains(userId)) return;
  RoomTyping next = state();
  next[roomId].remove(userId);
  if (next[roomId].isEmpty()) next.remove(roomId);
  setState(std::move(next));
}

QStringList RoomTypingNotifier::activeTypers(const QString& roomId) const {
  const platform::Millis now = timers_.clock->monotonic();
  QStringList out;
  const QMap<QString, platform::Millis> users = state().value(roomId);
  for (auto it = users.constBegin(); it != users.constEnd(); ++it)
    if (it.value() > now) out.append(it.key());  // a map walks its keys in order
  return out;
}

void RoomTypingNotifier::reschedule() {
  expiry_.cancel();
  std::optional<platform::Millis> earliest;
  for (const auto& users : state()) {
    for (platform::Millis at : users) earliest = earliest ? std::min(*earliest, at) : at;
  }
  if (!earliest) return;
  const platform::Millis delay = *earliest - timers_.clock->monotonic() + platform::Millis(50);
  expiry_ = timers_.timers->singleShot(std::max(delay, platform::Millis(0)), [this, alive = alive()] {
    if (alive) expire();
  });
}

void RoomTypingNotifier::expire() {
  const platform::Millis now = timers_.clock->monotonic();
  RoomTyping next;
  for (auto room = state().begin(); room != state().end(); ++room) {
    QMap<QString, platform::Millis> users;
    for (auto user = room->begin(); user != room->end(); ++user) {
      if (user.value() > now) users.insert(user.key(), user.value());
    }
    if (!users.isEmpty()) next.insert(room.key(), users);
  }
  if (next != state()) setState(std::move(next));
  reschedule();
}

const platform::NotifierProvider<RoomTypingNotifier> roomTypingProvider(QStringLiteral("roomTypingProvider"));

}  // namespace tarn::chat
