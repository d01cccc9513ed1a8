/*
 * Turns the room detail held by the page into list rows and sends the membership changes the user
 * asks for. memberRows decides for each member which actions apply, from the viewer's standing in
 * the room, and fill puts the result in the list model. The action methods take the api client and
 * the room id from the page, capture them in a coroutine and hand it to page_.run under a key for
 * the action. They do not edit the rows themselves, so a change shows once the page holds a new
 * detail and fill runs again.
 */
#include "app/chat/hub/room_members.h"

#include "app/chat/hub/room_details_api.h"
#include "app/chat/hub/room_details_state.h"
#include "app/chat/service/chat_room_setup_api.h"

namespace tarn::chat::hub {

// Example: an admin looking at an owner, another admin and a plain member gets canRemove on the
// plain member alone; the owner looking at the same room gets it on the admin as well.
QList<MemberRow> memberRows(const ChatRoomDetail& detail, const QString& myId, bool settingsPermission) {
  const ChatRoom& room = detail.room;
  const bool canEdit = room.canManage || room.myRole == u"owner" || room.myRole == u"admin";
  // For anyone but the owner, canManage is not enough to hand the room over; settingsPermission
  // must be set too.
  const bool canTransfer = room.myRole == u"owner" || (settingsPermission && room.canManage);
  QList<MemberRow> rows;
  for (const ChatMember& m : detail.members) {
    MemberRow r{m.userId, m.displayName, m.role, m.userId == myId};
    // The viewer's own row and the owner's row offer neither removal nor transfer, whatever rights
    // the viewer has.
    const bool controls = !r.self && m.role != u"owner";
    r.canTransfer = controls && canTransfer && !room.systemChannel;
    r.canRemove = controls && canEdit && (m.role == u"member" || room.myRole == u"owner");
    r.canToggleAdmin = m.role != u"owner" && room.canManage;
    rows.append(r);
  }
  return rows;
}

RoomMembers::RoomMembers(RoomDetailsState& page)
    : QObject(&page),
      page_(page),
      rows_([](const MemberRow& r) { return r.userId; },
            {platform::listRole("userId", &MemberRow::userId), platform::listRole("name", &MemberRow::name),
             platform::listRole("role", &MemberRow::role), platform::listRole("self", &MemberRow::self),
             platform::listRole("canRemove", &MemberRow::canRemove),
             platform::listRole("canToggleAdmin", &MemberRow::canToggleAdmin),
             platform::listRole("canTransfer", &MemberRow::canTransfer)}) {}

// Counted from the page's detail and not from rows_, so it does not depend on fill having run.
int RoomMembers::count() const { return page_.detail() ? int(page_.detail()->members.size()) : 0; }

void RoomMembers::fill() {
  const std::optional<ChatRoomDetail>& detail = page_.detail();
  rows_.setItems(detail ? memberRows(*detail, page_.myId(), page_.canAdministerChat()) : QList<MemberRow>());
}

void RoomMembers::toggleAdmin(const QString& userId) {
  if (!page_.detail()) return;
  // Stays empty when the id is not among the members, and the check after the loop then sends
  // nothing. An admin's new role is member; any other role becomes admin.
  QString role;
  for (const ChatMember& m : page_.detail()->members)
    if (m.userId == userId) role = m.role == u"admin" ? QStringLiteral("member") : QStringLiteral("admin");
  if (role.isEmpty()) return;
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  // The lambda captures values and no pointer to this object, so its body does not need
  // RoomMembers to outlive the request.
  page_.run(QStringLiteral("role-") + userId, [api, id, userId, role]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> c = api->group<RoomDetailsApi>().call(
        QStringLiteral("PUT"), roomPath(id).seg(QStringLiteral("members")).id(userId).seg(QStringLiteral("role")),
        QJsonObject{{QStringLiteral("role"), role}}, kAnyVersion);
    (void)co_await std::move(c);
  });
}

void RoomMembers::transferOwner(const QString& userId) {
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  page_.run(
      QStringLiteral("owner-") + userId,
      [api, id, userId]() -> QCoro::Task<void> {
        QCoro::Task<QJsonObject> c =
            api->group<RoomDetailsApi>().call(QStringLiteral("PUT"), roomPath(id).seg(QStringLiteral("owner")),
                                              QJsonObject{{QStringLiteral("user_id"), userId}});
        (void)co_await std::move(c);
      },
      QStringLiteral("app.chat_x.transferred"));
}

void RoomMembers::remove(const QString& userId) {
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  page_.run(QStringLiteral("remove-") + userId, [api, id, userId]() -> QCoro::Task<void> {
    QCoro::Task<void> c = api->group<ChatRoomSetupApi>().removeMember(id, userId);
    co_await std::move(c);
  });
}

void RoomMembers::add(const QStringList& userIds) {
  // An empty pick sends no request, and without a detail there is no room to add to yet.
  if (userIds.isEmpty() || !page_.detail()) return;
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  const QList<QString> ids(userIds.begin(), userIds.end());
  page_.run(
      QStringLiteral("invite"),
      [api, id, ids]() -> QCoro::Task<void> {
        QCoro::Task<ChatRoomDetail> c = api->group<ChatRoomSetupApi>().addMembers(id, ids);
        (void)co_await std::move(c);
      },
      QStringLiteral("app.chat_x.invited"));
}

QStringList RoomMembers::ids() const {
  QStringList out;
  if (page_.detail())
    for (const ChatMember& m : page_.detail()->members) out.append(m.userId);
  return out;
}

}  // namespace tarn::chat::hub
