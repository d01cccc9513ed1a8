// The forward sheet's targets: chats that take posts, colleagues without a direct chat, the
// search, and the limit of ten.
#include "app/chat/hub/add_members_state.h"
#include "app/chat/hub/forward_state.h"
#include "tests/chat/hub/room_fixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

// The id and name are inserted last, so they replace any that the extra fields carry.
ChatRoom room(const QString& id, const QString& name, QJsonObject extra = {}) {
  extra.insert("id", id);
  extra.insert("name", name);
  return tarn::chat::test::roomRecord(extra);
}

// Everyone gets the same extension, so a test about people without one has to blank it afterwards.
tarn::contacts::DirectoryEntry person(const QString& id, const QString& name) {
  tarn::contacts::DirectoryEntry e;
  e.userId = id;
  e.name = name;
  e.extension = "100";
  return e;
}

// Writes a row as its key, with "*" when it is picked and "!" when it is disabled. A bare
// "room:ops" therefore also states that the row is neither picked nor disabled.
QStringList keys(const QList<ForwardRow>& rows) {
  QStringList out;
  for (const ForwardRow& r : rows) out.append(r.key + (r.picked ? "*" : "") + (r.enabled ? "" : "!"));
  return out;
}

// The archived room and the one that takes no posts drop out. Ann is reached through her direct
// chat, so she gets no person row, and neither does the peer of the archived direct chat. The
// user, the entry without an id and the second entry for Bob are left out as well.
TEST(ForwardTargets, ChatsPeopleAndSearch) {
  const QList<ChatRoom> rooms{
      room("ops", "Ops"),
      room("old", "Old", {{"archived_at", "2026-01-01T00:00:00Z"}}),
      room("news", "News", {{"can_post", false}}),
      room("blank", ""),
      room("dm-ann", "Ann", {{"kind", "direct"}, {"peer_user_id", "u-ann"}}),
      room("dm-gone", "Gone",
           {{"kind", "direct"}, {"peer_user_id", "u-gone"}, {"archived_at", "2026-01-01T00:00:00Z"}})};
  const QList<tarn::contacts::DirectoryEntry> people{person("u-me", "Me"),         person("u-ann", "Ann"),
                                                     person("u-gone", "Gone"),     person("u-bob", "Bob"),
                                                     person("u-bob", "Bob again"), person("", "Nobody")};
  EXPECT_EQ(keys(forwardRows(rooms, people, "u-me", "", {}, {}, "Chat")),
            (QStringList{"room:ops", "room:blank", "room:dm-ann", "person:u-bob"}));
  // A room with an empty name is shown under the fallback title given as the last argument.
  EXPECT_EQ(forwardRows(rooms, people, "u-me", "", {}, {}, "Chat").at(1).title, "Chat");
  // A picked chat stays picked while the search hides it; a nameless chat is never found.
  EXPECT_EQ(keys(forwardRows(rooms, people, "u-me", " BO ", {"ops"}, {}, "Chat")), QStringList{"person:u-bob"});
  EXPECT_EQ(keys(forwardRows(rooms, people, "u-me", "chat", {}, {}, "Chat")), QStringList{});
}

// Twelve rooms are listed and r0 to r9 are picked. At ten picks r10 is disabled, while a picked
// row stays enabled so that it can be unpicked. Taking r9 out leaves nine picks, and r10 is
// enabled again.
TEST(ForwardTargets, TenPicksDisableTheRest) {
  QList<ChatRoom> rooms;
  QStringList picked;
  for (int i = 0; i < 12; ++i) {
    rooms.append(room(QString("r%1").arg(i), QString("Room %1").arg(i)));
    if (i < 10) picked.append(QString("r%1").arg(i));
  }
  const QList<ForwardRow> rows = forwardRows(rooms, {}, "", "", picked, {}, "");
  EXPECT_TRUE(rows.at(0).picked && rows.at(0).enabled);
  EXPECT_FALSE(rows.at(10).enabled);
  picked.removeLast();
  EXPECT_TRUE(forwardRows(rooms, {}, "", "", picked, {}, "").at(10).enabled);
}

}  // namespace

namespace {

// The add-members sheet offers colleagues with an extension who are neither the user nor
// members, once each, in directory order.
TEST(AddCandidates, LeavesOutMembersTheUserAndPeopleWithoutExtension) {
  // Ann is listed twice under one id; the first entry is the one kept, which the name check below
  // proves.
  QList<tarn::contacts::DirectoryEntry> people{person("u-me", "Me"), person("u-ann", "Ann"), person("u-bob", "Bob"),
                                               person("u-cy", "Cy"), person("u-ann", "Ann again")};
  // Index 3 is Cy. An extension of blanks counts as none.
  people[3].extension = " ";
  const QList<tarn::contacts::DirectoryEntry> offered = filterAddCandidates(people, {"u-bob"}, "u-me");
  ASSERT_EQ(offered.size(), 1);
  EXPECT_EQ(offered.at(0).userId, "u-ann");
  EXPECT_EQ(offered.at(0).name, "Ann");
}

}  // namespace
