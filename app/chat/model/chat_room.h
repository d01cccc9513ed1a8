#pragma once
// The chat room records as the server sends them: the room, the room with its members, the
// summary of its last message, a member, a page of messages, the read and delivered marks and
// who views a room. Readers are strict (chat_record_io.h): a missing required key, or a value
// of the wrong kind under any key, throws core::DecodeError naming the record and the key.
// Writers put every key, absent values as null.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_time.h"
#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::chat {

#define TARN_ROOM_LAST_MESSAGE(F)                         \
  F(ChatTime, at, "at")                                   \
  F(QString, direction, "direction")                      \
  F(std::optional<QString>, fileName, "file_name")        \
  F(QString, id, "id")                                    \
  F(QString, kind, "kind")                                \
  F(std::optional<double>, lat, "lat")                    \
  F(std::optional<double>, lon, "lon")                    \
  F(std::optional<MemberLine>, memberLine, "member_line") \
  F(QString, preview, "preview")                          \
  F(std::optional<QString>, senderName, "sender_name")

struct RoomLastMessage {
  TARN_RECORD(RoomLastMessage, TARN_ROOM_LAST_MESSAGE)
  TARN_RECORD_JSON(RoomLastMessage)
};

#define TARN_CHAT_ROOM(F)                                         \
  F(std::optional<QString>, activeCallId, "active_call_id")       \
  F(ChatTime, activityAt, "activity_at")                          \
  F(std::optional<ChatTime>, archivedAt, "archived_at")           \
  F(std::optional<bool>, canLeave, "can_leave")                   \
  F(bool, canManage, "can_manage")                                \
  F(bool, canPost, "can_post")                                    \
  F(std::optional<QString>, category, "category")                 \
  F(ChatTime, createdAt, "created_at")                            \
  F(std::optional<QString>, createdBy, "created_by")              \
  F(std::optional<QString>, description, "description")           \
  F(std::optional<bool>, e2eEnabled, "e2e_enabled")               \
  F(std::optional<ChatTime>, e2eEnabledAt, "e2e_enabled_at")      \
  F(std::optional<QString>, e2eEnabledBy, "e2e_enabled_by")       \
  F(std::optional<bool>, hasAvatar, "has_avatar")                 \
  F(QString, id, "id")                                            \
  F(std::optional<bool>, joinRequests, "join_requests")           \
  F(QString, kind, "kind")                                        \
  F(std::optional<RoomLastMessage>, lastMessage, "last_message")  \
  F(std::optional<ChatTime>, lastMessageAt, "last_message_at")    \
  F(qint64, lastSeq, "last_seq")                                  \
  F(bool, legalHold, "legal_hold")                                \
  F(qint64, memberCount, "member_count")                          \
  F(std::optional<QString>, mentionPolicy, "mention_policy")      \
  F(std::optional<ChatTime>, myArchivedAt, "my_archived_at")      \
  F(std::optional<qint64>, myClearedSeq, "my_cleared_seq")        \
  F(qint64, myLastReadSeq, "my_last_read_seq")                    \
  F(std::optional<qint64>, myMentionUnread, "my_mention_unread")  \
  F(std::optional<bool>, myMentionsNotify, "my_mentions_notify")  \
  F(bool, myMuted, "my_muted")                                    \
  F(std::optional<ChatTime>, myMutedUntil, "my_muted_until")      \
  F(std::optional<ChatTime>, myPinnedAt, "my_pinned_at")          \
  F(QString, myRole, "my_role")                                   \
  F(std::optional<qint64>, myThreadUnread, "my_thread_unread")    \
  F(QString, name, "name")                                        \
  F(std::optional<bool>, nameIsDefault, "name_is_default")        \
  F(std::optional<QString>, peerUserId, "peer_user_id")           \
  F(std::optional<QString>, pinnedMessageId, "pinned_message_id") \
  F(std::optional<bool>, required, "required")                    \
  F(std::optional<qint64>, retentionDays, "retention_days")       \
  F(QString, roomType, "room_type")                               \
  F(std::optional<QString>, systemChannel, "system_channel")      \
  F(qint64, unread, "unread")                                     \
  F(qint64, version, "version")                                   \
  F(std::optional<QString>, visibility, "visibility")

// The values ChatRoom::copyWith may change; a value left as none keeps the room's.
struct ChatRoomChange {
  std::optional<qint64> myLastReadSeq;
  std::optional<qint64> unread;
  std::optional<qint64> myMentionUnread;
  std::optional<bool> myMentionsNotify;
  std::optional<bool> myMuted;
  std::optional<ChatTime> myMutedUntil;
  bool clearMyMutedUntil = false;  // wins over myMutedUntil
};

struct ChatRoom {
  TARN_RECORD(ChatRoom, TARN_CHAT_ROOM)
  TARN_RECORD_JSON(ChatRoom)

  bool isDirect() const { return kind == u"direct"; }
  // Muted at `at`: muted with no end, or with an end after it.
  bool isMutedAt(const QDateTime& at) const;
  ChatRoom copyWith(const ChatRoomChange& change) const;
  // Read up to `seq`: unread becomes what lies after it (0 at or past the last message).
  ChatRoom withReadUpTo(qint64 seq) const;
};

// What the rooms add to the unread total at `at`: nothing for an archived room, the unread
// mentions for one muted then, else its unread messages.
qint64 chatUnreadTotal(const QList<ChatRoom>& rooms, const QDateTime& at);

#define TARN_CHAT_MEMBER(F)                                           \
  F(std::optional<qint64>, deliveredSeq, "delivered_seq")             \
  F(QString, displayName, "display_name")                             \
  F(ChatTime, joinedAt, "joined_at")                                  \
  F(qint64, lastReadSeq, "last_read_seq")                             \
  F(std::optional<ChatTime>, outOfOfficeUntil, "out_of_office_until") \
  F(QString, role, "role")                                            \
  F(QString, userId, "user_id")

struct ChatMember {
  TARN_RECORD(ChatMember, TARN_CHAT_MEMBER)
  TARN_RECORD_JSON(ChatMember)
};

#define TARN_CHAT_ROOM_DETAIL(F)           \
  F(QList<ChatMember>, members, "members") \
  F(ChatRoom, room, "room")

struct ChatRoomDetail {
  TARN_RECORD(ChatRoomDetail, TARN_CHAT_ROOM_DETAIL)
  TARN_RECORD_JSON(ChatRoomDetail)
};

// One page of a room's messages. The reader keeps the page when one of its messages does not
// decode: that message is left out and logged (by id), and `skipped` counts it.
struct ChatMessagePage {
  bool hasMore = false;
  QList<ChatMessage> items;
  int skipped = 0;  // not part of the JSON form

  static ChatMessagePage fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

#define TARN_READ_MARK(F) F(qint64, lastReadSeq, "last_read_seq")
struct ReadMark {
  TARN_RECORD(ReadMark, TARN_READ_MARK)
  TARN_RECORD_JSON(ReadMark)
};

#define TARN_DELIVERED_MARK(F) F(qint64, deliveredSeq, "delivered_seq")
struct DeliveredMark {
  TARN_RECORD(DeliveredMark, TARN_DELIVERED_MARK)
  TARN_RECORD_JSON(DeliveredMark)
};

#define TARN_SEQ_BODY(F) F(qint64, seq, "seq")
struct SeqBody {
  TARN_RECORD(SeqBody, TARN_SEQ_BODY)
  TARN_RECORD_JSON(SeqBody)
};

#define TARN_PEER_PRESENCE(F)                            \
  F(std::optional<ChatTime>, lastSeenAt, "last_seen_at") \
  F(bool, online, "online")                              \
  F(QString, userId, "user_id")

struct PeerPresence {
  TARN_RECORD(PeerPresence, TARN_PEER_PRESENCE)
  TARN_RECORD_JSON(PeerPresence)
};

#define TARN_ROOM_PRESENCE(F)                  \
  F(std::optional<PeerPresence>, peer, "peer") \
  F(QList<QString>, viewing, "viewing")

struct RoomPresence {
  TARN_RECORD(RoomPresence, TARN_ROOM_PRESENCE)
  TARN_RECORD_JSON(RoomPresence)
};

// One page of the room list: {"items": [...], "next_cursor": text or null}. An empty cursor
// ends the walk like a null one.
struct ChatRoomPage {
  QList<ChatRoom> rooms;
  std::optional<QString> nextCursor;

  static ChatRoomPage fromJson(const QJsonObject& o);
};

}  // namespace tarn::chat
