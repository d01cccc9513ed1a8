#pragma once
// The room list: the account's one shared picture of its chat rooms, and what keeps it
// current (page loads, first-page refreshes, the poll tick and the chat topic's events), with
// the typing marks the list keeps from those events.
//
// Rooms stay in the order the server's pages give them; a room put in with upsert() that the
// list lacks goes first. A first-page refresh puts the page's rooms first and keeps every other
// loaded room after them (a room that moved past the first page stays until the next reload).
// A page read before a local change (a room put in or taken out here, e.g. after leaving,
// deleting or archiving it) does not undo it: the room stays out, or keeps its local copy.
//
// Inputs, each a provider so that tests and the services that own them can override it:
// chatAvailableProvider (signed in with a user session), chatRoomPageSourceProvider (one page
// of GET /api/v1/chat/rooms), chatEventFeedProvider (chat_events.h), chatPollIntervalProvider,
// chatTimersProvider and chatAppActiveProvider (false while the application is in the
// background). Threading: event loop only; state is replaced whole, never changed in place.

#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_room.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarn::chat {

struct ChatRoomsState {
  QList<ChatRoom> rooms;
  std::optional<QString> nextCursor;
  bool loading = false;
  bool reloading = false;  // a first page is on its way to replace the rows shown
  bool loaded = false;
  std::optional<core::ApiFailure> error;

  int indexOf(const QString& roomId) const;
  bool operator==(const ChatRoomsState&) const = default;
};

// The list with `room` in place of every room of its id, or first when it has none.
QList<ChatRoom> upsertRoom(const QList<ChatRoom>& rooms, const ChatRoom& room);
// A fetched first page over the loaded list: the page's rooms, then every loaded room the page
// lacks, in its order. The loaded cursor stays while the page is shorter than the loaded list.
struct RoomListHead {
  QList<ChatRoom> rooms;
  std::optional<QString> nextCursor;
};
RoomListHead mergeFirstPage(const QList<ChatRoom>& loaded, const std::optional<QString>& loadedCursor,
                            const ChatRoomPage& page);
// Room id to name of the rooms the people-and-rooms search offers: not direct, name not blank.
QMap<QString, QString> searchableRoomNames(const QList<ChatRoom>& rooms);

using ChatRoomPageSource = std::function<QCoro::Task<ChatRoomPage>(std::optional<QString> cursor)>;

struct ChatTimers {
  const platform::Clock* clock = nullptr;
  platform::TimerService* timers = nullptr;
};

extern const platform::Provider<bool> chatAvailableProvider;
extern const platform::Provider<ChatRoomPageSource> chatRoomPageSourceProvider;
extern const platform::Provider<platform::Millis> chatPollIntervalProvider;
extern const platform::Provider<ChatTimers> chatTimersProvider;
extern const platform::StateProvider<bool> chatAppActiveProvider;
// Run after every poll tick: the device's end-to-end upkeep, once the chat services provide it
// (its failures are its own; the default does nothing). Made when the list starts, so that
// what it starts on its own starts then.
extern const platform::Provider<std::function<void()>> chatPollUpkeepProvider;

class ChatRoomsNotifier final : public platform::Notifier<ChatRoomsState> {
 public:
  ChatRoomsState build(platform::Ref& ref) override;

  void upsert(const ChatRoom& room);
  // Rooms marked read up to these seqs (room id -> seq), in one change of the list: a room
  // below the first page keeps no unread count a refresh of the head would not mend.
  void markReadUpTo(const QHash<QString, qint64>& seqs);
  // A room the user no longer has (left, deleted) leaves the list at once.
  void removeRoom(const QString& roomId);
  // Drops the room, keeping the order of the rest.
  void remove(const QString& roomId) { removeRoom(roomId); }
  // Starts over with the first page, which replaces the rows shown once it lands.
  void reload();
  // The next page after the loaded ones, appended (nothing when there is no cursor or a load runs).
  void loadMore();
  // Refreshes the first page in place (only when loaded, idle and in the foreground).
  void refreshHead();
  // The chat topic's stream items.
  void onChatEvent(const ChatStreamItem& item);
  // One poll tick (the timer calls it every chatPollIntervalProvider).
  void tick();

  bool streamConnected() const { return streamConnected_; }
  bool refreshing() const { return refreshing_; }

 private:
  QCoro::Task<void> loadPage(std::optional<QString> cursor, std::uint64_t generation, bool replace);
  QCoro::Task<void> runRefresh(std::uint64_t generation);
  void noteLocalChange(const QString& roomId);
  // The page's rooms without those taken out here since `since`, and with the list's copy of
  // those put in here since then.
  QList<ChatRoom> withLocalChanges(QList<ChatRoom> page, std::uint64_t since) const;
  void readDone();

  std::uint64_t generation_ = 0;
  bool available_ = false;
  bool refreshing_ = false;
  bool refreshAgain_ = false;  // asked for while one ran: it may have read the server before the change
  int tickCount_ = 0;
  int readsRunning_ = 0;
  std::uint64_t localChanges_ = 0;
  QHash<QString, std::uint64_t> changedAt_;  // room id -> the local change's number, while reads run
  bool streamConnected_ = false;
  ChatRoomPageSource source_;
  platform::Timer pollTimer_;
  platform::Timer reloadTimer_;
};

extern const platform::NotifierProvider<ChatRoomsNotifier> chatRoomsProvider;
// False only while the room list's last load failed as forbidden.
extern const platform::Provider<bool> chatAllowedProvider;
// The room names the people-and-rooms search offers, once the list has loaded (none before).
extern const platform::Provider<std::optional<QMap<QString, QString>>> chatRoomNamesProvider;

// Who is typing in which room: room id to user id to the (monotonic) time the mark expires.
using RoomTyping = QMap<QString, QMap<QString, platform::Millis>>;

class RoomTypingNotifier final : public platform::Notifier<RoomTyping> {
 public:
  static constexpr platform::Millis kTypingFor{5000};

  RoomTyping build(platform::Ref& ref) override;
  void markTyping(const QString& roomId, const QString& userId);
  void clearTyping(const QString& roomId, const QString& userId);
  // The users of the room whose mark has not expired yet, by id.
  QStringList activeTypers(const QString& roomId) const;

 private:
  void reschedule();
  void expire();

  ChatTimers timers_;
  platform::Timer expiry_;
};

extern const platform::NotifierProvider<RoomTypingNotifier> roomTypingProvider;

}  // namespace tarn::chat
