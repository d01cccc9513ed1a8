#pragma once
// ChatApi: the chat REST group for messages and the room list: reading and sending, the actions
// on one message, the list's own marks, threads, search and forwarding. Conventions:
// chat_rest_group.h.
//   listRooms      GET    chat/rooms?cursor&sort&filter&limit            -> ChatRoomPage
//   getRoom        GET    chat/rooms/{room}                               -> ChatRoomDetail
//   listMessages   GET    chat/rooms/{room}/messages?after_seq&before_seq&limit -> ChatMessagePage
//   markRead       POST   chat/rooms/{room}/read        {seq}             -> ReadMark
//   markDelivered  POST   chat/rooms/{room}/delivered   {seq}             -> DeliveredMark
//   sendMessage    POST   chat/rooms/{room}/messages    SendMessageRequest -> ChatMessage
//   editMessage    PATCH  chat/rooms/{room}/messages/{id}  If-Match       -> ChatMessage
//   deleteMessage  DELETE chat/rooms/{room}/messages/{id}  If-Match       (no reply record)
//   sendTyping     POST   chat/rooms/{room}/typing                         -> TypingAck
//   putPresence    PUT    chat/rooms/{room}/presence                       -> RoomPresence
//   deletePresence DELETE chat/rooms/{room}/presence
//   uploadAttachment POST chat/rooms/{room}/attachments?file_name&kind&...  raw bytes -> ChatMessage
//   downloadAttachment GET chat/attachments/{id}                            -> the bytes
// Actions on one message ({m} below is rooms/{room}/messages/{id}):
//   addReaction    POST   {m}/reactions   {emoji}                          -> ReactionsReply
//   removeReaction DELETE {m}/reactions?emoji                              -> ReactionsReply
//   reactors       GET    {m}/reactors/users?emoji&limit&cursor            -> ReactorsPage
//   putStar / deleteStar  PUT | DELETE {m}/star   If-Match "*"             -> StarState
//   fetchPins      GET rooms/{room}/pins                                    -> PinList
//   pinMessage     PUT | DELETE rooms/{room}/pins/{id}                      -> PinList
//   setLegacyPin   PUT rooms/{room}/pin {message_id} | DELETE, If-Match "*" -> ChatRoomSummary
//   hideMessage    POST   {m}/hide                                          (reply not read)
//   deleteForEveryone DELETE {m}                                            -> ChatMessage
//   receipts       GET    rooms/{room}/receipts?seq                         -> ReceiptList
// Actions on one room of the list:
//   setRoomListFlags PUT  rooms/{room}/prefs  RoomListFlags                 -> ChatRoom
//   setRoomNotify  PUT    rooms/{room}/mute   RoomNotifyPrefs               (reply not read)
//   clearRoom      POST   rooms/{room}/clear  ClearChatRequest              -> ClearMark
// The room screen's lookups and calls:
//   mentionCandidates GET rooms/{room}/mention-candidates?q&limit            -> MentionCandidates
//   getCallTargets GET    rooms/{room}/call-targets                          -> CallTargets
//   startRoomCall  POST   rooms/{room}/calls {video}                         -> ChatCall
//   getChatCall    GET    chat/calls/{call}                                  -> ChatCall
// The block list and exports:
//   blockedUserIds GET    chat/blocks                                       -> ChatBlockList
//   blockUser / unblockUser PUT | DELETE chat/blocks/{user}                 (reply not read)
//   archiveBytes   GET    chat/archives/{name}  -> the bytes (the list: listPage("archives"))
// Search:
//   searchMessages GET    chat/search?q&room_id&limit&cursor                -> ChatSearchPage
// Several rooms at once:
//   forwardMessages POST  chat/forward  ForwardRequest                      -> ForwardReply
// Threads (the root's id names the thread):
//   getThread      GET    {m}/thread                                        -> {items}
//   markThreadRead POST   rooms/{room}/threads/{root}/read {seq: null}      -> ChatThreadState
//   setThreadFollow PUT | DELETE rooms/{room}/threads/{root}/follow If-Match "*" -> ChatThreadState

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/model/collab_records.h"
#include "app/chat/model/room_admin_records.h"
#include "app/chat/public/collab_replies.h"
#include "app/chat/service/chat_rest_group.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

// The body of a message-creating send. Every key is written (unset ones as JSON null) except
// "encrypted", written only when set; the HTTP layer's chat-send rewrite drops the nulls.
struct SendMessageRequest {
  std::optional<bool> alsoSendToChat;
  std::optional<QString> body;
  std::optional<QJsonObject> card;
  std::optional<QString> clientId;
  bool encrypted = false;
  std::optional<QJsonObject> gif;
  std::optional<QJsonObject> location;
  std::optional<QList<QString>> mentionIds;
  std::optional<QString> mentionScope;
  std::optional<QString> parentId;
  std::optional<bool> urgent;

  QJsonObject toJson() const;
  bool operator==(const SendMessageRequest&) const = default;
};

// {body, mention_ids}; both keys always written (null leaves a field as it is).
struct EditMessageRequest {
  std::optional<QString> body;
  std::optional<QList<QString>> mentionIds;
  QJsonObject toJson() const;
};

#define TARN_TYPING_ACK(F) F(bool, sent, "sent")
struct TypingAck {
  TARN_RECORD(TypingAck, TARN_TYPING_ACK)
  TARN_RECORD_JSON(TypingAck)
};

struct MessageBounds {
  std::optional<qint64> afterSeq;
  std::optional<qint64> beforeSeq;
  int limit = 50;
};

class ChatApi : public ChatRestGroup {
 public:
  using ChatRestGroup::ChatRestGroup;

  QCoro::Task<ChatRoomPage> listRooms(std::optional<QString> cursor, std::optional<QString> sort,
                                      std::optional<QString> filter, std::optional<int> limit) const;
  QCoro::Task<ChatRoomDetail> getRoom(QString roomId) const;
  QCoro::Task<ChatMessagePage> listMessages(QString roomId, MessageBounds bounds) const;
  QCoro::Task<ReadMark> markRead(QString roomId, qint64 seq) const;
  QCoro::Task<DeliveredMark> markDelivered(QString roomId, qint64 seq) const;
  QCoro::Task<ChatMessage> sendMessage(QString roomId, SendMessageRequest request) const;
  QCoro::Task<ChatMessage> editMessage(QString roomId, QString messageId, EditMessageRequest request,
                                       std::optional<QString> ifMatch) const;
  QCoro::Task<void> deleteMessage(QString roomId, QString messageId, std::optional<QString> ifMatch) const;
  QCoro::Task<TypingAck> sendTyping(QString roomId) const;
  QCoro::Task<RoomPresence> putPresence(QString roomId) const;
  QCoro::Task<void> deletePresence(QString roomId) const;
  // The bytes go as the raw body (application/octet-stream) and as the request extra
  // "velk.outbox.bytes", so that the outbox can keep an upload made while the server is away.
  QCoro::Task<ChatMessage> uploadAttachment(QString roomId, core::OptionalPairs query, QByteArray bytes,
                                            platform::ProgressCallback onSendProgress) const;
  // An empty body gives no bytes, not an error.
  QCoro::Task<QByteArray> downloadAttachment(QString attachmentId, platform::ProgressCallback onReceiveProgress) const;

  QCoro::Task<ReactionsReply> addReaction(QString roomId, QString messageId, QString emoji) const;
  QCoro::Task<ReactionsReply> removeReaction(QString roomId, QString messageId, QString emoji) const;
  QCoro::Task<ReactorsPage> reactors(QString roomId, QString messageId, QString emoji, std::optional<QString> cursor,
                                     int limit) const;
  QCoro::Task<StarState> putStar(QString roomId, QString messageId) const;
  QCoro::Task<StarState> deleteStar(QString roomId, QString messageId) const;
  // The room's pins in the server's order.
  QCoro::Task<PinList> fetchPins(QString roomId) const;
  QCoro::Task<PinList> pinMessage(QString roomId, QString messageId, bool pinned) const;
  // A message pins it as the room's one pinned message; none clears it.
  QCoro::Task<ChatRoomSummary> setLegacyPin(QString roomId, std::optional<QString> messageId) const;
  QCoro::Task<void> hideMessage(QString roomId, QString messageId) const;
  QCoro::Task<ChatMessage> deleteForEveryone(QString roomId, QString messageId) const;
  QCoro::Task<ReceiptList> receipts(QString roomId, qint64 seq) const;

  QCoro::Task<ChatRoom> setRoomListFlags(QString roomId, RoomListFlags flags) const;
  QCoro::Task<void> setRoomNotify(QString roomId, RoomNotifyPrefs prefs) const;
  QCoro::Task<ClearMark> clearRoom(QString roomId, ClearChatRequest request) const;

  QCoro::Task<MentionCandidates> mentionCandidates(QString roomId, std::optional<QString> query,
                                                   std::optional<int> limit) const;
  QCoro::Task<CallTargets> getCallTargets(QString roomId) const;
  QCoro::Task<ChatCall> startRoomCall(QString roomId, bool video) const;
  QCoro::Task<ChatCall> getChatCall(QString callId) const;
  QCoro::Task<QStringList> blockedUserIds() const;
  QCoro::Task<void> setUserBlocked(QString userId, bool blocked) const;
  QCoro::Task<QByteArray> archiveBytes(QString name) const;

  QCoro::Task<ChatSearchPage> searchMessages(QString query, std::optional<QString> roomId, int limit,
                                             std::optional<QString> cursor) const;

  QCoro::Task<ForwardReply> forwardMessages(ForwardRequest request) const;

  QCoro::Task<ThreadReplies> getThread(QString roomId, QString rootId) const;
  QCoro::Task<ChatThreadState> markThreadRead(QString roomId, QString rootId) const;
  QCoro::Task<ChatThreadState> setThreadFollow(QString roomId, QString rootId, bool follow) const;
};

}  // namespace tarn::chat
