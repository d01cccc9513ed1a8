// Chat's rewrite on the REST clients that needs no server: the send path, the nulls dropped from
// a send, and replies left as they are while no chat record is registered.
#include "app/chat/service/http/chat_send_rewrite.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::chat;

namespace {

QJsonValue json(const char* text) {
  const QJsonDocument d = QJsonDocument::fromJson(text);
  return d.isObject() ? QJsonValue(d.object()) : QJsonValue(d.array());
}

}  // namespace

TEST(ChatSendRewrite, PathPatternAndNullDropping) {
  EXPECT_TRUE(isChatSendPath(QStringLiteral("/api/v1/chat/rooms/r1/messages")));
  EXPECT_TRUE(isChatSendPath(QStringLiteral("/api/v1/chat/rooms/r1/messages/")));
  EXPECT_FALSE(isChatSendPath(QStringLiteral("/api/v1/chat/rooms/r1/messages/abc/reactions")));
  const QJsonValue out =
      dropNulls(json(R"({"body":"hi","parent_id":null,"mentions":[1,null],"meta":{"a":null,"b":2}})"));
  EXPECT_EQ(QJsonDocument(out.toObject()).toJson(QJsonDocument::Compact),
            QByteArray(R"({"body":"hi","mentions":[1,null],"meta":{"b":2}})"));
}

TEST(ChatSendRewrite, WithNoRecordsRegisteredRepliesKeepTheirKeys) {
  // This program links no feature library, so no reply record is registered.
  const QJsonObject room = rewriteChatReply(QStringLiteral("/api/v1/chat/rooms/r1"),
                                            json(R"({"id":"r1","kind":"group","my_role":"member","last_seq":3})"),
                                            [](const QJsonObject&) { return true; })
                               .toObject();
  EXPECT_EQ(room.keys(), (QStringList{"id", "kind", "last_seq", "my_role"}));
  EXPECT_FALSE(isChatRoom(room));
  EXPECT_FALSE(isStatus(json(R"({"kind":"lunch","rules":[],"version":1})").toObject()));
}
