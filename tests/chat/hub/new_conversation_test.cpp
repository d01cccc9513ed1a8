// The new conversation's request bodies and the texts of a failed creation.
#include "app/chat/hub/new_conversation_state.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

// Checks both ends of creating a conversation without a server: the JSON body built from the
// form's choices, and the text key picked for an error that comes back. Both tests are tables, so
// a new choice or error code needs only a new row.
TEST(NewConversation, GroupBodyCarriesEveryKey) {
  struct Case {
    PostChoice post;
    JoinChoice join;
    QJsonValue roomType, visibility, joinRequests;
  };
  const Case cases[] = {
      {PostChoice::everyone, JoinChoice::invited, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null},
      {PostChoice::admins, JoinChoice::ask, "announcement", QJsonValue::Null, true},
      {PostChoice::everyone, JoinChoice::company, QJsonValue::Null, "public", QJsonValue::Null},
  };
  for (const Case& c : cases) {
    const QJsonObject body = groupRequest("  Night shift ", "  ", {"u-b", "u-a"}, c.post, c.join).toJson();
    // The nine keys are the ones checked one by one below. A choice that does not apply is sent as
    // null rather than left out, and the size check catches a tenth key.
    EXPECT_EQ(body.size(), 9);
    EXPECT_EQ(body.value("kind"), "group");
    EXPECT_EQ(body.value("name"), "Night shift");
    EXPECT_EQ(body.value("description"), QJsonValue(QJsonValue::Null));
    // The members keep the order they were given in; they are not sorted.
    EXPECT_EQ(body.value("member_ids"), (QJsonArray{"u-b", "u-a"}));
    EXPECT_EQ(body.value("room_type"), c.roomType);
    EXPECT_EQ(body.value("visibility"), c.visibility);
    EXPECT_EQ(body.value("join_requests"), c.joinRequests);
    EXPECT_EQ(body.value("category"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(body.value("user_id"), QJsonValue(QJsonValue::Null));
  }
  // With no members picked the key holds an empty array, not null.
  EXPECT_EQ(groupRequest("G", "", {}, PostChoice::everyone, JoinChoice::company).toJson().value("member_ids"),
            QJsonArray());
}

TEST(NewConversation, CreateErrorTexts) {
  struct Case {
    ChatErrorKind kind;
    std::optional<QString> code;
    bool outdated;
    const char* expected;
  };
  // The rows show what wins: outdated comes before the rest, a known code before the kind (a
  // forbidden error with the archived code gets the archived text), then the kind. A code without
  // a text of its own falls back to the general creation error, as in the last row.
  const Case cases[] = {
      {ChatErrorKind::generic, std::nullopt, true, "app.pbxupdate.needed"},
      {ChatErrorKind::forbidden, QString("VELK-CHAT-ROOM-ARCHIVED"), false, "app.chat_x.err_archived"},
      {ChatErrorKind::generic, QString("VELK-CHAT-NOT-ROOM-ADMIN"), false, "app.chat_x.err_not_room_admin"},
      {ChatErrorKind::busy, std::nullopt, false, "app.chat.err.busy"},
      {ChatErrorKind::forbidden, std::nullopt, false, "app.chat_x.err_create_not_allowed"},
      {ChatErrorKind::fileRefused, QString("VELK-CHAT-NAME-REQUIRED"), false, "app.chat_groups.err_create"},
  };
  for (const Case& c : cases) {
    ChatError e;
    e.kind = c.kind;
    e.code = c.code;
    e.outdated = c.outdated;
    EXPECT_EQ(createErrorKey(e), c.expected);
  }
}

}  // namespace
