// The room menu's entries for the kinds of room and the user's part in them, the rename rule,
// what the title opens, the person page's action columns, and a direct room's peer status line.
#include "app/chat/room/room_menu.h"
#include "app/chat/room/profile_header.h"
#include "app/chat/room/room_header_state.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace tarn::chat {
namespace {

// The id has a space on purpose, so the title test below can see it escaped as room%201 in a path.
// Leaving is allowed for each room built here, which makes the kind of room decide whether the
// menu ends in "leave": the group cases expect it, the direct ones don't.
ChatRoom roomOf(const char* kind, const char* role, std::optional<QString> peer = std::nullopt) {
  ChatRoom r;
  r.id = QStringLiteral("room 1");
  r.kind = QString::fromLatin1(kind);
  r.myRole = QString::fromLatin1(role);
  r.peerUserId = std::move(peer);
  r.canLeave = true;
  return r;
}

// Keeps the menu's order, so comparing the result with an expected list checks the position of the
// entries as well as their presence.
QStringList valuesOf(const QList<RoomMenuItem>& items) {
  QStringList out;
  for (const RoomMenuItem& i : items) out.append(i.value);
  return out;
}

TEST(RoomScreenMenu, EntriesFollowTheRoomAndTheUsersPart) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  struct Case {
    const char* name;
    ChatRoom room;
    RoomMenuInputs in;
    QStringList expected;
  };
  RoomMenuInputs owner;
  owner.isOwner = true;
  owner.canManage = true;
  // Left at its defaults, as the baseline that the AI and settings cases copy and change by one
  // flag each.
  RoomMenuInputs member;
  RoomMenuInputs blockedNarrow;
  blockedNarrow.blocked = true;
  blockedNarrow.narrow = true;
  RoomMenuInputs notBlockedEncrypted;
  // Set although it is false: a direct room with a peer then offers "block", while the untouched
  // default in member offers neither "block" nor "unblock". Not knowing and not blocked are
  // different inputs.
  notBlockedEncrypted.blocked = false;
  notBlockedEncrypted.e2eOn = true;
  RoomMenuInputs withAi = member;
  withAi.summaryOffered = true;
  RoomMenuInputs encryptedWithAi = notBlockedEncrypted;
  // Differs from the encrypted input only in the offered summary, and the expected entries are the
  // same, so encryption wins over the offer.
  encryptedWithAi.summaryOffered = true;
  RoomMenuInputs settingsWriter = member;
  settingsWriter.adminRetention = true;
  // The run of entries shared by each case, always in this order. What depends on the room's kind
  // and the user's part comes before it, and only "leave" follows. The group owner's menu is thus
  // 6 + 5 + 1 = 12 entries.
  const QStringList listActions{"pin", "mute", "archive", "clear", "deleteChat"};
  const QList<Case> cases{
      {"group owner", roomOf("group", "owner"), owner,
       QStringList{"voiceCall", "videoCall", "mentionRule", "members", "addMembers", "rename"} + listActions +
           QStringList{"leave"}},
      {"group member", roomOf("group", "member"), member,
       QStringList{"voiceCall", "videoCall", "members"} + listActions + QStringList{"leave"}},
      // A direct room's block entry only once the blocked list was read; never members.
      {"direct, blocked list not read", roomOf("direct", "member", QStringLiteral("u2")), member,
       QStringList{"voiceCall", "videoCall"} + listActions},
      {"direct, blocked, narrow", roomOf("direct", "member", QStringLiteral("u2")), blockedNarrow,
       QStringList{"voiceCall", "videoCall", "shared", "unblock"} + listActions},
      {"direct, encrypted", roomOf("direct", "member", QStringLiteral("u2")), notBlockedEncrypted,
       QStringList{"voiceCall", "videoCall", "block", "e2eOff"} + listActions},
      // Without a peer there is nobody to block.
      {"direct without a peer", roomOf("direct", "member"), notBlockedEncrypted,
       QStringList{"voiceCall", "videoCall", "e2eOff"} + listActions},
      // The AI summary while the assists are on, never for an encrypted room.
      {"group member, AI on", roomOf("group", "member"), withAi,
       QStringList{"voiceCall", "videoCall", "summary", "members"} + listActions + QStringList{"leave"}},
      {"direct, encrypted, AI on", roomOf("direct", "member", QStringLiteral("u2")), encryptedWithAi,
       QStringList{"voiceCall", "videoCall", "block", "e2eOff"} + listActions},
      // Whoever may change the company's settings edits any room's retention and legal hold.
      {"group member with the settings right", roomOf("group", "member"), settingsWriter,
       QStringList{"voiceCall", "videoCall", "adminRetention", "members"} + listActions + QStringList{"leave"}},
      {"direct with the settings right", roomOf("direct", "member"), settingsWriter,
       QStringList{"voiceCall", "videoCall", "adminRetention"} + listActions},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name tells
  // which one failed.
  for (const Case& c : cases) EXPECT_EQ(valuesOf(roomScreenMenu(c.room, c.in, now)), c.expected) << c.name;

  // Keys are the value in hyphens, labels the list's own for its actions.
  const QList<RoomMenuItem> items = roomScreenMenu(roomOf("group", "owner"), owner, now);
  // A value that isn't in the menu gives a default-made item instead of stopping the test, so a
  // missing entry has to show up in the comparisons that follow.
  const auto find = [&](const char* value) {
    for (const RoomMenuItem& i : items)
      if (i.value == QLatin1String(value)) return i;
    return RoomMenuItem{};
  };
  EXPECT_EQ(find("mentionRule").key, "chat-room-menu-mention-rule");
  // The owner's input has no retention right, so this entry needs a menu of its own. Index 2 is
  // the place right after voiceCall and videoCall; a new entry ahead of it would shift the index.
  EXPECT_EQ(roomScreenMenu(roomOf("group", "member"), settingsWriter, now).at(2).key, "chat-room-menu-admin-retention");
  EXPECT_EQ(find("addMembers").key, "chat-room-menu-add-members");
  EXPECT_EQ(find("deleteChat").key, "chat-room-menu-delete-chat");
  EXPECT_TRUE(find("deleteChat").destructive);
  EXPECT_TRUE(find("leave").destructive);
  EXPECT_FALSE(find("rename").destructive);
  EXPECT_EQ(find("pin").labelKey, "app.chat_x.pin_chat");

  // A pinned, muted, archived room offers the other way round.
  ChatRoom marked = roomOf("group", "member");
  marked.myPinnedAt = ChatTime::parse(QStringLiteral("2026-01-01T00:00:00Z"));
  marked.myArchivedAt = marked.myPinnedAt;
  marked.myMuted = true;
  const QStringList values = valuesOf(roomScreenMenu(marked, member, now));
  EXPECT_TRUE(values.contains("unpin") && values.contains("unmute") && values.contains("unarchive"))
      << values.join(',').toStdString();
  // The list's contains compares whole strings, so "unpin" doesn't count as "pin" and this check
  // is not at odds with the one above.
  EXPECT_FALSE(values.contains("pin") || values.contains("mute") || values.contains("archive"));
}

// No value means there is nothing to send. The name is trimmed before it is compared, so "  Ops  "
// equals the current "Ops" and gives none, as blank and null names do.
TEST(RoomScreenMenu, RenameSendsOnlyANewNameOfAtMostAHundredCharacters) {
  const QString current = QStringLiteral("Ops");
  EXPECT_EQ(renamedRoomName(QStringLiteral("  Ops  "), current), std::nullopt);
  EXPECT_EQ(renamedRoomName(QStringLiteral("   "), current), std::nullopt);
  EXPECT_EQ(renamedRoomName(QString(), current), std::nullopt);
  EXPECT_EQ(renamedRoomName(QStringLiteral(" Ops team "), current), QStringLiteral("Ops team"));
  // Too long a name is cut, not refused: 150 characters come back as 100.
  const std::optional<QString> cut = renamedRoomName(QString(150, u'x'), current);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 100);
}

// The flag only matters for a direct room: true leads to the peer's page, false falls back to the
// room's details. With true but no peer the target is empty. Ids are percent-encoded, so "u 2"
// becomes u%202.
TEST(RoomScreenMenu, TheTitleOpensTheColleagueOrTheRoomsPage) {
  EXPECT_EQ(roomTitleTarget(roomOf("direct", "member", QStringLiteral("u 2")), true), "/team/u%202");
  EXPECT_EQ(roomTitleTarget(roomOf("direct", "member", QStringLiteral("u2")), false), "/chat/room%201/details");
  EXPECT_EQ(roomTitleTarget(roomOf("direct", "member"), true), "");
  EXPECT_EQ(roomTitleTarget(roomOf("group", "owner"), false), "/chat/room%201/details");
}

// The expected columns follow from the rows needed: with room for 4, 5 actions take 2 rows and so
// 3 columns, and 9 take 3 rows of 3. At 320 wide and scale 2, two tiles of 152 fit (304) and a
// third doesn't, so 3 actions get 2 columns. The result is at least 1, even for no actions or a
// width of 50.
TEST(ProfileActionGrid, ColumnsSpreadTheActionsEvenly) {
  struct Case {
    int count;
    double width, scale, widest;
    int columns;
  };
  const QList<Case> cases{
      {3, 360, 1, 40, 3},                        // room for 4: one row of 3
      {5, 360, 1, 40, 3},                        // room for 4: 3 + 2
      {7, 360, 1, 40, 4},                        // 4 + 3
      {4, 360, 1, 40, 4},   {3, 320, 2, 40, 2},  // tiles of 152
      {3, 360, 3, 40, 2},                        // the scale stops at 2
      {3, 360, 0.5, 40, 3},                      // and at 1
      {3, 360, 1, 300, 1},                       // one long word widens every tile
      {9, 2000, 1, 40, 3},                       // never more than 4 a row: 3 rows of 3
      {1, 50, 1, 40, 1},    {0, 360, 1, 40, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(actionGridColumns(c.count, c.width, c.scale, c.widest), c.columns)
        << c.count << " in " << c.width << " at " << c.scale << " widest " << c.widest;
}

}  // namespace
}  // namespace tarn::chat

// Being on a call replaces the status and drops the note. The mobile text exists for "available"
// only; "away" on mobile keeps its plain text. Notes are trimmed and follow the emoji, as in "✈️
// Oslo", but a blank note takes the emoji away with it.
TEST(PeerStatusLines, OnACallWinsMobileHasItsOwnTextAndBlankNotesCountAsNone) {
  using tarn::contacts::DirectoryPresence;
  using tarn::contacts::PresenceStatus;
  struct Case {
    DirectoryPresence presence;
    tarn::chat::PeerStatusLine line;
  };
  // The presences are filled by position, with two bools side by side: on a call, then mobile.
  // Swapping those fields in the type would still compile and quietly change what the cases mean.
  const Case cases[] = {
      {{PresenceStatus::doNotDisturb, true, false, QStringLiteral("Back at two"), std::nullopt},
       {QStringLiteral("app.presence.on_call"), QString()}},
      {{PresenceStatus::lunch, false, false, std::nullopt, std::nullopt}, {QStringLiteral("app.presence.lunch"), {}}},
      {{PresenceStatus::available, false, true, std::nullopt, std::nullopt},
       {QStringLiteral("app.presence.available_mobile"), {}}},
      {{PresenceStatus::away, false, true, QStringLiteral(" Out "), std::nullopt},
       {QStringLiteral("app.presence.away"), QStringLiteral("Out")}},
      {{PresenceStatus::businessTrip, false, false, QStringLiteral("Oslo"), QStringLiteral("✈️")},
       {QStringLiteral("app.presence.business_trip"), QStringLiteral("✈️ Oslo")}},
      {{PresenceStatus::available, false, false, QStringLiteral("   "), QStringLiteral("🌴")},
       {QStringLiteral("app.presence.available"), QString()}},
  };
  for (const Case& c : cases) EXPECT_EQ(tarn::chat::peerStatusLine(c.presence), c.line) << c.line.key.toStdString();
}
