// In the app library the chat records reach the REST client's rewrite at start-up, with no call
// from anyone.
#include "app/core/http/interceptors.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

TEST(ChatReplyDefaultsInApp, RegisteredAtStartUp) {
  const QJsonObject room =
      QJsonDocument::fromJson(R"({"id":"r1","kind":"group","my_role":"admin","last_seq":3})").object();
  EXPECT_TRUE(tarn::core::isChatRoom(room));
  const QJsonObject filled =
      tarn::core::rewriteChatReply(QStringLiteral("/api/v1/chat/rooms/r1"), room, [](const QJsonObject&) {
        return true;
      }).toObject();
  EXPECT_EQ(filled.keys(), (QStringList{"can_manage", "can_post", "id", "kind", "last_seq", "my_role", "room_type"}));
  EXPECT_TRUE(filled.value(QStringLiteral("can_manage")).toBool());
}
