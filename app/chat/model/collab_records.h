#pragma once
// The records of chat features that work across messages and rooms: scheduled messages,
// reminders, the user's threads, mentions and starred messages, a room's pins, a thread's
// replies and the public room directory, and the pending jump to a listed message.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_time.h"
#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

#define TARN_SCHEDULED_MESSAGE(F)                             \
  F(QString, body, "body")                                    \
  F(std::optional<QString>, errorCode, "error_code")          \
  F(QString, id, "id")                                        \
  F(QList<QString>, mentionIds, "mention_ids")                \
  F(std::optional<QString>, parentId, "parent_id")            \
  F(QString, roomId, "room_id")                               \
  F(ChatTime, sendAt, "send_at")                              \
  F(std::optional<QString>, sentMessageId, "sent_message_id") \
  F(QString, status, "status")                                \
  F(qint64, version, "version")
struct ScheduledMessage {
  TARN_RECORD(ScheduledMessage, TARN_SCHEDULED_MESSAGE)
  TARN_RECORD_JSON(ScheduledMessage)
};

#define TARN_REMINDER(F)                          \
  F(std::optional<ChatTime>, firedAt, "fired_at") \
  F(QString, id, "id")                            \
  F(QString, messageId, "message_id")             \
  F(ChatTime, remindAt, "remind_at")              \
  F(QString, roomId, "room_id")                   \
  F(qint64, version, "version")
struct Reminder {
  TARN_RECORD(Reminder, TARN_REMINDER)
  TARN_RECORD_JSON(Reminder)
};

#define TARN_THREAD_LIST_ITEM(F)                           \
  F(std::optional<ChatTime>, lastReplyAt, "last_reply_at") \
  F(QString, roomId, "room_id")                            \
  F(ChatMessage, root, "root")                             \
  F(qint64, unread, "unread")
struct ThreadListItem {
  TARN_RECORD(ThreadListItem, TARN_THREAD_LIST_ITEM)
  TARN_RECORD_JSON(ThreadListItem)
};

#define TARN_MESSAGE_REF_ITEM(F)     \
  F(ChatTime, at, "at")              \
  F(ChatMessage, message, "message") \
  F(QString, roomKind, "room_kind")  \
  F(QString, roomName, "room_name")
struct MessageRefItem {
  TARN_RECORD(MessageRefItem, TARN_MESSAGE_REF_ITEM)
  TARN_RECORD_JSON(MessageRefItem)
};

#define TARN_THREAD_REPLIES(F) F(QList<ChatMessage>, items, "items")
struct ThreadReplies {
  TARN_RECORD(ThreadReplies, TARN_THREAD_REPLIES)
  TARN_RECORD_JSON(ThreadReplies)
};

// The body of marking a thread read; the thread view sends seq null.
#define TARN_READ_MARKER(F) F(std::optional<qint64>, seq, "seq")
struct ReadMarker {
  TARN_RECORD(ReadMarker, TARN_READ_MARKER)
  TARN_RECORD_JSON(ReadMarker)
};

#define TARN_ROOM_PIN(F)              \
  F(QString, messageId, "message_id") \
  F(ChatTime, pinnedAt, "pinned_at")  \
  F(std::optional<QString>, pinnedBy, "pinned_by")
struct RoomPin {
  TARN_RECORD(RoomPin, TARN_ROOM_PIN)
  TARN_RECORD_JSON(RoomPin)
};

#define TARN_PIN_LIST(F) F(QList<RoomPin>, items, "items")
struct PinList {
  TARN_RECORD(PinList, TARN_PIN_LIST)
  TARN_RECORD_JSON(PinList)
};

#define TARN_DIRECTORY_ROOM(F)                               \
  F(QString, category, "category")                           \
  F(QString, description, "description")                     \
  F(bool, hasAvatar, "has_avatar")                           \
  F(bool, joined, "joined")                                  \
  F(qint64, memberCount, "member_count")                     \
  F(QString, name, "name")                                   \
  F(bool, nameIsDefault, "name_is_default")                  \
  F(bool, requestPending, "request_pending")                 \
  F(QString, roomId, "room_id")                              \
  F(QString, roomType, "room_type")                          \
  F(std::optional<QString>, systemChannel, "system_channel") \
  F(QString, visibility, "visibility")
struct DirectoryRoom {
  TARN_RECORD(DirectoryRoom, TARN_DIRECTORY_ROOM)
  TARN_RECORD_JSON(DirectoryRoom)
};

#define TARN_DIRECTORY_LIST(F) F(QList<DirectoryRoom>, items, "items")
struct DirectoryList {
  TARN_RECORD(DirectoryList, TARN_DIRECTORY_LIST)
  TARN_RECORD_JSON(DirectoryList)
};

// A message picked in a list, for the room view of its room to jump to.
struct PendingJump {
  QString messageId;
  QString roomId;
  qint64 seq = 0;
  bool operator==(const PendingJump&) const = default;
};

}  // namespace tarn::chat
