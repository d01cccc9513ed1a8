// The room list of a signed-in session following the chat events that the stand-in server
// pushes over the account's events socket (created, read, member changes, updated, deleted),
// with the socket dropped and restored in between; the rooms change on the server itself.
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_rooms.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using platform::Millis;
using test::waitUntil;

namespace {

QStringList idsOf(const QList<ChatRoom>& rooms) {
  QStringList out;
  for (const ChatRoom& r : rooms) out.append(r.id);
  return out;
}

class LiveRoomList : public ::testing::Test {
 protected:
  LiveRoomList() {
    const QJsonObject fixture =
        QJsonDocument::fromJson(session.server.plain("GET", "/api/v1/chat/rooms", {}, session.server.signIn()).body)
            .object();
    for (const QJsonValue& v : fixture.value("items").toArray())
      rooms_[v.toObject().value("id").toString()] = v.toObject();
  }
  ChatRoomsState state() { return session.container->read(chatRoomsProvider); }
  // The demo user's own request from another device of theirs; returns the status.
  int act(const QByteArray& method, const QString& path, const QJsonObject& body = {},
          const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
    if (token_.isEmpty()) token_ = session.server.signIn();
    const QByteArray json = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return session.server.plain(method, QStringLiteral("/api/v1/chat/rooms/") + path, json, token_, headers).status;
  }
  qint64 versionOf(const QString& room) {
    if (token_.isEmpty()) token_ = session.server.signIn();
    const QJsonObject detail =
        QJsonDocument::fromJson(
            session.server.plain("GET", QStringLiteral("/api/v1/chat/rooms/") + room, {}, token_).body)
            .object();
    return detail.value("room").toObject().value("version").toInteger();
  }
  bool shows(const QStringList& ids) {
    return waitUntil([&] { return idsOf(state().rooms) == ids; });
  }
  bool chatSocketOpen() {
    const QJsonArray sockets = session.sockets();
    return sockets.size() == 1 && sockets[0].toObject().value("topics").toArray().contains(QJsonValue("chat"));
  }

  // A poll far slower than the test, so that every change seen came from an event or a
  // reconnection.
  test::SignedInSession session{{chatPollIntervalProvider.overrideWithValue(Millis(600000))}};
  std::map<QString, QJsonObject> rooms_;
  QByteArray token_;
};

TEST_F(LiveRoomList, FollowsServerEventsAcrossADroppedSocket) {
  ASSERT_EQ(rooms_.size(), 2u);
  const QJsonObject ops = rooms_.at("room-ops");
  platform::Subscription watching = session.container->listen(chatRoomsProvider, [](const ChatRoomsState&) {});
  session.signIn();
  ASSERT_TRUE(shows({"room-ops", "room-dm-ann"}));
  ASSERT_TRUE(waitUntil([&] { return chatSocketOpen(); }));
  ASSERT_TRUE(waitUntil([&] { return session.container->read(chatEventsProvider).connected; }));

  // Created: a room with a new message comes first.
  session.server.control("POST", QStringLiteral("chat/generate"), QJsonObject{{"count", 1}});
  session.publish("chat.message_created", {{"room_id", "gen-00000"}, {"sender_user_id", "u-ann"}});
  ASSERT_TRUE(shows({"gen-00000", "room-ops", "room-dm-ann"}));

  // Read on another device: the server announces it, and the unread count follows.
  ASSERT_GT(ops.value("unread").toInt(), 0);
  ASSERT_EQ(act("POST", "room-ops/read", {{"seq", ops.value("last_seq")}}), 200);
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].unread == 0; }));

  // A member joins while the socket is down: the reconnection brings the change.
  const int members = ops.value("member_count").toInt();
  session.fault("drop");
  ASSERT_TRUE(waitUntil([&] { return !session.container->read(chatEventsProvider).connected; }));
  ASSERT_EQ(act("POST", "room-ops/members", {{"user_ids", QJsonArray{"u-zoe"}}}), 200);
  ASSERT_TRUE(waitUntil([&] { return session.clock.nextDue() == Millis(1000); }));
  session.clock.advance(Millis(1000));
  ASSERT_TRUE(waitUntil([&] { return session.container->read(chatEventsProvider).connected; }));
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].memberCount == members + 1; }));

  // A member removed: the server announces it.
  ASSERT_EQ(act("DELETE", "room-ops/members/u-zoe"), 204);
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].memberCount == members; }));

  // Updated: a room renamed.
  const QByteArray tag = "\"v" + QByteArray::number(versionOf("room-ops")) + '"';
  ASSERT_EQ(act("PATCH", "room-ops", {{"name", "Operations (P1)"}}, {{"If-Match", tag}}), 200);
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].name == "Operations (P1)"; }));

  // Deleted for the user: gone, and the refresh that follows does not bring it back.
  ASSERT_EQ(act("POST", "gen-00000/clear", {{"delete_chat", true}}), 200);
  ASSERT_TRUE(shows({"room-ops", "room-dm-ann"}));
  EXPECT_EQ(session.server.state().value("events.connections").toInt(), 2);

  // Signed out: the list empties and the chat stream ends with the session.
  session.signOut();
  EXPECT_TRUE(state().rooms.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return session.sockets().isEmpty(); }));
}

}  // namespace
