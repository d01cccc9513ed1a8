// The room row's menu and the bodies of the room-list requests.
#include "app/chat/hub/room_list_actions.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

ChatRoom room(const QString& kind, const QJsonObject& extra = {}) {
  QJsonObject o{{"id", "r1"},
                {"kind", kind},
                {"name", "R"},
                {"room_type", "discussion"},
                {"activity_at", "2026-01-01T00:00:00Z"},
                {"created_at", "2025-01-01T00:00:00Z"},
                {"can_manage", false},
                {"can_post", true},
                {"legal_hold", false},
                {"member_count", 2},
                {"last_seq", 5},
                {"my_last_read_seq", 5},
                {"unread", 0},
                {"my_muted", false},
                {"my_role", "member"},
                {"version", 1}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return ChatRoom::fromJson(o);
}

QStringList menuKeys(const ChatRoom& r, const QDateTime& now) {
  QStringList out;
  for (const RoomMenuEntry& e : roomRowMenu(r, now)) out.append(e.key.mid(10));
  return out;
}

TEST(RoomRowMenu, EntriesByRoomState) {
  const QDateTime now = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate);
  struct Case {
    const char* name;
    ChatRoom room;
    QStringList expected;
  };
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
  for (const RoomMenuEntry& e : roomRowMenu(room("group"), now))
    EXPECT_EQ(e.destructive, e.action == RoomAction::deleteChat || e.action == RoomAction::leave);
}

TEST(RoomRowMenu, RequestBodies) {
  EXPECT_EQ(roomListFlagsBody(std::nullopt, true), (QJsonObject{{"archived", QJsonValue::Null}, {"pinned", true}}));
  EXPECT_EQ(roomListFlagsBody(false, std::nullopt), (QJsonObject{{"archived", false}, {"pinned", QJsonValue::Null}}));
  const QJsonObject unmute{{"duration", QJsonValue::Null},
                           {"mentions_notify", QJsonValue::Null},
                           {"muted", false},
                           {"until", QJsonValue::Null}};
  EXPECT_EQ(roomMuteBody(MuteSelection{}), unmute);
  EXPECT_EQ(
      roomMuteBody(MuteSelection{MuteChoice::week, std::nullopt, false}),
      (QJsonObject{{"duration", "1w"}, {"mentions_notify", false}, {"muted", true}, {"until", QJsonValue::Null}}));
  const QDateTime until = QDateTime::fromString("2026-06-02T09:30:00+02:00", Qt::ISODate);
  EXPECT_EQ(roomMuteBody(MuteSelection{MuteChoice::until, until, true}),
            (QJsonObject{{"duration", QJsonValue::Null},
                         {"mentions_notify", true},
                         {"muted", true},
                         {"until", "2026-06-02T07:30:00.000Z"}}));
}

TEST(RoomRowMenu, MutedCopy) {
  const QDateTime now = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate);
  const ChatRoom week = mutedCopy(room("group"), MuteSelection{MuteChoice::week, std::nullopt, false}, now);
  EXPECT_TRUE(week.myMuted);
  ASSERT_TRUE(week.myMutedUntil);
  EXPECT_EQ(week.myMutedUntil->dateTime(), now.addDays(7));
  EXPECT_EQ(week.myMentionsNotify, std::optional<bool>(false));
  const ChatRoom always = mutedCopy(week, MuteSelection{MuteChoice::always, std::nullopt, true}, now);
  EXPECT_FALSE(always.myMutedUntil);
  // Unmuting leaves the mention setting as it was.
  const ChatRoom unmuted = mutedCopy(week, MuteSelection{}, now);
  EXPECT_FALSE(unmuted.myMuted);
  EXPECT_FALSE(unmuted.myMutedUntil);
  EXPECT_EQ(unmuted.myMentionsNotify, std::optional<bool>(false));
}

}  // namespace
