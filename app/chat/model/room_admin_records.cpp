#include "app/chat/model/room_admin_records.h"

#include "app/chat/model/chat_record_io.h"

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(ChatWebhook)
TARN_CHAT_RECORD_DEFINE(JoinRequest)
TARN_CHAT_RECORD_DEFINE(JoinRequestList)
TARN_CHAT_RECORD_DEFINE(CreateRoomRequest)
TARN_CHAT_RECORD_DEFINE(CanCreateRooms)

CreateRoomRequest CreateRoomRequest::direct(const QString& userId) {
  CreateRoomRequest r;
  r.kind = QStringLiteral("direct");
  r.userId = userId;
  return r;
}

CreateRoomRequest CreateRoomRequest::group(const QString& name, const IdList& memberIds,
                                           std::optional<QString> roomType, const QString& description, bool isPublic,
                                           bool joinRequests) {
  CreateRoomRequest r;
  r.kind = QStringLiteral("group");
  r.name = name;
  r.memberIds = memberIds;
  r.roomType = std::move(roomType);
  const QString trimmed = description.trimmed();
  if (!trimmed.isEmpty()) r.description = trimmed;
  if (isPublic) r.visibility = QStringLiteral("public");
  r.joinRequests = joinRequests;
  return r;
}

bool isLiveLocationActiveAt(const LiveLocationShare& share, const ChatTime& at) {
  return share.isActive() && at < share.expiresAt;
}

}  // namespace tarn::chat
