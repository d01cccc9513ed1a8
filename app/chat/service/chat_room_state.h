#pragma once
// ChatRoomState: what the room screen keeps of one open room, without the screen itself. The
// owner holds the room's detail, its end-to-end state and its event feed, and hands the rest to
// its parts:
// - history(): the loaded messages and their loading (first page, older pages, catch-up,
//   re-paging) (RoomHistory);
// - outgoing(): the send road: pending composer messages, their delivery one after another,
//   pairing with the server's copies, retry, edits and deletes (RoomOutgoing);
// - marks(): the read and delivered marks (RoomMarks);
// - encryptedTexts(): the texts of encrypted messages, read as they load and kept as sent
//   (RoomEncryptedTexts).
//
// - Nothing goes out in plaintext to a room whose end-to-end state is not known: e2eEnabled() is
//   the one answer every send road reads (on when the list's entry or the detail says so, since a
//   room is never turned back).
// - Failures of background work (older pages, catch-up, marks, the detail) are dropped; the next
//   trigger tries again.
// Threading: event loop only. Made with create(); running tasks keep the state alive, and every
// step after a wait checks that the state has not been disposed.

#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/service/room_e2e_calls.h"
#include "app/chat/service/room_pending_message.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class Clock;
class ProviderContainer;
class RandomSource;
}  // namespace tarn::platform

namespace tarn::chat {

class RoomEncryptedTexts;
class RoomMarks;
class RoomMessagesApi;
class RoomOutgoing;
class RoomHistory;

struct ChatRoomDeps {
  std::shared_ptr<RoomMessagesApi> calls;                                    // the room's server calls; never null
  std::function<std::optional<ChatRoom>(const QString& roomId)> roomInList;  // empty: none
  std::function<void(const ChatRoom&)> upsertRoom;                           // may be empty
  std::function<void()> refreshHead;                                         // may be empty
  std::shared_ptr<ChatEventFeed> feed;                                       // may be null
  QString myUserId;
  const platform::Clock* clock = nullptr;
  platform::RandomSource* random = nullptr;  // null: the secure source
  RoomEncryptor encrypt;
  PlaintextKeeper remember;       // may be empty
  RoomDecryptor decrypt;          // may be empty: encrypted rows stay unread
  RoomKeysWatch watchKeys;        // may be empty
  std::function<void()> changed;  // after every change of what the room shows
  // A pending message's server copy took its place (client id, server id); may be empty.
  std::function<void(const QString&, const QString&)> settled;
};

// The dependencies from the state container: the room service, the room list, the chat event
// feed and the encryptor. The container must outlive the room states made from them.
ChatRoomDeps chatRoomDepsFrom(platform::ProviderContainer& container, QString myUserId, const platform::Clock& clock);

class ChatRoomState : public std::enable_shared_from_this<ChatRoomState> {
 public:
  static std::shared_ptr<ChatRoomState> create(QString roomId, ChatRoomDeps deps);
  ~ChatRoomState();
  ChatRoomState(const ChatRoomState&) = delete;
  ChatRoomState& operator=(const ChatRoomState&) = delete;

  // The room screen starts: listens to the feed, loads the first page and the detail.
  void open();
  // The room screen closes: no more changes, feed closed; requests in flight are not cancelled.
  void dispose();
  bool disposed() const { return disposed_; }

  // The room's detail, again; a failure keeps the previous one.
  QCoro::Task<void> loadDetail();
  void onChatEvent(const ChatStreamItem& item);
  // One tick of the chat poll: catch up on every tick while the stream is down, else every 6th.
  void tick();
  void setBackgrounded(bool backgrounded);

  // An action's reply: the message merged by id like a fetched page (an older copy loses).
  void upsertMessage(const ChatMessage& message);
  // Every loaded entry with this id leaves the list.
  void removeMessage(const QString& messageId);

  const QString& roomId() const { return roomId_; }
  // The loaded messages (the history's).
  const QList<ChatMessage>& messages() const;
  // What the list shows: the loaded messages, then each unpaired pending message.
  QList<ChatMessage> visibleMessages() const;
  // The room's end-to-end state as far as it is known: the one answer every send road reads.
  std::optional<bool> e2eEnabled() const;
  const std::optional<ChatRoomDetail>& detail() const { return detail_; }

  RoomHistory& history() { return *history_; }
  const RoomHistory& history() const { return *history_; }
  RoomOutgoing& outgoing() { return *outgoing_; }
  const RoomOutgoing& outgoing() const { return *outgoing_; }
  RoomMarks& marks() { return *marks_; }
  const RoomMarks& marks() const { return *marks_; }
  RoomEncryptedTexts& encryptedTexts() { return *encryptedTexts_; }
  const RoomEncryptedTexts& encryptedTexts() const { return *encryptedTexts_; }

 private:
  // The parts read the room's dependencies and tell its changes.
  friend class RoomEncryptedTexts;
  friend class RoomMarks;
  friend class RoomOutgoing;
  friend class RoomHistory;

  ChatRoomState(QString roomId, ChatRoomDeps deps);
  void changed();

  QString roomId_;
  ChatRoomDeps deps_;
  std::unique_ptr<RoomHistory> history_;
  std::unique_ptr<RoomMarks> marks_;
  std::unique_ptr<RoomEncryptedTexts> encryptedTexts_;
  std::unique_ptr<RoomOutgoing> outgoing_;
  platform::Subscription feedSubscription_;
  std::optional<ChatRoomDetail> detail_;
  bool disposed_ = false;
  bool streamConnected_ = false;
  bool streamSeen_ = false;
  int ticks_ = 0;
};

}  // namespace tarn::chat
