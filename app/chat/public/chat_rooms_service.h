#pragma once
// ChatRoomsService: the room calls of the chat REST group, each inside its guard. It makes the
// room list's and one room's reads, the list's actions on a room, typing pings and presence
// itself, and holds the other groups of calls: messages() (chat_message_calls.h), admin()
// (chat_room_admin_calls.h), blocks() (chat_block_calls.h), directory() (chat_directory_calls.h)
// and archives() (chat_archive_calls.h). Reads, typing pings and presence fail with ApiFailure
// (guardRoomCall); writes fail with ChatError (guardChatCall). One per account:
// roomServiceProvider makes it again when the account's API client changes. Holds no mutable
// state besides its ApiClient, which its groups share.

#include "app/chat/model/chat_room.h"
#include "app/chat/model/chat_time.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::chat {

class ChatApi;
class ChatArchiveCalls;
class ChatBlockCalls;
class ChatDirectoryCalls;
class ChatMessageCalls;
class ChatRoomAdminCalls;
struct CallTargets;

struct RoomPresenceView {
  QList<QString> viewers;
  struct Peer {
    bool online = false;
    std::optional<ChatTime> lastSeenAt;
    bool operator==(const Peer&) const = default;
  };
  std::optional<Peer> peer;
  bool operator==(const RoomPresenceView&) const = default;
};

class ChatRoomsService {
 public:
  explicit ChatRoomsService(std::shared_ptr<core::ApiClient> api);
  ~ChatRoomsService();

  // The groups of calls, living as long as the service.
  ChatMessageCalls& messages() { return *messages_; }
  ChatRoomAdminCalls& admin() { return *admin_; }
  ChatBlockCalls& blocks() { return *blocks_; }
  ChatDirectoryCalls& directory() { return *directory_; }
  ChatArchiveCalls& archives() { return *archives_; }

  QCoro::Task<ChatRoomPage> fetchRoomsHead(std::optional<QString> cursor = std::nullopt);
  QCoro::Task<ChatRoomDetail> loadRoom(QString roomId);
  QCoro::Task<void> sendTyping(QString roomId);
  QCoro::Task<RoomPresenceView> announcePresence(QString roomId);
  QCoro::Task<void> endPresence(QString roomId);

  // Actions on one room of the list (guardChatCall). A flag left out is sent as null.
  QCoro::Task<ChatRoom> setRoomListFlags(QString roomId, std::optional<bool> pinned, std::optional<bool> archived);
  QCoro::Task<void> setRoomNotify(QString roomId, bool muted, std::optional<QString> duration = std::nullopt,
                                  std::optional<bool> mentionsNotify = std::nullopt,
                                  std::optional<ChatTime> until = std::nullopt);
  QCoro::Task<qint64> clearRoom(QString roomId, bool deleteChat = false);
  // An own id that is not known yet is refused here (a ChatError without status), so that no
  // request goes to the room's member collection itself. Removing a member is this call with
  // their id.
  QCoro::Task<void> leaveRoom(QString roomId, QString myUserId);

  // Whom a call from the room can ring (guardRoomCall; collab_replies.h).
  QCoro::Task<CallTargets> getCallTargets(QString roomId);

 private:
  ChatApi& api();
  std::shared_ptr<core::ApiClient> api_;
  std::unique_ptr<ChatMessageCalls> messages_;
  std::unique_ptr<ChatRoomAdminCalls> admin_;
  std::unique_ptr<ChatBlockCalls> blocks_;
  std::unique_ptr<ChatDirectoryCalls> directory_;
  std::unique_ptr<ChatArchiveCalls> archives_;
};

extern const platform::Provider<std::shared_ptr<ChatRoomsService>> roomServiceProvider;

// The ids of a room's pinned messages as the server orders them. A server without the pins
// route names only the room's one pinned message (its detail's); any other failure fails it.
// Invalidated after a pin or unpin.
extern const platform::Family<QString, platform::FutureProvider<QStringList>> pinnedIdsProvider;

}  // namespace tarn::chat
