/*
 * Supplies the members sheet's rows and sends removals and additions for the room the menu
 * follows. It keeps no copy of the room: rows and ids are read from the screen's room state
 * through the menu. The menu calls followRoom from its recompute, and changes go back through its
 * runRoomChange, which handles busy, the reload and refusals. Requests capture the room's id and
 * the service by value, so they do not depend on the screen staying.
 */
#include "app/chat/room/room_menu_members.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/room_menu.h"
#include "app/chat/service/chat_room_setup_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/models/first_of_each_key.h"

namespace tarn::chat {

// The menu is still being constructed when it creates this object, so its address and its signal
// are used here and no state is read from it.
RoomMenuMembers::RoomMenuMembers(RoomMenuState& menu)
    : QObject(&menu),
      menu_(menu),
      members_(std::make_unique<platform::KeyedListModel<MenuMember>>(
          [](const MenuMember& m) { return m.userId; },
          std::vector<platform::ListRole<MenuMember>>{platform::listRole("userId", &MenuMember::userId),
                                                      platform::listRole("memberName", &MenuMember::name),
                                                      platform::listRole("rowKey", &MenuMember::key),
                                                      platform::listRole("removable", &MenuMember::removable)})) {
  connect(&menu, &RoomMenuState::changed, this, &RoomMenuMembers::changed);
}

RoomMenuMembers::~RoomMenuMembers() = default;

QObject* RoomMenuMembers::membersObject() { return members_.get(); }

void RoomMenuMembers::followRoom() { members_->setItems(memberRows()); }

QList<MenuMember> RoomMenuMembers::memberRows() const {
  ChatRoomScreen* s = menu_.roomScreen();
  const std::shared_ptr<ChatRoomState> state = s ? s->room() : nullptr;
  if (!state || !state->detail()) return {};
  const bool owner = menu_.isOwner();
  QList<MenuMember> out;
  // The model is keyed by user id, so a member listed twice must give one row; the first one
  // stays.
  for (const ChatMember& m : platform::firstOfEachKey(state->detail()->members, &ChatMember::userId)) {
    // With u1 as owner and user of this screen, and u1 and u2 as members, u2 alone is removable.
    // For a user who is not the owner no row is.
    out.append(
        {m.userId, m.displayName, QStringLiteral("chat-member-") + m.userId, owner && m.userId != s->myUserId()});
  }
  return out;
}

QStringList RoomMenuMembers::memberIds() const {
  ChatRoomScreen* s = menu_.roomScreen();
  const std::shared_ptr<ChatRoomState> state = s ? s->room() : nullptr;
  QStringList out;
  if (state && state->detail())
    for (const ChatMember& m : state->detail()->members) out.append(m.userId);
  return out;
}

QString RoomMenuMembers::myUserId() const {
  ChatRoomScreen* s = menu_.roomScreen();
  return s ? s->myUserId() : QString();
}

void RoomMenuMembers::removeMember(const QString& userId) {
  ChatRoomScreen* s = menu_.roomScreen();
  // Checked again at the call, because the room may have changed between the row being shown and
  // the user agreeing to the removal.
  if (!s || !s->room() || !menu_.isOwner() || userId.isEmpty() || userId == s->myUserId() ||
      !memberIds().contains(userId))
    return;
  const std::shared_ptr<core::ApiClient> client = menu_.container().read(core::apiClientProvider);
  ChatRoomSetupApi* api = &client->group<ChatRoomSetupApi>();
  const QString roomId = s->room()->roomId();
  // The client is captured though the body does not name it: `api` points to a group that belongs
  // to it, and the shared pointer keeps it alive until the request ends.
  platform::detach(menu_.runRoomChange([client, api, roomId, userId] {
    return guardChatCall<void>([api, roomId, userId] { return api->removeMember(roomId, userId); });
  }),
                   QStringLiteral("chat member removal"));
}

void RoomMenuMembers::addMembers(const QStringList& userIds) {
  ChatRoomScreen* s = menu_.roomScreen();
  // An empty choice starts no request, so the menu does not turn busy for nothing.
  if (!s || !s->room() || userIds.isEmpty()) return;
  const std::shared_ptr<ChatRoomsService> rooms = menu_.container().read(roomServiceProvider);
  const QString roomId = s->room()->roomId();
  platform::detach(menu_.runRoomChange([rooms, roomId, userIds]() -> QCoro::Task<void> {
    QCoro::Task<ChatRoomDetail> adding = rooms->admin().addRoomMembers(roomId, userIds);
    co_await std::move(adding);
  }),
                   QStringLiteral("chat members added"));
}

}  // namespace tarn::chat
