// The room page's rules: who may join as the page offers it, and the save's body.
#include "app/chat/hub/room_details_state.h"
#include "tests/chat/hub/room_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;
using tarn::chat::test::roomRecord;

// The page's single choice is worked out from two record fields, `visibility` and `join_requests`.
// The fixture's base record has neither key, so the first check also fixes the fallback: with both
// absent the room reads as "invited".
TEST(RoomPage, JoinChoiceOfTheRoom) {
  EXPECT_EQ(joinChoiceOfRoom(roomRecord()), "invited");
  EXPECT_EQ(joinChoiceOfRoom(roomRecord({{"join_requests", true}})), "ask");
  // Public visibility decides first: `join_requests` is true here as well, yet the result is
  // "company" and not "ask".
  EXPECT_EQ(joinChoiceOfRoom(roomRecord({{"visibility", "public"}, {"join_requests", true}})), "company");
  EXPECT_EQ(joinChoiceOfRoom(roomRecord({{"visibility", "private"}, {"join_requests", false}})), "invited");
}

// Each case compares the whole body, so a missing or extra key fails as well as a wrong value. A
// field the save leaves alone is still present, as null.
TEST(RoomPage, SaveBody) {
  const QJsonValue null = QJsonValue::Null;
  struct Case {
    const char* name;
    ChatRoom room;
    QString typedName;
    QString choice;
    QJsonObject expected;
  };
  const Case cases[] = {
      {"unchanged name is not sent, the description always",
       roomRecord(),
       " R ",
       "invited",
       {{"category", null}, {"description", "d"}, {"join_requests", false}, {"name", null}, {"visibility", "private"}}},
      {"a new name, trimmed; open to the company",
       roomRecord(),
       "  Night ",
       "company",
       {{"category", null},
        {"description", "d"},
        {"join_requests", false},
        {"name", "Night"},
        {"visibility", "public"}}},
      {"by request",
       roomRecord(),
       "",
       "ask",
       {{"category", null}, {"description", "d"}, {"join_requests", true}, {"name", null}, {"visibility", "private"}}},
      {"a system room leaves who may join alone",
       roomRecord({{"system_channel", "general"}}),
       "General",
       "company",
       {{"category", null}, {"description", "d"}, {"join_requests", null}, {"name", "General"}, {"visibility", null}}},
      {"the what's-new room keeps its name",
       roomRecord({{"system_channel", "whats_new"}}),
       "News",
       "ask",
       {{"category", null}, {"description", "d"}, {"join_requests", null}, {"name", null}, {"visibility", null}}},
      {"no choice made",
       roomRecord(),
       "R",
       "",
       {{"category", null}, {"description", "d"}, {"join_requests", null}, {"name", null}, {"visibility", null}}},
  };
  // The description is typed as " d " in every case and expected as "d", so each row also checks
  // its trimming. Names are trimmed before they are compared: " R " equals the stored "R" and
  // gives null.
  for (const Case& c : cases) EXPECT_EQ(roomPatchBody(c.room, c.typedName, " d ", c.choice), c.expected) << c.name;
}
