// The hub over the stand-in server's 5,000 generated rooms and its two fixture rooms: the rows,
// the filters and the search over the real REST client, a realtime message that moves its
// room to the top with its unread count, touching no other row, and a row's preview that is of
// the room's conversation, never of an answer kept in a thread.
#include "app/chat/hub/hub_mark_read.h"
#include "app/chat/hub/hub_source_status.h"
#include "app/chat/hub/messages_hub_state.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_events.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/http/http_client.h"
#include "tests/chat/service/chat_session_support.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::waitUntil;

namespace {

class HubOnServer : public ::testing::Test {
 protected:
  HubOnServer() {
    server_.control("POST", "chat/generate", QJsonObject{{"count", 5000}});
    hub_.setContainer(&container_);
  }
  // A refresh of the list still on its way would wait for its reply past the end of the
  // program (the reply goes unanswered with the network manager) and leak its frames.
  void TearDown() override {
    EXPECT_TRUE(waitUntil([&] { return !container_.readNotifier(chatRoomsProvider).refreshing(); }));
  }
  // Starts the hub and reads `pages` pages of the list as "older" does, one at a time (fewer
  // when the list ends before).
  ::testing::AssertionResult startWithPages(int pages) {
    hub_.start();
    for (int read = 1;; ++read) {
      if (!waitUntil(
              [&] { return hub_.listedCount() > 0 && !hub_.sources()->loading() && !hub_.sources()->loadingOlder(); },
              std::chrono::seconds(30)))
        return ::testing::AssertionFailure() << "a page of rooms did not come, " << hub_.listedCount() << " listed";
      if (read >= pages || !hub_.sources()->hasMore()) return ::testing::AssertionSuccess();
      hub_.sources()->loadOlder();
    }
  }
  // The same to the list's end.
  ::testing::AssertionResult startWithEveryPage(int rooms = 5002) {
    if (const ::testing::AssertionResult read = startWithPages(200); !read) return read;
    if (hub_.listedCount() == rooms && !hub_.sources()->hasMore()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << hub_.listedCount() << " rooms listed, not " << rooms;
  }
  int rowIndex(const QString& key) {
    for (int i = 0; i < hub_.rows().size(); ++i)
      if (hub_.rows().at(i).key == key) return i;
    return -1;
  }
  const hub::HubRow* row(const QString& key) {
    const int i = rowIndex(key);
    return i < 0 ? nullptr : &hub_.rows().at(i);
  }
  // The list follows the stand-in's events socket, and the refresh its connecting brings is over.
  ::testing::AssertionResult following() {
    if (!tarn::chat::test::chatSocketsOpen(server_, 1)) return ::testing::AssertionFailure() << "no chat socket";
    if (!waitUntil([&] { return session_.hub->stats().connected; }))
      return ::testing::AssertionFailure() << "not connected";
    if (!waitUntil([&] { return !container_.readNotifier(chatRoomsProvider).refreshing(); }))
      return ::testing::AssertionFailure() << "still refreshing";
    return ::testing::AssertionSuccess();
  }

  tarn::test::DevServerProcess server_;
  tarn::chat::test::ChatSession session_{server_,
                                         QStringLiteral("a1"),
                                         {hub::hubSettingsWriteProvider.overrideWithValue(false),
                                          hub::hubCurrentUserIdProvider.overrideWithValue(QStringLiteral("u-demo"))}};
  platform::ProviderContainer& container_ = *session_.container;
  hub::MessagesHubState hub_;
};

TEST_F(HubOnServer, FiltersSearchAndRealtimeUnread) {
  ASSERT_TRUE(startWithEveryPage());
  // The list came in pages of 50, each asked for with the cursor of the one before.
  QStringList cursors;
  for (const QJsonValue& r : server_.control("GET", "requests").toArray())
    if (r.toObject().value("method").toString() == "GET" &&
        r.toObject().value("path").toString() == "/api/v1/chat/rooms") {
      const QUrlQuery query(r.toObject().value("query").toString());
      EXPECT_EQ(query.queryItemValue("limit"), "50");
      cursors.append(query.queryItemValue("cursor"));
    }
  EXPECT_EQ(cursors.value(0), "");
  for (int next = 50; next <= 5000; next += 50) ASSERT_TRUE(cursors.contains(QStringLiteral("o%1").arg(next))) << next;
  // The stand-ins for texts and customer conversations are hidden: no chip, no notice.
  EXPECT_FALSE(hub_.sources()->showCustomers());
  EXPECT_TRUE(hub_.sources()->notices().items().isEmpty());
  EXPECT_FALSE(hub_.sources()->textsAvailable());
  // 52 archived rooms sit collapsed in their block; the 10 pinned ones lead.
  EXPECT_EQ(hub_.rows().at(0).key, "chat-archived-toggle");
  EXPECT_EQ(hub_.rows().at(0).title, "app.chat_x.section_archived");
  EXPECT_EQ(rowIndex("row-team-gen-00011"), -1);
  EXPECT_EQ(hub_.rows().at(2).key, "chat-section-pinned");
  hub_.toggleArchived();
  EXPECT_GE(rowIndex("row-team-gen-00011"), 1);
  hub_.toggleArchived();

  struct Case {
    const char* filter;
    int listed;
  };
  // Unread: every 5th generated room and the fixture's "Ops"; direct: every 7th (i % 7 == 3).
  for (const Case& c : {Case{"unread", 1001}, Case{"direct", 715}, Case{"groups", 4287}, Case{"all", 5002}}) {
    hub_.setFilter(c.filter);
    EXPECT_EQ(hub_.effectiveFilterName(), c.filter);
    EXPECT_EQ(hub_.listedCount(), c.listed) << c.filter;
  }
  hub_.setQuery(" room 0432");
  EXPECT_EQ(hub_.listedCount(), 8);
  hub_.setQuery("Person 00010");
  ASSERT_EQ(hub_.listedCount(), 1);
  EXPECT_NE(row("row-team-gen-00010"), nullptr);
  hub_.setQuery("");

  // A message arrives in a room far down the list: its row moves to the top of the rest with
  // the new count and preview; the other rows stay as they were.
  ASSERT_NE(row("row-team-gen-04001"), nullptr);
  EXPECT_EQ(row("row-team-gen-04001")->unread, 0);
  ASSERT_TRUE(following());
  const QJsonValue data = server_.control("POST", "chat/incoming",
                                          QJsonObject{{"room", "gen-04001"}, {"sender", "u-ann"}, {"body", "Ping"}});
  QSignalSpy reset(&hub_.rows(), &QAbstractItemModel::modelReset);
  QSignalSpy changed(&hub_.rows(), &QAbstractItemModel::dataChanged);
  ASSERT_EQ(server_.publish("chat.message_created", data.toObject()), 1);
  ASSERT_TRUE(waitUntil([&] { return row("row-team-gen-04001") && row("row-team-gen-04001")->unread == 1; },
                        std::chrono::seconds(15)));
  EXPECT_EQ(row("row-team-gen-04001")->preview, "Ann: Ping");
  const int pinnedEnd = rowIndex("gap-pinned");
  EXPECT_EQ(rowIndex("row-team-gen-04001"), pinnedEnd + 1);
  EXPECT_EQ(reset.size(), 0);

  // Someone types there: the row says so in place of its message, and only that row changes;
  // their message clears it.
  changed.clear();
  ASSERT_EQ(server_.publish("chat.room_updated",
                            QJsonObject{{"room_id", "gen-04001"}, {"change", "typing"}, {"actor_user_id", "u-ann"}}),
            1);
  ASSERT_TRUE(waitUntil([&] { return row("row-team-gen-04001")->typing; }));
  EXPECT_EQ(row("row-team-gen-04001")->preview, "app.chat_ctl.typing_one");  // no texts here: the key
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.first().at(0).toModelIndex().row(), rowIndex("row-team-gen-04001"));
  ASSERT_EQ(server_.publish("chat.message_created", data.toObject()), 1);
  ASSERT_TRUE(waitUntil([&] { return !row("row-team-gen-04001")->typing; }));
  EXPECT_EQ(row("row-team-gen-04001")->preview, "Ann: Ping");
  EXPECT_EQ(reset.size(), 0);
  hub_.setFilter("unread");
  EXPECT_EQ(hub_.listedCount(), 1002);
}

// The search field also finds messages: from two characters, after a pause, in all rooms; the
// chats get their heading while hits show, and one character clears the hits at once.
TEST_F(HubOnServer, ARowPreviewsTheRoomsConversationNotAnAnswerKeptInItsThread) {
  ASSERT_TRUE(startWithPages(1));
  ASSERT_TRUE(following());
  const QString key = QStringLiteral("row-team-gen-00002");
  ASSERT_NE(row(key), nullptr);
  EXPECT_EQ(row(key)->preview, "Ann: Update 2");
  const qint64 unread = row(key)->unread;
  const auto answer = [&](const char* body, bool alsoInRoom) {
    QJsonObject m{{"sender_user_id", "u-ann"}, {"body", body}, {"parent_id", "gen-00002.m3"}};
    if (alsoInRoom) m.insert("also_send_to_chat", true);
    server_.control("POST", "chat/rooms/gen-00002/messages", m);
    EXPECT_EQ(server_.publish("chat.message_created", QJsonObject{{"room_id", "gen-00002"}}), 1);
  };

  // Kept in its thread: the room's list has read it (one more unread), its preview stays.
  answer("Only in the thread", false);
  ASSERT_TRUE(waitUntil([&] { return row(key) && row(key)->unread == unread + 1; }, std::chrono::seconds(15)));
  EXPECT_EQ(row(key)->preview, "Ann: Update 2");

  // Sent to the room too: it is the room's latest message.
  answer("For the room too", true);
  EXPECT_TRUE(
      waitUntil([&] { return row(key) && row(key)->preview.endsWith("For the room too"); }, std::chrono::seconds(15)))
      << row(key)->preview.toStdString();
}

TEST_F(HubOnServer, SearchFindsMessagesBelowTheChats) {
  server_.control("POST", "chat/rooms/room-ops/messages",
                  QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Room 00042 is flooded again"}});
  ASSERT_TRUE(startWithPages(1));
  const auto searches = [&] {
    QStringList out;
    for (const QJsonValue& r : server_.control("GET", "requests").toArray())
      if (r.toObject().value("path").toString() == "/api/v1/chat/search")
        out.append(r.toObject().value("query").toString());
    return out;
  };
  hub_.setQuery("R");
  EXPECT_FALSE(hub_.hitsShown());
  hub_.setQuery("Ro");
  hub_.setQuery("Room 00042");
  ASSERT_TRUE(waitUntil([&] { return hub_.hits()->hitCount() == 1; }, std::chrono::seconds(15)));
  EXPECT_TRUE(hub_.hitsShown());
  ASSERT_EQ(searches().size(), 1) << searches().join(" | ").toStdString();
  EXPECT_TRUE(searches()[0].contains("q=Room%2000042")) << searches()[0].toStdString();
  EXPECT_EQ(hub_.hits()->rowList().at(0).roomLabel, "Ops");
  // The matching room leads under its heading.
  ASSERT_EQ(hub_.listedCount(), 1);
  EXPECT_EQ(hub_.rows().at(0).key, "messages-section-chats");
  EXPECT_EQ(hub_.rows().at(1).key, "row-team-gen-00042");

  hub_.setQuery("R");
  EXPECT_FALSE(hub_.hitsShown());
  EXPECT_EQ(hub_.hits()->hitCount(), 0);
  EXPECT_EQ(rowIndex("messages-section-chats"), -1);
}

TEST_F(HubOnServer, MarkAllReadSkipsArchivedRooms) {
  ASSERT_TRUE(startWithEveryPage());
  const ChatRoomsState before = container_.read(chatRoomsProvider);
  server_.clearRequests();
  QSignalSpy done(hub_.markRead(), &hub::HubMarkRead::done);
  hub_.markRead()->run();
  ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ(done.at(0).at(0).toString(), "app.messages_head.marked_read");
  // Each room is marked up to its last message.
  int marks = 0;
  for (const QJsonValue& v : server_.requests()) {
    const QString path = v["path"].toString();
    if (v["method"] != "POST" || !path.endsWith("/read")) continue;
    const QString room = path.section('/', -2, -2);
    const int at = before.indexOf(room);
    ASSERT_GE(at, 0) << path.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(v["body_text"].toString().toUtf8())["seq"].toInteger(),
              before.rooms.at(at).lastSeq)
        << path.toStdString();
    ++marks;
  }
  EXPECT_GT(marks, 0);
  hub_.setFilter("unread");
  // Left unread, on every page and not only the first one the list reads again: the archived
  // rooms with unread messages (i % 97 == 11 and i % 5 == 0).
  ASSERT_TRUE(waitUntil([&] { return hub_.listedCount() == 10; }, std::chrono::seconds(15))) << hub_.listedCount();
}

// One room refusing its read mark: only the failure is told (no "marked read" as well).
TEST_F(HubOnServer, MarkAllReadWithOneFailingRoomOnlyTellsTheFailure) {
  ASSERT_TRUE(startWithPages(1));
  server_.control("POST", "faults",
                  QJsonObject{{"method", "POST"}, {"path", "/api/v1/chat/rooms/gen-00005/read"}, {"status", 503}});
  QSignalSpy done(hub_.markRead(), &hub::HubMarkRead::done);
  hub_.markRead()->run();
  // Both words would be told at the end of the one run that marks the rooms.
  ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(done.size(), 1);
  EXPECT_EQ(done.at(0).at(0).toString(), "app.chat_ctl.failed");
  EXPECT_FALSE(hub_.markRead()->busy());
}

}  // namespace

namespace {

class RoomActionsOnServer : public HubOnServer {
 protected:
  ChatRoom listed(const QString& id) {
    const ChatRoomsState s = container_.read(chatRoomsProvider);
    const int i = s.indexOf(id);
    return i < 0 ? ChatRoom{} : s.rooms.at(i);
  }
  hub::RoomOutcome run(QCoro::Task<hub::RoomOutcome> task) { return tarn::test::runTask(std::move(task)); }
};

TEST_F(RoomActionsOnServer, MuteReportsChangedOnlyWhenSomethingChanged) {
  ASSERT_TRUE(startWithEveryPage());
  hub::RoomListActions actions(container_);
  const hub::MuteSelection always{hub::MuteChoice::always, std::nullopt, true};
  EXPECT_EQ(run(actions.mute(listed("room-ops"), always)), hub::RoomOutcome::changed);
  EXPECT_TRUE(listed("room-ops").myMuted);
  ASSERT_TRUE(waitUntil([&] { return row("row-team-room-ops") && row("row-team-room-ops")->muted; }));
  // The same choice again changes nothing; a dismissed sheet sends nothing.
  EXPECT_EQ(run(actions.mute(listed("room-ops"), always)), hub::RoomOutcome::none);
  server_.control("DELETE", "requests");
  EXPECT_EQ(run(actions.mute(listed("room-ops"), std::nullopt)), hub::RoomOutcome::none);
  // (The room list may read its first page again after the server's update event.)
  for (const QJsonValue& r : server_.control("GET", "requests").toArray())
    EXPECT_NE(r.toObject().value("method").toString(), "PUT") << r.toObject().value("path").toString().toStdString();
  EXPECT_EQ(run(actions.perform(hub::RoomAction::unmute, listed("room-ops"))), hub::RoomOutcome::changed);
  EXPECT_FALSE(listed("room-ops").myMuted);
}

TEST_F(RoomActionsOnServer, PinArchiveClearDeleteAndLeaveWithoutOwnId) {
  ASSERT_TRUE(startWithPages(3));
  hub::RoomListActions actions(container_);
  EXPECT_EQ(run(actions.perform(hub::RoomAction::pin, listed("gen-00100"))), hub::RoomOutcome::changed);
  EXPECT_TRUE(listed("gen-00100").myPinnedAt.has_value());
  EXPECT_EQ(run(actions.perform(hub::RoomAction::archive, listed("gen-00100"))), hub::RoomOutcome::changed);
  EXPECT_TRUE(listed("gen-00100").myArchivedAt.has_value());
  EXPECT_EQ(run(actions.perform(hub::RoomAction::clear, listed("gen-00005"))), hub::RoomOutcome::cleared);
  EXPECT_EQ(listed("gen-00005").unread, 0);
  EXPECT_EQ(run(actions.perform(hub::RoomAction::deleteChat, listed("gen-00006"))), hub::RoomOutcome::gone);
  // Gone at once; a refresh that read the list before the deletion and lands after it does not
  // bring it back.
  EXPECT_EQ(container_.read(chatRoomsProvider).indexOf("gen-00006"), -1);
  EXPECT_EQ(row("row-team-gen-00006"), nullptr);
  EXPECT_TRUE(waitUntil([&] { return !container_.readNotifier(chatRoomsProvider).refreshing(); }));
  EXPECT_EQ(container_.read(chatRoomsProvider).indexOf("gen-00006"), -1);
  EXPECT_EQ(row("row-team-gen-00006"), nullptr);

  // Without the user's own id leaving is refused before anything is sent; with it the room goes.
  platform::ProviderContainer unknown(container_, {hub::hubCurrentUserIdProvider.overrideWithValue(QString())});
  server_.control("DELETE", "requests");
  hub::RoomListActions withoutId(unknown);
  EXPECT_THROW(run(withoutId.perform(hub::RoomAction::leave, listed("gen-00008"))), ChatError);
  for (const QJsonValue& r : server_.control("GET", "requests").toArray())
    EXPECT_FALSE(r.toObject().value("path").toString().contains("/members/"))
        << r.toObject().value("path").toString().toStdString();
  EXPECT_NE(container_.read(chatRoomsProvider).indexOf("gen-00008"), -1);
}

TEST_F(RoomActionsOnServer, LeaveWithTheOwnId) {
  platform::ProviderContainer known(container_, {hub::hubCurrentUserIdProvider.overrideWithValue(QString("u-demo"))});
  ASSERT_TRUE(startWithPages(1));
  hub::RoomListActions actions(known);
  EXPECT_EQ(run(actions.perform(hub::RoomAction::leave, listed("gen-00008"))), hub::RoomOutcome::gone);
  EXPECT_EQ(container_.read(chatRoomsProvider).indexOf("gen-00008"), -1);
  bool left = false;
  for (const QJsonValue& r : server_.control("GET", "requests").toArray())
    left = left || (r.toObject().value("method").toString() == "DELETE" &&
                    r.toObject().value("path").toString().endsWith("/gen-00008/members/u-demo"));
  EXPECT_TRUE(left);
}

}  // namespace
