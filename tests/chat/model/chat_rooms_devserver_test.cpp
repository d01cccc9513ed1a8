// The room list against the stand-in server: its pages come over the real REST client, and it
// follows chat events (created, read, updated, deleted, member changes) with the event stream
// dropped and restored in between. The events are handed in through the chat event feed.
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_rooms.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/http/http_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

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
  RoomListOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({chatAvailableProvider.overrideWithValue(true), core::apiClientProvider.overrideWithValue(api_),
                    chatEventFeedProvider.overrideWithValue(std::static_pointer_cast<ChatEventFeed>(feed_)),
                    // Short ticks so that the poll while disconnected shows in a test's time.
                    chatPollIntervalProvider.overrideWithValue(platform::Millis(150))}) {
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
  bool showsRooms(const QStringList& ids) {
    return waitUntil([&] { return idsOf(state().rooms) == ids; });
  }

  test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  std::shared_ptr<LocalChatEventFeed> feed_ = std::make_shared<LocalChatEventFeed>();
  platform::ProviderContainer container_;
  QJsonArray items_;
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
  feed_->push(ChatStreamItem::connectedMarker());

  // Created: a new room with a message comes first on the server's page.
  QJsonObject incidents = room("room-ops");
  incidents.insert("id", "room-incidents");
  incidents.insert("name", "Incidents");
  incidents.insert("unread", 1);
  serve({incidents, room("room-ops"), room("room-dm-ann")});
  feed_->push(
      ChatStreamItem::event("chat.message_created", {{"room_id", "room-incidents"}, {"sender_user_id", "u-bob"}}));
  ASSERT_TRUE(showsRooms({"room-incidents", "room-ops", "room-dm-ann"}));

  // Read: the unread count follows.
  QJsonObject opsRead = room("room-ops");
  opsRead.insert("unread", 0);
  opsRead.insert("my_last_read_seq", 40);
  serve({incidents, opsRead, room("room-dm-ann")});
  feed_->push(ChatStreamItem::event("chat.read_updated", {{"room_id", "room-ops"}}));
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].unread == 0; }));

  // The stream drops: with no events the poll brings the member change.
  feed_->push(ChatStreamItem::disconnectedMarker());
  QJsonObject joined = opsRead;
  joined.insert("member_count", 4);
  serve({incidents, joined, room("room-dm-ann")});
  ASSERT_TRUE(waitUntil([&] { return state().rooms.size() == 3 && state().rooms[1].memberCount == 4; }));

  // Restored: the connected marker refreshes at once; an update renames a room.
  feed_->push(ChatStreamItem::connectedMarker());
  QJsonObject renamed = incidents;
  renamed.insert("name", "Incidents (P1)");
  serve({renamed, joined, room("room-dm-ann")});
  feed_->push(ChatStreamItem::event("chat.room_updated", {{"room_id", "room-incidents"}, {"change", "settings"}}));
  ASSERT_TRUE(waitUntil([&] { return !state().rooms.isEmpty() && state().rooms[0].name == "Incidents (P1)"; }));

  // Deleted: gone at once, and the refresh does not bring it back.
  serve({joined, room("room-dm-ann")});
  feed_->push(ChatStreamItem::event("chat.room_updated", {{"room_id", "room-incidents"}, {"change", "deleted"}}));
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"room-ops", "room-dm-ann"}));
  ASSERT_TRUE(showsRooms({"room-ops", "room-dm-ann"}));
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
