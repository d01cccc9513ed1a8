// Who may do what to a room's members, as its details page offers it.
#include "app/chat/hub/room_members.h"
#include "tests/chat/hub/room_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;
using tarn::chat::test::roomRecord;

// Builds a room with three fixed members, lets memberRows judge it for u-me, and compares the ids
// of the rows with canTransfer set.
TEST(RoomMembers, TransferNeedsOwnerOrSettingsWithManage) {
  auto detail = [](const QJsonObject& room) {
    ChatRoomDetail d;
    d.room = roomRecord(room);
    // The first pair names std::pair so that the list gets an element type; the bare brace pairs
    // after it convert to that type.
    for (const auto& [id, role] : {std::pair{"u-me", "admin"}, {"u-ann", "member"}, {"u-own", "owner"}}) {
      ChatMember m;
      m.userId = QString::fromLatin1(id);
      m.displayName = m.userId;
      m.role = QString::fromLatin1(role);
      d.members.append(m);
    }
    return d;
  };
  auto transferable = [](const QList<MemberRow>& rows) {
    QStringList out;
    for (const MemberRow& r : rows)
      if (r.canTransfer) out.append(r.userId);
    return out;
  };
  // For an admin, can_manage is not enough while the last argument is false. The next two checks
  // show that both must be true: then u-ann appears, and she is gone again once can_manage is
  // false.
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "admin"}, {"can_manage", true}}), "u-me", false)),
            QStringList());
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "admin"}, {"can_manage", true}}), "u-me", true)),
            QStringList{"u-ann"});
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "admin"}, {"can_manage", false}}), "u-me", true)),
            QStringList());
  // An owner needs neither can_manage nor the last argument. The user's own row and the row of a
  // member who is already owner stay out, which leaves u-ann.
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "owner"}}), "u-me", false)), QStringList{"u-ann"});
  // A room with a system_channel offers no transfer, not even to its owner.
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "owner"}, {"system_channel", "general"}}), "u-me", false)),
            QStringList());
}
