#pragma once
// ChatRoomsService: the room calls of the chat REST group, each inside its guard. Reads, the
// read mark, typing pings and presence fail with ApiFailure (guardRoomCall); writes fail with
// ChatError (guardChatCall; the collaboration-style calls markDelivered and sendFull, and the
// encrypted send, with kind and code only). One per account: roomServiceProvider makes it
// again when the account's API client changes. Holds no mutable state besides its ApiClient.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/model/chat_settings.h"
#include "app/chat/model/collab_records.h"
#include "app/chat/public/collab_replies.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatApi;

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

// One file with its media kind ("image", "video", "voice", "video_note") and metadata.
struct AttachmentUpload {
  QString fileName;
  std::optional<QString> clientId;
  QByteArray bytes;
  QString kind;
  std::optional<QString> caption;
  std::optional<qint64> width;
  std::optional<qint64> height;
  std::optional<qint64> durationMs;
  std::optional<QList<qint64>> waveform;
};

class ChatRoomsService {
 public:
  explicit ChatRoomsService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  QCoro::Task<ChatRoomPage> fetchRoomsHead(std::optional<QString> cursor = std::nullopt);
  QCoro::Task<ChatRoomDetail> loadRoom(QString roomId);
  QCoro::Task<ChatMessagePage> fetchMessages(QString roomId, int limit = 50, std::optional<qint64> afterSeq = {},
                                             std::optional<qint64> beforeSeq = {});
  QCoro::Task<void> markRead(QString roomId, qint64 seq);
  QCoro::Task<void> markDelivered(QString roomId, qint64 seq);
  // mentionScope: "all" or "here" when the text calls on everyone (and the user may). A parent
  // id answers that message in the room: the send asks the server to keep it in the room's
  // conversation (also_send_to_chat), not in the thread alone.
  QCoro::Task<ChatMessage> sendText(QString roomId, QString body, QString clientId, std::optional<QString> parentId,
                                    QList<QString> mentionIds, std::optional<QString> mentionScope = std::nullopt);
  QCoro::Task<ChatMessage> sendFull(QString roomId, QString body, QString clientId, std::optional<QString> mentionScope,
                                    std::optional<QString> parentId, QList<QString> mentionIds, bool urgent);
  QCoro::Task<ChatMessage> sendEncrypted(QString roomId, QString ciphertext, QString clientId);
  QCoro::Task<ChatMessage> editMessage(QString roomId, QString messageId, QString text);
  QCoro::Task<void> deleteMessage(QString roomId, QString messageId);
  QCoro::Task<void> sendTyping(QString roomId);
  QCoro::Task<RoomPresenceView> announcePresence(QString roomId);
  QCoro::Task<void> endPresence(QString roomId);
  // Uploads (guardChatCall): the created message with its attachment. uploadFile sends no
  // kind and no media metadata.
  QCoro::Task<ChatMessage> uploadAttachment(QString roomId, AttachmentUpload upload,
                                            platform::ProgressCallback onSendProgress = {});
  QCoro::Task<ChatMessage> uploadFile(QString roomId, QString fileName, QByteArray bytes,
                                      std::optional<QString> caption = std::nullopt,
                                      std::optional<QString> clientId = std::nullopt,
                                      platform::ProgressCallback onSendProgress = {});
  // guardRoomCall.
  QCoro::Task<QByteArray> downloadAttachment(QString attachmentId, platform::ProgressCallback onReceiveProgress = {});

  // Actions on one message (guardChatCall; receipts guardRoomCall).
  QCoro::Task<QList<ChatReaction>> setReaction(QString roomId, QString messageId, QString emoji, bool add);
  // The ids of the room's pinned messages, in the server's order.
  QCoro::Task<QStringList> fetchPins(QString roomId);
  QCoro::Task<void> setMessagePinned(QString roomId, QString messageId, bool pinned);
  QCoro::Task<void> setLegacyPin(QString roomId, std::optional<QString> messageId);
  QCoro::Task<void> hideMessage(QString roomId, QString messageId);
  // The deleted message as the server now has it.
  QCoro::Task<ChatMessage> deleteForEveryone(QString roomId, QString messageId);
  QCoro::Task<QList<ReadReceipt>> receipts(QString roomId, qint64 seq);

  // Actions on one room of the list (guardChatCall). A flag left out is sent as null.
  QCoro::Task<ChatRoom> setRoomListFlags(QString roomId, std::optional<bool> pinned, std::optional<bool> archived);
  QCoro::Task<void> setRoomNotify(QString roomId, bool muted, std::optional<QString> duration = std::nullopt,
                                  std::optional<bool> mentionsNotify = std::nullopt,
                                  std::optional<ChatTime> until = std::nullopt);
  QCoro::Task<qint64> clearRoom(QString roomId, bool deleteChat = false);
  // An own id that is not known yet is refused here (a ChatError without status), so that no
  // request goes to the room's member collection itself.
  QCoro::Task<void> leaveRoom(QString roomId, QString myUserId);

  // Whom a call from the room can ring (guardRoomCall).
  QCoro::Task<CallTargets> getCallTargets(QString roomId);

  // The direct room with a colleague, made when there is none yet (guardChatCall).
  QCoro::Task<ChatRoomDetail> openDirectRoom(QString userId);
  // A new group room (guardChatCall). An empty description and the type "discussion" go as
  // null; everything else as given.
  QCoro::Task<ChatRoomDetail> createGroupRoom(QString name, QList<QString> memberIds, QString description,
                                              std::optional<bool> joinRequests, std::optional<QString> roomType,
                                              std::optional<QString> visibility);

  // Room administration (guardChatCall). Removing a member is leaveRoom with their id.
  QCoro::Task<ChatRoomDetail> addRoomMembers(QString roomId, QList<QString> userIds);
  QCoro::Task<ChatRoomDetail> renameRoom(QString roomId, QString name);
  QCoro::Task<ChatRoomDetail> saveRoom(QString roomId, RoomPatch patch);
  QCoro::Task<ChatRoomDetail> setArchived(QString roomId, bool archived);
  QCoro::Task<ChatRoomDetail> transferOwner(QString roomId, QString userId);
  QCoro::Task<void> decideJoinRequest(QString roomId, QString userId, bool approve);
  QCoro::Task<ChatRoomSummary> setMemberRole(QString roomId, QString userId, QString role);
  QCoro::Task<ChatRoomSummary> setRoomType(QString roomId, QString roomType);
  // "everyone", "admins", or none for the company's default; sent against the settings' version.
  QCoro::Task<std::optional<QString>> setMentionPolicy(QString roomId, std::optional<QString> policy);
  QCoro::Task<void> uploadRoomAvatar(QString roomId, QByteArray bytes);
  QCoro::Task<void> deleteRoomAvatar(QString roomId);
  // The room's photo; empty when it has none (guardRoomCall).
  QCoro::Task<QByteArray> roomAvatar(QString roomId);
  // The ids of the people the user blocked, in the server's order (guardRoomCall).
  QCoro::Task<QStringList> blockedUserIds();
  QCoro::Task<void> blockUser(QString userId);
  QCoro::Task<void> unblockUser(QString userId);

  // Full-text search of messages, 30 hits a page, in one room or all (guardRoomCall).
  QCoro::Task<ChatSearchPage> searchChatMessages(QString query, std::optional<QString> roomId = std::nullopt,
                                                 std::optional<QString> cursor = std::nullopt);

  // The room directory (guardChatCall): the query trimmed, none when blank; at most 100 rooms.
  QCoro::Task<QList<DirectoryRoom>> browseDirectory(QString query);
  QCoro::Task<ChatRoomDetail> joinRoom(QString roomId);
  // A note blank after trimming goes as null.
  QCoro::Task<void> requestJoin(QString roomId, QString note);
  QCoro::Task<void> cancelJoinRequest(QString roomId);

  // The company's chat archive files, 200 a page, at most 20 pages (guardRoomCall per page);
  // a page without a next cursor ends the list.
  QCoro::Task<QList<ChatArchive>> listArchives();
  // One archive file's bytes (guardRoomCall); empty for an empty body.
  QCoro::Task<QByteArray> downloadArchive(QString name);

 private:
  ChatApi& api();
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<ChatRoomsService>> roomServiceProvider;

// The ids of a room's pinned messages as the server orders them. A server without the pins
// route names only the room's one pinned message (its detail's); any other failure fails it.
// Invalidated after a pin or unpin.
extern const platform::Family<QString, platform::FutureProvider<QStringList>> pinnedIdsProvider;

}  // namespace tarn::chat
