#pragma once
// Records of room administration: webhooks, join requests, the request that creates a room
// (direct or group) and whether the user may create rooms; the live-location timing rule.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_time.h"
#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

#define TARN_CHAT_WEBHOOK(F)                                     \
  F(std::optional<QString>, addressHint, "address_hint")         \
  F(std::optional<QString>, botAvatarUrl, "bot_avatar_url")      \
  F(std::optional<QString>, botName, "bot_name")                 \
  F(ChatTime, createdAt, "created_at")                           \
  F(std::optional<QString>, createdBy, "created_by")             \
  F(QString, direction, "direction")                             \
  F(bool, enabled, "enabled")                                    \
  F(QString, id, "id")                                           \
  F(std::optional<ChatTime>, lastDeliveryAt, "last_delivery_at") \
  F(std::optional<QString>, lastError, "last_error")             \
  F(std::optional<QString>, lastStatus, "last_status")           \
  F(std::optional<ChatTime>, lastUsedAt, "last_used_at")         \
  F(QString, name, "name")                                       \
  F(qint64, ratePerMin, "rate_per_min")                          \
  F(QString, roomId, "room_id")                                  \
  F(std::optional<QString>, url, "url")                          \
  F(qint64, version, "version")
struct ChatWebhook {
  TARN_RECORD(ChatWebhook, TARN_CHAT_WEBHOOK)
  TARN_RECORD_JSON(ChatWebhook)
};

#define TARN_JOIN_REQUEST(F)              \
  F(ChatTime, createdAt, "created_at")    \
  F(QString, displayName, "display_name") \
  F(QString, note, "note")                \
  F(QString, status, "status")            \
  F(QString, userId, "user_id")
struct JoinRequest {
  TARN_RECORD(JoinRequest, TARN_JOIN_REQUEST)
  TARN_RECORD_JSON(JoinRequest)
};

#define TARN_JOIN_REQUEST_LIST(F) F(QList<JoinRequest>, items, "items")
struct JoinRequestList {
  TARN_RECORD(JoinRequestList, TARN_JOIN_REQUEST_LIST)
  TARN_RECORD_JSON(JoinRequestList)
};

using IdList = QList<QString>;

// The body of POST /api/v1/chat/rooms; every key is written, null when not set.
#define TARN_CREATE_ROOM_REQUEST(F)                     \
  F(std::optional<QString>, category, "category")       \
  F(std::optional<QString>, description, "description") \
  F(std::optional<bool>, joinRequests, "join_requests") \
  F(QString, kind, "kind")                              \
  F(std::optional<IdList>, memberIds, "member_ids")     \
  F(std::optional<QString>, name, "name")               \
  F(std::optional<QString>, roomType, "room_type")      \
  F(std::optional<QString>, userId, "user_id")          \
  F(std::optional<QString>, visibility, "visibility")
struct CreateRoomRequest {
  TARN_RECORD(CreateRoomRequest, TARN_CREATE_ROOM_REQUEST)
  TARN_RECORD_JSON(CreateRoomRequest)

  static CreateRoomRequest direct(const QString& userId);
  // A description blank after trimming is sent as null.
  static CreateRoomRequest group(const QString& name, const IdList& memberIds, std::optional<QString> roomType,
                                 const QString& description, bool isPublic, bool joinRequests);
};

#define TARN_CAN_CREATE_ROOMS(F) F(bool, canCreate, "can_create")
struct CanCreateRooms {
  TARN_RECORD(CanCreateRooms, TARN_CAN_CREATE_ROOMS)
  TARN_RECORD_JSON(CanCreateRooms)
};

// Active: state "active" and `at` strictly before the share expires.
bool isLiveLocationActiveAt(const LiveLocationShare& share, const ChatTime& at);

}  // namespace tarn::chat
