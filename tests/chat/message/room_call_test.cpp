// The banner of a room's running call: whether it shows, who is named in it, Join or Leave, and
// who may end the call.
#include "app/chat/message/room_call.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace tarn::chat;

ChatCall callOf(QJsonArray participants, const char* startedBy, bool ended = false) {
  QJsonObject o{{"id", "call-1"},          {"conference", true},
                {"dial", "8000"},          {"participants", participants},
                {"room_id", "r"},          {"started_at", "2026-01-01T09:59:55Z"},
                {"started_by", startedBy}, {"video", true}};
  if (ended) o.insert("ended_at", "2026-01-01T10:00:00Z");
  return ChatCall::fromJson(o);
}

ChatMember member(const char* id, const char* name, const char* role) {
  ChatMember m;
  m.userId = id;
  m.displayName = name;
  m.role = role;
  return m;
}

ChatRoomDetail roomOf(const char* kind, const char* myRole) {
  ChatRoomDetail d;
  d.room.kind = kind;
  d.members = {member("u-me", "Me", myRole), member("u-ann", " Ann ", "member"), member("u-bob", "", "member")};
  return d;
}

TEST(CallBanner, NamesJoinLeaveAndWhoMayEnd) {
  const QDateTime now = QDateTime::fromString("2026-01-01T10:00:00Z", Qt::ISODate);
  struct Case {
    const char* what;
    std::optional<ChatCall> call;
    ChatRoomDetail room;
    bool shown;
    const char* namesKey;
    const char* names;
    bool joined;
    bool canEnd;
  };
  const Case cases[] = {
      {"no call", std::nullopt, roomOf("group", "member"), false, "", "", false, false},
      {"an ended call", callOf({"u-ann"}, "u-ann", true), roomOf("group", "owner"), false, "", "", false, false},
      {"nobody in it", callOf({}, "u-ann"), roomOf("group", "member"), true, "app.chat_collab.call_nobody", "", false,
       false},
      {"a member not named, one trimmed", callOf({"u-ann", "u-bob", "u-zed"}, "u-ann"), roomOf("group", "member"), true,
       "app.chat_collab.call_in_it", "Ann, u-bob, u-zed", false, false},
      {"the user is in it", callOf({"u-ann", "u-me"}, "u-ann"), roomOf("group", "member"), true,
       "app.chat_collab.call_in_it", "Ann, you", true, false},
      {"the user started it", callOf({"u-me"}, "u-me"), roomOf("direct", "member"), true, "app.chat_collab.call_in_it",
       "you", true, true},
      {"a group's admin", callOf({"u-ann"}, "u-ann"), roomOf("group", "admin"), true, "app.chat_collab.call_in_it",
       "Ann", false, true},
      {"a direct room's owner did not start it", callOf({"u-ann"}, "u-ann"), roomOf("direct", "owner"), true,
       "app.chat_collab.call_in_it", "Ann", false, false},
  };
  for (const Case& c : cases) {
    const CallBannerView v = callBannerView(c.call, "u-me", c.room, now, "you");
    EXPECT_EQ(v.shown, c.shown) << c.what;
    if (!c.shown) continue;
    EXPECT_EQ(v.namesKey, c.namesKey) << c.what;
    EXPECT_EQ(v.names, c.names) << c.what;
    EXPECT_EQ(v.joined, c.joined) << c.what;
    EXPECT_EQ(v.canEnd, c.canEnd) << c.what;
    EXPECT_EQ(v.duration, "0:05") << c.what;
    EXPECT_TRUE(v.video) << c.what;
    EXPECT_EQ(v.callId, "call-1") << c.what;
  }
  // Without the user's id nobody is "you" and nothing is offered to end.
  const CallBannerView unknown = callBannerView(callOf({"u-me"}, "u-me"), "", roomOf("direct", "member"), now, "you");
  EXPECT_FALSE(unknown.joined);
  EXPECT_FALSE(unknown.canEnd);
}

}  // namespace
