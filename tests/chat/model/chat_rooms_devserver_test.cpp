// The room list against the stand-in server: its pages come over the real REST client, and it
// follows chat events (created, read, updated, deleted, member changes) with the event stream
// dropped and restored in between. The events come over the stand-in's events socket.
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_rooms.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/chat/service/chat_session_support.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::waitUntil;

namespace {

QJsonObject fixtureRoom(const QJsonArray& items, const QString& id) {
  for (const QJsonValue& v : items) {
    if (v.toObject().value("id").toString() == id) return v.toObject();
  }
  return {};
}

QStringList idsOf(const QList<ChatRoom>& rooms) {
  QStringList out;
  for (const ChatRoom& r : rooms) out.append(r.id);
  return out;
}

class RoomListOnServer : public ::testing::Test {
 protected:
  // The list's page reads still under way end while the list is whole.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  RoomListOnServer() {
    const QJsonObject fixture =
        QJsonDocument::fromJson(server_.plain("GET", "/api/v1/chat/rooms", {}, server_.signIn()).body).object();
    items_ = fixture.value("items").toArray();
  }

  ChatRoomsState state() { return container_.read(chatRoomsProvider); }
  void serve(const QJsonArray& items, int status = 200) {
    server_.setRoute(QJsonObject{{"method", "GET"},
                                 {"path", "/api/v1/chat/rooms"},
                                 {"status", status},
                                 {"body", QJsonObject{{"items", items}, {"next_cursor", QJsonValue::Null}}}});
  }
  QJsonObject room(const QString& id) const { return fixtureRoom(items_, id); }
  // The user's own change to a room, made on the server from another device; returns the status.
  int act(const QByteArray& method, const QString& path, const QJsonObject& body = {},
          const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
    if (token_.isEmpty()) token_ = server_.signIn();
    const QByteArray json = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return server_.plain(method, QStringLiteral("/api/v1/chat/rooms/") + path, json, token_, headers).status;
  }
  QByteArray versionTagOf(const QString& id) {
    if (token_.isEmpty()) token_ = server_.signIn();
    const QJsonObject detail =
        QJsonDocument::fromJson(server_.plain("GET", QStringLiteral("/api/v1/chat/rooms/") + id, {}, token_).body)
            .object();
    return "\"v" + QByteArray::number(detail.value("room").toObject().value("version").toInteger()) + '"';
  }
  bool showsRooms(const QStringList& ids) {
    return waitUntil([&] { return idsOf(state().rooms) == ids; });
  }
  // The list follows the events socket, and the refresh its connecting brings is over.
  bool following() {
    return tarn::chat::test::chatSocketsOpen(server_, 1) &&
           waitUntil([&] { return !container_.readNotifier(chatRoomsProvider).refreshing(); });
  }
  void eventsFault(const char* mode) { server_.control("POST", "events/fault", QJsonObject{{"mode", mode}}); }

  tarn::test::DevServerProcess server_;
  tarn::chat::test::ChatSession session_{server_,
                                         QStringLiteral("a1"),
                                         // Short ticks so that the poll while disconnected shows in a test's time.
                                         {chatPollIntervalProvider.overrideWithValue(platform::Millis(150))}};
  platform::ProviderContainer& container_ = *session_.container;
  QJsonArray items_;
  QByteArray token_;
};

}  // namespace

TEST_F(RoomListOnServer, FollowsEventsAcrossADroppedStream) {
  ASSERT_EQ(items_.size(), 2);
  state();
  ASSERT_TRUE(showsRooms({"room-ops", "room-dm-ann"}));
  ASSERT_TRUE(state().loaded);
  const ChatRoom ops = state().rooms[0];
  EXPECT_EQ(ops.activityAt.text(), QStringLiteral("2026-03-01T10:00:00.123456Z"));
  EXPECT_EQ(ops.lastMessage->preview, QStringLiteral("Pager is quiet"));
  ASSERT_TRUE(following());

  // Created: a new room with a message comes first on the server's page.
  server_.control("POST", QStringLiteral("chat/generate"), QJsonObject{{"count", 1}});
  ASSERT_EQ(server_.publish("chat.message_created", {{"room_id", "gen-00000"}, {"sender_user_id", "u-ann"}}), 1);
  ASSERT_TRUE(showsRooms({"gen-00000", "room-ops", "room-dm-ann"}));

  // Read: the unread count follows.
  ASSERT_GT(room("room-ops").value("unread").toInt(), 0);
  ASSERT_EQ(act("POST", "room-ops/read", {{"seq", room("room-ops").value("last_seq")}}), 200);
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].unread == 0; }));

  // The stream drops: with no events the poll brings the member change.
  // (A silent stand-in leaves the socket the client opens again unconfirmed: still disconnected.)
  const int members = room("room-ops").value("member_count").toInt();
  eventsFault("silent");
  eventsFault("drop");
  ASSERT_EQ(act("POST", "room-ops/members", {{"user_ids", QJsonArray{"u-zoe"}}}), 200);
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].memberCount == members + 1; }));

  // Restored: the connected marker refreshes at once; an update renames a room.
  eventsFault("none");
  eventsFault("drop");
  ASSERT_TRUE(waitUntil([&] { return server_.followsTopic("chat"); }, std::chrono::seconds(30)));
  ASSERT_TRUE(following());
  ASSERT_EQ(act("PATCH", "room-ops", {{"name", "Operations (P1)"}}, {{"If-Match", versionTagOf("room-ops")}}), 200);
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].name == "Operations (P1)"; }));

  // Deleted for the user: gone at once, and the refresh does not bring it back.
  ASSERT_EQ(act("POST", "gen-00000/clear", {{"delete_chat", true}}), 200);
  ASSERT_TRUE(showsRooms({"room-ops", "room-dm-ann"}));
  ASSERT_TRUE(waitUntil([&] { return !container_.readNotifier(chatRoomsProvider).refreshing(); }));
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"room-ops", "room-dm-ann"}));
}

TEST_F(RoomListOnServer, BadRepliesKeepTheRoomsAndSayWhy) {
  state();
  ASSERT_TRUE(showsRooms({"room-ops", "room-dm-ann"}));
  // A room without its version fails the page; a refresh that fails changes nothing, and a
  // reload that fails records a failure without a cause.
  QJsonObject broken = room("room-ops");
  broken.remove("version");
  serve({broken});
  const QList<ChatRoom> before = state().rooms;
  container_.readNotifier(chatRoomsProvider).refreshHead();
  ASSERT_TRUE(waitUntil([&] { return !container_.readNotifier(chatRoomsProvider).refreshing(); }));
  EXPECT_EQ(state().rooms, before);
  EXPECT_FALSE(state().error.has_value());
  container_.readNotifier(chatRoomsProvider).reload();
  ASSERT_TRUE(waitUntil([&] { return !state().loading; }));
  ASSERT_TRUE(state().error.has_value());
  EXPECT_EQ(*state().error, core::ApiFailure{});
  // A 403 is shown as forbidden.
  serve({}, 403);
  container_.readNotifier(chatRoomsProvider).reload();
  ASSERT_TRUE(waitUntil([&] { return !state().loading; }));
  ASSERT_TRUE(state().error.has_value());
  EXPECT_TRUE(state().error->forbidden);
}
