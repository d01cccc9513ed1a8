#pragma once
// The part of a chat room and of a user's status that older servers may leave out, declared once:
// the required fields are the keys that mark such a record in a reply, the defaulted fields are
// filled in when absent. registerChatReplyDefaults hands both to chat's rewrite on the REST clients;
// the library does it at start-up.

#include "app/core/records/record.h"
#include "app/types/enums/server_model_enums.h"
#include "app/types/enums/wire_enum.h"

#include <QtCore/QJsonArray>
#include <QtCore/QString>

namespace tarn::chat {

// can_manage's default depends on my_role: owners and admins manage the room.
#define TARN_CHAT_ROOM_DEFAULTS(F)        \
  F(QString, kind, "kind")                \
  F(QString, myRole, "my_role")           \
  F(qint64, lastSeq, "last_seq")          \
  F(bool, canPost, "can_post", true)      \
  F(bool, canManage, "can_manage", false) \
  F(QString, roomType, "room_type", QStringLiteral("discussion"))

struct ChatRoomDefaults {
  TARN_RECORD(ChatRoomDefaults, TARN_CHAT_ROOM_DEFAULTS)
  TARN_RECORD_JSON(ChatRoomDefaults)
  // The defaults for a room with this role.
  static ChatRoomDefaults forRole(const QString& myRole);
};

// The effective presence and greeting follow the kind: dnd is busy; away, lunch and a business
// trip are away. A status that does not say otherwise is not the one in force.
#define TARN_USER_STATUS_DEFAULTS(F)                                                                    \
  F(types::WireEnum<types::StatusKindDto>, kind, "kind")                                                \
  F(QJsonArray, rules, "rules")                                                                         \
  F(int, version, "version")                                                                            \
  F(QString, effectivePresence, "effective_presence", QStringLiteral("available"))                      \
  F(QString, effectiveVoicemailGreeting, "effective_voicemail_greeting", QStringLiteral("unavailable")) \
  F(bool, mobileConfirm, "mobile_confirm", false)                                                       \
  F(bool, alsoRingMobile, "also_ring_mobile", false)                                                    \
  F(int, mobileRingDelaySecs, "mobile_ring_delay_secs", 0)                                              \
  F(bool, acceptMultipleCalls, "accept_multiple_calls", true)                                           \
  F(bool, current, "current", false)

struct UserStatusDefaults {
  TARN_RECORD(UserStatusDefaults, TARN_USER_STATUS_DEFAULTS)
  TARN_RECORD_JSON(UserStatusDefaults)
  // The defaults for a status of this kind.
  static UserStatusDefaults forKind(const types::WireEnum<types::StatusKindDto>& kind);
};

void registerChatReplyDefaults();

}  // namespace tarn::chat
