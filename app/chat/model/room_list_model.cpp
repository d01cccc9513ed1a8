#include "app/chat/model/room_list_model.h"

#include "app/chat/model/chat_rooms.h"
#include "app/platform/models/list_binding.h"

#include <QtCore/QDateTime>
#include <QtCore/QVariant>

namespace tarn::chat {

namespace {
template <typename F>
platform::ListRole<ChatRoom> role(QByteArray name, F read) {
  return {std::move(name), [read](const ChatRoom& r) { return QVariant::fromValue(read(r)); }};
}

std::vector<platform::ListRole<ChatRoom>> roomRoles() {
  return {
      role("roomId", [](const ChatRoom& r) { return r.id; }),
      role("name", [](const ChatRoom& r) { return r.name; }),
      role("kind", [](const ChatRoom& r) { return r.kind; }),
      role("isDirect", [](const ChatRoom& r) { return r.isDirect(); }),
      role("unread", [](const ChatRoom& r) { return r.unread; }),
      role("mentionUnread", [](const ChatRoom& r) { return r.myMentionUnread.value_or(0); }),
      role("muted", [](const ChatRoom& r) { return r.myMuted; }),
      role("pinned", [](const ChatRoom& r) { return r.myPinnedAt.has_value(); }),
      role("archived", [](const ChatRoom& r) { return r.myArchivedAt.has_value() || r.archivedAt.has_value(); }),
      role("encrypted", [](const ChatRoom& r) { return r.e2eEnabled.value_or(false); }),
      role("canPost", [](const ChatRoom& r) { return r.canPost; }),
      role("lastPreview", [](const ChatRoom& r) { return r.lastMessage ? r.lastMessage->preview : QString(); }),
      role("lastSenderName",
           [](const ChatRoom& r) { return r.lastMessage ? r.lastMessage->senderName.value_or(QString()) : QString(); }),
      role("activityAt", [](const ChatRoom& r) { return r.activityAt.dateTime(); }),
      role("memberCount", [](const ChatRoom& r) { return r.memberCount; }),
  };
}

std::function<QString(const ChatRoom&)> roomKey() {
  return [](const ChatRoom& r) { return r.id; };
}
}  // namespace

ChatRoomListModel::ChatRoomListModel(QObject* parent) : KeyedListModel<ChatRoom>(roomKey(), roomRoles(), parent) {}

platform::Subscription ChatRoomListModel::bind(platform::ProviderContainer& container) {
  return platform::bindList(
      container, platform::select(chatRoomsProvider, [](const ChatRoomsState& s) { return s.rooms; }), *this);
}

}  // namespace tarn::chat
