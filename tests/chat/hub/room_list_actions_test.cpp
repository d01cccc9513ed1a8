// The room row's menu, the screen's names of actions and mute choices, and the listed room after a mute.
#include "app/chat/hub/room_list_actions.h"
#include "app/types/enums/enum_traits.h"
#include "tests/chat/hub/room_fixture.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

// `extra` is taken by value so that the kind can be added to it. It goes in last, so the `kind`
// argument wins over any "kind" in `extra`, and `roomRecord` then lays the result over its base
// record.
ChatRoom room(const QString& kind, QJsonObject extra = {}) {
  extra.insert("kind", kind);
  return tarn::chat::test::roomRecord(extra);
}

QStringList menuKeys(const ChatRoom& r, const QDateTime& now) {
  QStringList out;
  // Cuts the ten-character prefix the menu's keys share, leaving the short names used in the
  // expected lists. If that prefix changes length, every menu case fails.
  for (const RoomMenuEntry& e : roomRowMenu(r, now)) out.append(e.key.mid(10));
  return out;
}

TEST(RoomRowMenu, EntriesByRoomState) {
  // A fixed clock keeps the expiry case stable: a mute that ended on 2026-05-01 is already over at
  // this moment, so the room is offered "mute" again although `my_muted` is still true.
  const QDateTime now = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate);
  struct Case {
    const char* name;
    ChatRoom room;
    QStringList expected;
  };
  // The base record has no `can_leave`, and the plain group still offers "leave", so a missing
  // value counts as permission. A direct chat drops the entry without any such key.
  const Case cases[] = {
      {"group", room("group"), {"pin", "mute", "archive", "clear", "deleteChat", "leave"}},
      {"direct never leaves", room("direct"), {"pin", "mute", "archive", "clear", "deleteChat"}},
      {"may not leave", room("group", {{"can_leave", false}}), {"pin", "mute", "archive", "clear", "deleteChat"}},
      {"archived pinned",
       room("group", {{"my_pinned_at", "2026-01-01T00:00:00Z"}, {"my_archived_at", "2026-01-02T00:00:00Z"}}),
       {"unpin", "mute", "unarchive", "clear", "deleteChat", "leave"}},
      {"muted", room("group", {{"my_muted", true}}), {"pin", "unmute", "archive", "clear", "deleteChat", "leave"}},
      {"mute expired",
       room("group", {{"my_muted", true}, {"my_muted_until", "2026-05-01T00:00:00Z"}}),
       {"pin", "mute", "archive", "clear", "deleteChat", "leave"}},
  };
  for (const Case& c : cases) EXPECT_EQ(menuKeys(c.room, now), c.expected) << c.name;
  // In the menu both deleting and leaving are marked destructive. The swipe sides have no leave
  // entry, so there the mark belongs to deleting alone.
  for (const RoomMenuEntry& e : roomRowMenu(room("group"), now))
    EXPECT_EQ(e.destructive, e.action == RoomAction::deleteChat || e.action == RoomAction::leave);
}

TEST(RoomSwipeActions, SidesByRoomState) {
  const QDateTime now = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate);
  auto ids = [](const QList<RoomMenuEntry>& list) {
    QStringList out;
    // Swipe keys have a prefix one character longer than the menu's, hence 11 and not 10. The
    // remainder also differs for one action: the `deleteChat` entry ends in "delete" here but in
    // "deleteChat" in the menu.
    for (const RoomMenuEntry& e : list) out.append(e.key.mid(11));
    return out;
  };
  struct Case {
    const char* name;
    ChatRoom room;
    QStringList start;
    QStringList end;
  };
  const Case cases[] = {
      {"plain", room("group"), {"pin"}, {"mute", "archive", "delete"}},
      {"pinned", room("direct", {{"my_pinned_at", "2026-01-01T00:00:00Z"}}), {"unpin"}, {"mute", "archive", "delete"}},
      // Archived: no pin side, even while pinned (the menu still offers unpin).
      {"archived pinned",
       room("group", {{"my_pinned_at", "2026-01-01T00:00:00Z"}, {"my_archived_at", "2026-01-02T00:00:00Z"}}),
       {},
       {"mute", "unarchive", "delete"}},
      {"muted", room("group", {{"my_muted", true}}), {"pin"}, {"unmute", "archive", "delete"}},
      {"mute expired",
       room("group", {{"my_muted", true}, {"my_muted_until", "2026-05-01T00:00:00Z"}}),
       {"pin"},
       {"mute", "archive", "delete"}},
  };
  for (const Case& c : cases) {
    const RoomSwipeActions a = roomSwipeActions(c.room, now);
    EXPECT_EQ(ids(a.start), c.start) << c.name;
    EXPECT_EQ(ids(a.end), c.end) << c.name;
    // Both sides are joined so that each entry offered by swiping is checked, whichever side it
    // sits on.
    for (const RoomMenuEntry& e : a.start + a.end) {
      EXPECT_EQ(e.destructive, e.action == RoomAction::deleteChat) << c.name;
      // The screen runs each by the name the menu uses.
      EXPECT_EQ(roomActionNamed(tarn::types::memberName(e.action)), e.action) << c.name;
    }
  }
}

TEST(RoomRowMenu, NamesTheScreenUses) {
  // The current time is fine here because the room is not muted, so no expiry is compared with it.
  // Each action's enum name must lead back to the same action.
  for (const RoomMenuEntry& e : roomRowMenu(room("group"), QDateTime::currentDateTimeUtc()))
    EXPECT_EQ(roomActionNamed(tarn::types::memberName(e.action)), e.action);
  // Only the list's own actions: the room screen runs the others.
  for (const char* other : {"voiceCall", "e2eEnable", "manage", "", "Pin"})
    EXPECT_FALSE(roomActionNamed(QString::fromLatin1(other))) << other;
  // Names outside the known choices, the empty one included, must give no value and not some
  // default mute.
  const std::pair<const char*, std::optional<MuteChoice>> choices[] = {
      {"8h", MuteChoice::hours8},   {"1w", MuteChoice::week},  {"always", MuteChoice::always},
      {"until", MuteChoice::until}, {"forever", std::nullopt}, {"", std::nullopt}};
  for (const auto& [name, choice] : choices) EXPECT_EQ(muteChoiceNamed(QString::fromLatin1(name)), choice) << name;
}

// The copies are chained: `week` starts from an unmuted room, and the later two start from `week`,
// so they must actively clear the end time it carries.
TEST(RoomRowMenu, MutedCopy) {
  const QDateTime now = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate);
  const ChatRoom week = mutedCopy(room("group"), MuteSelection{MuteChoice::week, std::nullopt, false}, now);
  EXPECT_TRUE(week.myMuted);
  // This has to be an ASSERT, because the next line dereferences the optional. A week from the
  // fixed clock ends at 2026-06-08T12:00:00Z.
  ASSERT_TRUE(week.myMutedUntil);
  EXPECT_EQ(week.myMutedUntil->dateTime(), now.addDays(7));
  EXPECT_EQ(week.myMentionsNotify, std::optional<bool>(false));
  const ChatRoom always = mutedCopy(week, MuteSelection{MuteChoice::always, std::nullopt, true}, now);
  // A mute without end is stored as muted with no end time, so the date left over from `week` has
  // to go.
  EXPECT_FALSE(always.myMutedUntil);
  // Unmuting leaves the mention setting as it was.
  const ChatRoom unmuted = mutedCopy(week, MuteSelection{}, now);
  // A selection without a choice means unmute: the flag and the end time are both cleared,
  // although `week` had both set.
  EXPECT_FALSE(unmuted.myMuted);
  EXPECT_FALSE(unmuted.myMutedUntil);
  EXPECT_EQ(unmuted.myMentionsNotify, std::optional<bool>(false));
}

}  // namespace
