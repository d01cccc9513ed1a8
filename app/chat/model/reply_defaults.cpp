#include "app/chat/model/reply_defaults.h"
#include "app/platform/async/handled_failure.h"

#include "app/chat/model/chat_reply_defaults.h"
#include "app/chat/model/chat_room.h"
#include "app/core/records/record_io.h"

namespace tarn::chat {

using types::StatusKindDto;

TARN_RECORD_DEFINE(ChatRoomDefaults)
TARN_RECORD_DEFINE(UserStatusDefaults)

ChatRoomDefaults ChatRoomDefaults::forRole(const QString& myRole) {
  ChatRoomDefaults d;
  d.myRole = myRole;
  d.canManage = myRole == u"owner" || myRole == u"admin";
  return d;
}

UserStatusDefaults UserStatusDefaults::forKind(const types::WireEnum<StatusKindDto>& kind) {
  UserStatusDefaults d;
  d.kind = kind;
  const bool away = kind == StatusKindDto::away || kind == StatusKindDto::lunch || kind == StatusKindDto::businessTrip;
  if (kind == StatusKindDto::dnd) {
    d.effectivePresence = QStringLiteral("busy");
    d.effectiveVoicemailGreeting = QStringLiteral("busy");
  } else if (away) {
    d.effectivePresence = QStringLiteral("away");
    d.effectiveVoicemailGreeting = QStringLiteral("away");
  }
  return d;
}

void registerChatReplyDefaults() {
  ChatReplyDefaults defaults;
  defaults.room.isRecord = [](const QJsonObject& o) { return core::records::hasRequiredKeys<ChatRoomDefaults>(o); };
  defaults.room.fill = [](QJsonObject& o) {
    core::records::fillDefaults(o, ChatRoomDefaults::forRole(o.value(QStringLiteral("my_role")).toString()));
  };
  defaults.status.isRecord = [](const QJsonObject& o) { return core::records::hasRequiredKeys<UserStatusDefaults>(o); };
  defaults.status.fill = [](QJsonObject& o) {
    core::records::fillDefaults(
        o, UserStatusDefaults::forKind(types::WireEnum<StatusKindDto>::fromJson(o.value(QStringLiteral("kind")))));
  };
  // One entry the app cannot read is dropped rather than failing the whole room list.
  defaults.roomReadable = [](const QJsonObject& o) {
    try {
      (void)ChatRoom::fromJson(o);
      return true;
    } catch (...) {
      platform::noteHandledFailure("chat", "a room the app cannot read is left out of the list");
      return false;
    }
  };
  setChatReplyDefaults(defaults);
}

namespace {
// App takes this library whole, so the rewrite has the chat records before the first request.
[[maybe_unused]] const bool registered = (registerChatReplyDefaults(), true);
}  // namespace

}  // namespace tarn::chat
