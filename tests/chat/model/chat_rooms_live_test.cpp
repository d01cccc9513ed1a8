// The room list of a signed-in session following the chat events that the stand-in server
// pushes over the account's events socket (created, read, member changes, updated, deleted),
// with the socket dropped and restored in between.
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
  void serve(const QJsonArray& items) {
    session.server.setRoute(QJsonObject{{"method", "GET"},
                                        {"path", "/api/v1/chat/rooms"},
                                        {"status", 200},
                                        {"body", QJsonObject{{"items", items}, {"next_cursor", QJsonValue::Null}}}});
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
};

TEST_F(LiveRoomList, FollowsServerEventsAcrossADroppedSocket) {
  ASSERT_EQ(rooms_.size(), 2u);
  const QJsonObject ops = rooms_.at("room-ops");
  const QJsonObject ann = rooms_.at("room-dm-ann");
  platform::Subscription watching = session.container->listen(chatRoomsProvider, [](const ChatRoomsState&) {});
  session.signIn();
  ASSERT_TRUE(shows({"room-ops", "room-dm-ann"}));
  ASSERT_TRUE(waitUntil([&] { return chatSocketOpen(); }));
  ASSERT_TRUE(waitUntil([&] { return session.container->read(chatEventsProvider).connected; }));

  // Created: a room with a new message comes first.
  QJsonObject incidents = ops;
  incidents.insert("id", "room-incidents");
  incidents.insert("name", "Incidents");
  incidents.insert("unread", 1);
  serve({incidents, ops, ann});
  session.publish("chat.message_created", {{"room_id", "room-incidents"}, {"sender_user_id", "u-bob"}});
  ASSERT_TRUE(shows({"room-incidents", "room-ops", "room-dm-ann"}));

  // Read: the unread count follows.
  QJsonObject opsRead = ops;
  opsRead.insert("unread", 0);
  opsRead.insert("my_last_read_seq", 40);
  serve({incidents, opsRead, ann});
  session.publish("chat.read_updated", {{"room_id", "room-ops"}});
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].unread == 0; }));

  // A member joins while the socket is down: the reconnection brings the change.
  session.fault("drop");
  ASSERT_TRUE(waitUntil([&] { return !session.container->read(chatEventsProvider).connected; }));
  QJsonObject joined = opsRead;
  joined.insert("member_count", 4);
  serve({incidents, joined, ann});
  ASSERT_TRUE(waitUntil([&] { return session.clock.nextDue() == Millis(1000); }));
  session.clock.advance(Millis(1000));
  ASSERT_TRUE(waitUntil([&] { return session.container->read(chatEventsProvider).connected; }));
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].memberCount == 4; }));

  // A member change announced as an event.
  QJsonObject left = joined;
  left.insert("member_count", 3);
  serve({incidents, left, ann});
  session.publish("chat.room_updated", {{"room_id", "room-ops"}, {"change", "members"}});
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].memberCount == 3; }));

  // Updated: a room renamed.
  QJsonObject renamed = incidents;
  renamed.insert("name", "Incidents (P1)");
  serve({renamed, left, ann});
  session.publish("chat.room_updated", {{"room_id", "room-incidents"}, {"change", "settings"}});
  ASSERT_TRUE(waitUntil([&] { return !state().rooms.isEmpty() && state().rooms[0].name == "Incidents (P1)"; }));

  // Deleted: gone, and the refresh that follows does not bring it back.
  serve({left, ann});
  session.publish("chat.room_updated", {{"room_id", "room-incidents"}, {"change", "deleted"}});
  ASSERT_TRUE(shows({"room-ops", "room-dm-ann"}));
  EXPECT_EQ(session.server.state().value("events.connections").toInt(), 2);

  // Signed out: the list empties and the chat stream ends with the session.
  session.signOut();
  EXPECT_TRUE(state().rooms.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return session.sockets().isEmpty(); }));
}

}  // namespace
