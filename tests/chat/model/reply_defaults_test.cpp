// The chat records' defaults in chat's rewrite on the REST clients: what marks a room or a status in
// a reply, and the keys filled in when absent.
#include "app/chat/model/reply_defaults.h"
#include "app/chat/service/http/chat_send_rewrite.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::chat;

namespace {

QJsonValue json(const char* text) {
  const QJsonDocument doc = QJsonDocument::fromJson(text);
  return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

class ChatSendRewrite : public ::testing::Test {
 protected:
  void SetUp() override { tarn::chat::registerChatReplyDefaults(); }
};

}  // namespace

TEST_F(ChatSendRewrite, RecordsAreMarkedByTheirRequiredKeys) {
  EXPECT_TRUE(isChatRoom(json(R"({"kind":"g","my_role":"m","last_seq":1})").toObject()));
  EXPECT_FALSE(isChatRoom(json(R"({"id":"r","kind":"g","my_role":"m"})").toObject()));
  EXPECT_TRUE(isStatus(json(R"({"kind":"x","rules":[],"version":1})").toObject()));
  EXPECT_FALSE(isStatus(json(R"({"kind":"x","rules":[]})").toObject()));
}

TEST_F(ChatSendRewrite, RoomAndStatusDefaults) {
  const auto rewrite = [](const char* path, const char* body) {
    return rewriteChatReply(QString::fromLatin1(path), json(body),
                            [](const QJsonObject& room) { return room.value(QStringLiteral("id")).isString(); })
        .toObject();
  };
  const QJsonObject room =
      rewrite("/api/v1/chat/rooms/r1", R"({"id":"r1","kind":"group","my_role":"member","last_seq":3})");
  EXPECT_TRUE(room.value(QStringLiteral("can_post")).toBool());
  EXPECT_FALSE(room.value(QStringLiteral("can_manage")).toBool());
  EXPECT_EQ(room.value(QStringLiteral("room_type")).toString(), "discussion");
  const QJsonObject kept =
      rewrite("/api/v1/chat/rooms/r1", R"({"id":"r1","kind":"g","my_role":"owner","last_seq":1,"can_post":false})");
  EXPECT_FALSE(kept.value(QStringLiteral("can_post")).toBool());
  EXPECT_TRUE(kept.value(QStringLiteral("can_manage")).toBool());

  const QJsonObject list = rewrite(
      "/api/v1/chat/rooms",
      R"({"items":[{"id":"a","kind":"g","my_role":"admin","last_seq":1},{"kind":"g","my_role":"x","last_seq":1},5]})");
  ASSERT_EQ(list.value(QStringLiteral("items")).toArray().size(), 1);
  EXPECT_TRUE(list.value(QStringLiteral("items")).toArray()[0].toObject().value(QStringLiteral("can_manage")).toBool());

  const QJsonObject statuses = rewrite(
      "/api/v1/me/statuses",
      R"({"statuses":[{"kind":"lunch","rules":[],"version":1},{"kind":"dnd","rules":[],"version":1},{"kind":"office","rules":[],"version":1}]})");
  const QJsonArray s = statuses.value(QStringLiteral("statuses")).toArray();
  EXPECT_EQ(s[0].toObject().value(QStringLiteral("effective_presence")).toString(), "away");
  EXPECT_EQ(s[0].toObject().value(QStringLiteral("effective_voicemail_greeting")).toString(), "away");
  EXPECT_EQ(s[1].toObject().value(QStringLiteral("effective_presence")).toString(), "busy");
  EXPECT_EQ(s[2].toObject().value(QStringLiteral("effective_presence")).toString(), "available");
  EXPECT_EQ(s[2].toObject().value(QStringLiteral("effective_voicemail_greeting")).toString(), "unavailable");
  EXPECT_EQ(s[2].toObject().value(QStringLiteral("accept_multiple_calls")).toBool(), true);
  EXPECT_EQ(s[2].toObject().value(QStringLiteral("mobile_ring_delay_secs")).toInt(-1), 0);
  // Not a chat or status path: unchanged.
  EXPECT_FALSE(rewrite("/api/v1/contacts", R"({"id":"r1","kind":"g","my_role":"m","last_seq":1})")
                   .contains(QStringLiteral("can_post")));
}
