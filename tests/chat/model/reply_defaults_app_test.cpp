// In the app library the chat records reach chat's rewrite on the REST clients at start-up, with no call
// from anyone.
#include "app/chat/service/http/chat_send_rewrite.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

TEST(ChatReplyDefaultsInApp, RegisteredAtStartUp) {
  const QJsonObject room =
      QJsonDocument::fromJson(R"({"id":"r1","kind":"group","my_role":"admin","last_seq":3})").object();
  EXPECT_TRUE(tarn::chat::isChatRoom(room));
  const QJsonObject filled =
      tarn::chat::rewriteChatReply(QStringLiteral("/api/v1/chat/rooms/r1"), room, [](const QJsonObject&) {
        return true;
      }).toObject();
  EXPECT_EQ(filled.keys(), (QStringList{"can_manage", "can_post", "id", "kind", "last_seq", "my_role", "room_type"}));
  EXPECT_TRUE(filled.value(QStringLiteral("can_manage")).toBool());
}

TEST(ChatReplyDefaultsInApp, ARoomListKeepsOnlyTheRoomsTheAppCanRead) {
  const QJsonObject room = QJsonDocument::fromJson(R"({"activity_at":"2026-03-01T10:00:00Z","can_post":true,
      "created_at":"2025-01-01T08:00:00.000Z","kind":"group","last_seq":40,"legal_hold":false,"member_count":3,
      "my_last_read_seq":35,"my_muted":false,"my_role":"member","name":"Ops","unread":5,"version":7})")
                               .object();
  auto withId = [&](const char* id) {
    QJsonObject o = room;
    o.insert(QStringLiteral("id"), QString::fromLatin1(id));
    return o;
  };
  QJsonObject badlyTyped = withId("r3");
  badlyTyped.insert(QStringLiteral("unread"), QStringLiteral("many"));
  const QJsonObject reply{{"items", QJsonArray{withId("r1"), room, badlyTyped, QJsonArray{1, 2}, 7, withId("r6")}},
                          {"next_cursor", QJsonValue::Null}};
  const QJsonObject kept =
      tarn::chat::rewriteChatReply(QStringLiteral("/api/v1/chat/rooms"), reply, tarn::chat::isReadableRoomJson)
          .toObject();
  QStringList ids;
  for (const QJsonValue& v : kept.value(QStringLiteral("items")).toArray())
    ids.append(v.toObject().value(QStringLiteral("id")).toString());
  EXPECT_EQ(ids, (QStringList{"r1", "r6"}));  // no id, a text count, an array and a number dropped
}
