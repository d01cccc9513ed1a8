/*
 * Keeps one open chat room in step with the server and tells its owner through deps_.changed when
 * something to show has changed. open() subscribes to the event feed and starts reading the detail
 * and the first page; after that, feed events, ticks and the return from the background decide
 * when the history is fetched again. Messages, marks, encrypted texts and outgoing messages live
 * in helper objects that hold a reference back to this state. Work runs as detached tasks, so
 * dispose() sets a flag that late results check.
 */
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_log.h"

#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_marks.h"
#include "app/chat/service/room_messages_api.h"
#include "app/chat/service/room_outgoing.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

namespace tarn::chat {

Q_LOGGING_CATEGORY(lcRoom, "tarn.chat.room")

namespace {

// With the stream connected, ticks 6, 12, 18 and so on fetch newer messages as a backstop; without
// it, every tick does.
constexpr int kTicksPerConnectedCatchUp = 6;

}  // namespace

ChatRoomDeps chatRoomDepsFrom(platform::ProviderContainer& container, QString myUserId, const platform::Clock& clock) {
  // The callbacks below keep this plain pointer, and the clock is kept by address too, so both
  // have to outlive the room state built from these dependencies.
  platform::ProviderContainer* c = &container;
  ChatRoomDeps deps;
  deps.calls = RoomsServiceMessages::of(container.read(roomServiceProvider));
  deps.roomInList = [c](const QString& roomId) -> std::optional<ChatRoom> {
    const ChatRoomsState state = c->read(chatRoomsProvider);
    const int at = state.indexOf(roomId);
    return at < 0 ? std::nullopt : std::optional<ChatRoom>(state.rooms.at(at));
  };
  deps.upsertRoom = [c](const ChatRoom& room) { c->readNotifier(chatRoomsProvider).upsert(room); };
  deps.refreshHead = [c] { c->readNotifier(chatRoomsProvider).refreshHead(); };
  deps.feed = container.read(chatEventFeedProvider);
  deps.myUserId = std::move(myUserId);
  deps.clock = &clock;
  deps.encrypt = container.read(roomEncryptorProvider);
  deps.remember = container.read(plaintextKeeperProvider);
  deps.decrypt = container.read(roomDecryptorProvider);
  deps.watchKeys = container.read(roomKeysWatchProvider);
  return deps;
}

// The state has to be owned by a shared_ptr: open() takes a weak pointer to itself and
// loadDetail() a shared one, and shared_from_this() throws without such an owner.
std::shared_ptr<ChatRoomState> ChatRoomState::create(QString roomId, ChatRoomDeps deps) {
  return std::shared_ptr<ChatRoomState>(new ChatRoomState(std::move(roomId), std::move(deps)));
}

ChatRoomState::ChatRoomState(QString roomId, ChatRoomDeps deps)
    : roomId_(std::move(roomId)),
      deps_(std::move(deps)),
      history_(std::make_unique<RoomHistory>(*this)),
      marks_(std::make_unique<RoomMarks>(*this)),
      encryptedTexts_(std::make_unique<RoomEncryptedTexts>(*this)),
      outgoing_(std::make_unique<RoomOutgoing>(*this)) {
  // Runs after the helpers are constructed, so their constructors must not rely on the clock; from
  // here on it is never null.
  if (!deps_.clock) deps_.clock = &platform::systemClock();
}

// Defined here, where the helper types are complete, because unique_ptr needs the full type to
// delete them.
ChatRoomState::~ChatRoomState() = default;

void ChatRoomState::open() {
  // Subscribing comes before the loads, so events that arrive while they run are not missed. A
  // second open() keeps the active subscription but starts the loads again.
  if (deps_.feed && !feedSubscription_.isActive()) {
    // The callback holds only a weak pointer. A strong one would make a cycle, as this object
    // holds the subscription.
    std::weak_ptr<ChatRoomState> weak = weak_from_this();
    feedSubscription_ = deps_.feed->open([weak](const ChatStreamItem& item) {
      if (auto self = weak.lock()) self->onChatEvent(item);
    });
  }
  encryptedTexts_->watchKeys();
  platform::detach(loadDetail(), QStringLiteral("chat room detail"));
  platform::detach(history_->loadInitial(), QStringLiteral("chat room first page"));
}

void ChatRoomState::dispose() {
  // Requests already under way are not cancelled here; the flag makes their results be dropped and
  // silences changed().
  disposed_ = true;
  feedSubscription_.cancel();
  encryptedTexts_->stop();
}

void ChatRoomState::changed() {
  if (!disposed_ && deps_.changed) deps_.changed();
}

const QList<ChatMessage>& ChatRoomState::messages() const { return history_->messages(); }

void ChatRoomState::upsertMessage(const ChatMessage& message) {
  if (disposed_) return;
  history_->merge({message});
  changed();
}

// Reports a change only if the message was there, whereas upsertMessage reports one after every
// merge.
void ChatRoomState::removeMessage(const QString& messageId) {
  if (disposed_) return;
  if (history_->remove(messageId)) changed();
}

QCoro::Task<void> ChatRoomState::loadDetail() {
  if (disposed_ || !deps_.calls) co_return;
  // Keeps the object alive until the read ends, since the inner lambda captures only this. A
  // failed read is noted and leaves the previous detail in place.
  auto self = shared_from_this();
  QCoro::Task<bool> loading = platform::stepOrNote(
      [this]() -> QCoro::Task<void> {
        QCoro::Task<ChatRoomDetail> reading = deps_.calls->loadRoom(roomId_);
        ChatRoomDetail detail = co_await std::move(reading);
        // The room may have been disposed during the wait, so the flag is checked again before the
        // result is stored.
        if (disposed_) co_return;
        detail_ = std::move(detail);
        changed();
      },
      "chat.service", "room detail not read; the room shows without it");
  co_await std::move(loading);
}

void ChatRoomState::onChatEvent(const ChatStreamItem& item) {
  if (disposed_) return;
  switch (item.kind) {
    case ChatStreamItem::Kind::connected: {
      // The first connection needs no resync because open() already loads the first page. A later
      // one means the stream was down for a while and events may have been lost.
      const bool again = streamSeen_;
      streamSeen_ = true;
      streamConnected_ = true;
      if (again) platform::detach(history_->resync(), QStringLiteral("chat room resync"));
      return;
    }
    case ChatStreamItem::Kind::disconnected:
      streamConnected_ = false;
      return;
    case ChatStreamItem::Kind::event:
      break;
  }
  // Connection items apply to the whole stream and are handled above; from here on, only events of
  // this room count.
  if (item.text("room_id") != roomId_) return;
  if (item.type == u"chat.message_created") {
    // The event only signals that something is new; the messages themselves are fetched through
    // the history.
    platform::detach(history_->fetchNewer(), QStringLiteral("chat room catch-up"));
  } else if (item.type == u"chat.room_updated" && item.text("change") == QStringLiteral("messages_changed")) {
    platform::detach(history_->resync(), QStringLiteral("chat room resync"));
  } else if (item.type == u"chat.read_updated") {
    // The members' read marks are in the detail; the receipts of own messages follow them.
    platform::detach(loadDetail(), QStringLiteral("chat room detail"));
  }
}

void ChatRoomState::tick() {
  ++ticks_;
  if (!streamConnected_ || ticks_ % kTicksPerConnectedCatchUp == 0)
    platform::detach(history_->fetchNewer(), QStringLiteral("chat room catch-up"));
}

void ChatRoomState::setBackgrounded(bool backgrounded) {
  // Computed before the new value overwrites the old one: going from true to false fetches, while
  // a repeated false does not.
  const bool resumed = marks_->backgrounded() && !backgrounded;
  marks_->setBackgrounded(backgrounded);
  if (resumed) platform::detach(history_->fetchNewer(), QStringLiteral("chat room catch-up"));
}

std::optional<bool> ChatRoomState::e2eEnabled() const {
  // Encryption is never turned off, and either copy may be the older one (turning it on puts the
  // room into the list, while the detail read at opening still says plain): on in either is on.
  // Off is the detail's word; a list entry counts only when it carries the flag.
  std::optional<bool> listed;
  if (deps_.roomInList)
    if (const std::optional<ChatRoom> room = deps_.roomInList(roomId_)) listed = room->e2eEnabled;
  // With the list saying on and the detail saying off, the answer is on. With no detail and a list
  // entry without the flag, the answer is unknown, not off.
  if (listed == true || (detail_ && detail_->room.e2eEnabled == true)) return true;
  if (detail_) return false;
  return listed;
}

// Works on a copy, so the history itself stays untouched. Pending messages follow the history,
// except those already paired with their echo, which would otherwise show twice. Positions count
// only the ones shown: of three pending messages with the second paired, the others get 0 and 1.
QList<ChatMessage> ChatRoomState::visibleMessages() const {
  QList<ChatMessage> out = history_->messages();
  const QHash<QString, QString> paired = outgoing_->matchPendingEchoes();
  int position = 0;
  for (const PendingChatMessage& p : outgoing_->pending()) {
    if (paired.contains(p.clientId)) continue;
    out.append(p.toMessage(roomId_, deps_.myUserId, position++));
  }
  return out;
}

}  // namespace tarn::chat
