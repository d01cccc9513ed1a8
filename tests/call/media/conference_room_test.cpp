/*
 * Checks how the JSON text of a room event becomes a room and how its members are then looked up.
 * A body whose required keys are missing or of the wrong type gives no room at all, while a bad
 * entry inside a list is dropped and the rest is kept.
 */
#include "app/call/media/conference_room.h"

#include <gtest/gtest.h>

using tarn::call::ConferenceRoom;
using tarn::call::parseRoomEvent;
using tarn::call::RoomMember;

TEST(ConferenceRoom, OnlyARoomEventWithItsKeysIsARoster) {
  struct Case {
    const char* body;
    bool parsed;
  };
  // An empty room, a negative seq and a self that is no list still pass; a seq of 1.5 or in quotes
  // does not.
  const Case cases[] = {
      {"", false},
      {"not json", false},
      {"[1]", false},
      {R"({"event":"media-state","room":"r","seq":1,"members":[]})", false},
      {R"({"event":"room","seq":1,"members":[]})", false},
      {R"({"event":"room","room":7,"seq":1,"members":[]})", false},
      {R"({"event":"room","room":"r","seq":"1","members":[]})", false},
      {R"({"event":"room","room":"r","seq":1.5,"members":[]})", false},
      {R"({"event":"room","room":"r","seq":1,"members":{}})", false},
      {R"({"event":"room","room":"r","seq":1})", false},
      {R"({"event":"room","room":"r","seq":1,"members":[]})", true},
      {R"({"event":"room","room":"","seq":-3,"members":[],"self":"x"})", true},
  };
  for (const Case& c : cases) EXPECT_EQ(parseRoomEvent(QString::fromUtf8(c.body)).has_value(), c.parsed) << c.body;
}

TEST(ConferenceRoom, MembersKeepTheirOrderAndOnlyTrueSetsAFlag) {
  const auto room = parseRoomEvent(QStringLiteral(R"({"event":"room","room":"r9","seq":12,"speaker":"b",
      "self":["a", 3, "a2"],
      "members":[{"id":"a","name":"Me"},
                 "junk", {"id":""}, {"name":"no id"}, {"id":4},
                 {"id":"b","name":"Bo","number":"204","user":"u-bo","muted":true,"held":"yes","mic_muted":1,
                  "video":true,"video_off":false,"screen":true},
                 {"id":"c","name":5,"user":""}]})"));
  ASSERT_TRUE(room);
  EXPECT_EQ(room->roomId, QStringLiteral("r9"));
  EXPECT_EQ(room->seq, 12);
  EXPECT_EQ(room->speaker, QStringLiteral("b"));
  EXPECT_EQ(room->self, QStringList({"a", "a2"}));
  // Four of the seven entries lack a usable id, which leaves a, b and c. The indexing below relies
  // on this count.
  ASSERT_EQ(room->members.size(), 3);
  // Held is "yes" and mic_muted is 1 in the event; neither is a JSON true, so both flags stay at
  // their defaults.
  RoomMember bo{QStringLiteral("b"), QStringLiteral("Bo"), QStringLiteral("204"), QStringLiteral("u-bo")};
  bo.muted = true;
  bo.video = true;
  bo.screen = true;
  EXPECT_EQ(room->members[1], bo);
  EXPECT_EQ(room->members[2], RoomMember{QStringLiteral("c")});
  // Self names a and a2, so only a is taken out of the three.
  ASSERT_EQ(room->others().size(), 2);
  EXPECT_EQ(room->others().front().id, QStringLiteral("b"));
  // The lookup points into the room's own list, so the result is valid only as long as that list
  // is.
  EXPECT_EQ(room->member(QStringLiteral("c")), &room->members[2]);
  EXPECT_EQ(room->member(QStringLiteral("z")), nullptr);
}
