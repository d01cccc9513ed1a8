// The room list: page loads, first-page refreshes, the chat topic's events and the poll tick,
// typing marks, and the list model's change signals. Pages come from a scripted source whose
// replies the test releases; time is a FakeClock.
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/account_purgers.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_limits_provider.h"
#include "app/chat/model/room_list_model.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtTest/QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

using namespace tarn;
using namespace tarn::chat;
using platform::Millis;

namespace {

// Builds a room through ChatRoom::fromJson, so the tests use the decoding that a server page goes
// through. The last message is always 10 and the read mark is 10 - unread, which keeps the two in
// step: unread 4 gives my_last_read_seq 6. A null name (the default) becomes "Room " plus the id,
// while an empty but non-null name is kept as it is.
ChatRoom room(const QString& id, const QString& name = {}, const QString& kind = QStringLiteral("group"),
              qint64 unread = 0) {
  // version has to be present: a room without it fails to decode, and the page it came in fails
  // with it.
  QJsonObject o{{QStringLiteral("activity_at"), QStringLiteral("2026-03-01T10:00:00Z")},
                {QStringLiteral("can_manage"), false},
                {QStringLiteral("can_post"), true},
                {QStringLiteral("created_at"), QStringLiteral("2025-01-01T00:00:00Z")},
                {QStringLiteral("id"), id},
                {QStringLiteral("kind"), kind},
                {QStringLiteral("last_seq"), 10},
                {QStringLiteral("legal_hold"), false},
                {QStringLiteral("member_count"), 2},
                {QStringLiteral("my_last_read_seq"), 10 - unread},
                {QStringLiteral("my_muted"), false},
                {QStringLiteral("my_role"), QStringLiteral("member")},
                {QStringLiteral("name"), name.isNull() ? QStringLiteral("Room ") + id : name},
                {QStringLiteral("room_type"), QStringLiteral("discussion")},
                {QStringLiteral("unread"), unread},
                {QStringLiteral("version"), 1}};
  return ChatRoom::fromJson(o);
}

QList<ChatRoom> rooms(const QStringList& ids) {
  QList<ChatRoom> out;
  for (const QString& id : ids) out.append(room(id));
  return out;
}

QStringList idsOf(const QList<ChatRoom>& list) {
  QStringList out;
  for (const ChatRoom& r : list) out.append(r.id);
  return out;
}

// A room page source whose requests wait until the test answers them.
struct ScriptedRooms {
  // One page request: the cursor it was made with, and the promise whose task the list is waiting
  // on.
  struct Request {
    std::optional<QString> cursor;
    platform::Promise<ChatRoomPage> reply;
  };
  // Oldest first. answer() and fail() take from the front, so with two reloads waiting, the first
  // answer goes to the earlier one.
  std::deque<Request> pending;
  // Counts the requests ever made. Answering does not lower it, so tests compare it before and
  // after a step, and use pending.size() for what still waits.
  int requests = 0;

  // The returned function holds a plain pointer to this object, so the object must stay in place
  // and outlive whatever calls the source.
  ChatRoomPageSource source() {
    return [this](std::optional<QString> cursor) {
      ++requests;
      pending.push_back({std::move(cursor), {}});
      // The task is handed out with its promise still in the queue, so the caller stays suspended
      // until answer() or fail() settles it.
      return pending.back().reply.task();
    };
  }
  // Settles the oldest request with a page; leaving out next means that it is the last page. A
  // failed ASSERT in this helper returns from the helper alone, and the calling test goes on.
  void answer(QList<ChatRoom> list, std::optional<QString> next = {}) {
    ASSERT_FALSE(pending.empty()) << "no request to answer";
    Request r = std::move(pending.front());
    // The request leaves the queue before it is resolved, because resolving runs the waiting list
    // at once and that may add a new request. AChangeDuringARefreshIsReadAgainAfterIt counts such
    // a follow-up straight after an answer.
    pending.pop_front();
    r.reply.resolve(ChatRoomPage{std::move(list), std::move(next)});
  }
  // A template, so that the exception is stored with its own type. The list treats a
  // core::ApiFailure, whose flags it keeps, differently from a core::DecodeError, which it records
  // as a failure with no flag set.
  template <typename E>
  void fail(E error) {
    ASSERT_FALSE(pending.empty()) << "no request to fail";
    Request r = std::move(pending.front());
    pending.pop_front();
    r.reply.reject(std::make_exception_ptr(std::move(error)));
  }
  // Answers every request still waiting (so no coroutine is left suspended).
  void drain() {
    while (!pending.empty()) answer({});
  }
};

// Runs the real room list in a container whose page source, event feed and timers belong to the
// test. Nothing moves by itself: pages land on answer() or fail(), events on push(), and timers on
// clock_.advance().
class RoomList : public ::testing::Test {
 protected:
  // One clock fills both parts of ChatTimers, so a single advance() moves everything that the list
  // measures or schedules. The cast to the base pointer gives the override the type that the
  // provider holds.
  RoomList()
      : container_({chatAvailableProvider.overrideWithValue(true),
                    chatRoomPageSourceProvider.overrideWithValue(server_.source()),
                    chatEventFeedProvider.overrideWithValue(std::static_pointer_cast<ChatEventFeed>(feed_)),
                    chatTimersProvider.overrideWithValue(ChatTimers{&clock_, &clock_})}) {}
  // Runs while the members are still alive, so requests that a test left waiting finish against a
  // container that still exists.
  ~RoomList() override { server_.drain(); }

  // Reads the list's present state, and builds the list on the first call. The reference is to
  // value_, which the next call overwrites, so a state that must be compared later has to be
  // copied.
  const ChatRoomsState& state() {
    value_ = container_.read(chatRoomsProvider);
    return value_;
  }
  ChatRoomsNotifier& rooms_() { return container_.readNotifier(chatRoomsProvider); }
  RoomTyping typing() { return container_.read(roomTypingProvider); }

  // Builds the list and answers its first load.
  void loadWith(const QStringList& ids, std::optional<QString> cursor = {}) {
    // The order matters: reading builds the list, which sets its first load on a timer; advancing
    // by zero fires that timer; only then is there a request to answer.
    state();
    clock_.advance(Millis(0));
    server_.answer(rooms(ids), std::move(cursor));
    ASSERT_TRUE(state().loaded);
  }
  // Delivered before push() returns, so a test can check requests and typing marks on the next
  // line.
  void event(const char* type, QJsonObject data) {
    feed_->push(ChatStreamItem::event(QString::fromLatin1(type), data));
  }

  // The container comes after the clock, source and feed because its overrides are made from them.
  // Members are destroyed in reverse order, so it also goes before them.
  platform::FakeClock clock_;
  ScriptedRooms server_;
  std::shared_ptr<LocalChatEventFeed> feed_ = std::make_shared<LocalChatEventFeed>();
  platform::ProviderContainer container_;
  // Backs the reference that state() returns.
  ChatRoomsState value_;
};

}  // namespace

// Building the list opens the event stream and shows it as loading, but the request itself waits
// for a timer of zero length. That is why requests is 0 until the clock is advanced.
TEST_F(RoomList, LoadsItsFirstPageRightAfterTheBuild) {
  EXPECT_TRUE(state().loading);
  EXPECT_FALSE(state().loaded);
  EXPECT_EQ(server_.requests, 0);
  EXPECT_EQ(feed_->openCount(), 1);
  clock_.advance(Millis(0));
  ASSERT_EQ(server_.requests, 1);
  EXPECT_FALSE(server_.pending.front().cursor.has_value());
  server_.answer(rooms({"r1", "r2"}), QStringLiteral("c2"));
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r1", "r2"}));
  EXPECT_EQ(state().nextCursor, QStringLiteral("c2"));
  EXPECT_TRUE(state().loaded);
  EXPECT_FALSE(state().loading);

  // The next page is appended; a room it repeats keeps its place with the page's copy.
  rooms_().loadMore();
  // loadMore() sends its request at once, without a timer, and passes on the cursor of the page
  // before.
  ASSERT_EQ(server_.pending.front().cursor, QStringLiteral("c2"));
  server_.answer({room("r3"), room("r1", QStringLiteral("Renamed"))});
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r1", "r2", "r3"}));
  EXPECT_EQ(state().rooms[0].name, QStringLiteral("Renamed"));
  // The second answer had no next cursor, which marks the end of the list; the loadMore() below
  // therefore asks for nothing and the count stays at 2.
  EXPECT_FALSE(state().nextCursor.has_value());
  rooms_().loadMore();  // no cursor: the end
  EXPECT_EQ(server_.requests, 2);
}

// Uses a container of its own, since the fixture's has chat turned on. The fixture's container is
// not read here, so it adds no request or stream to the counts.
TEST_F(RoomList, WithoutChatNothingLoadsAndNoStreamOpens) {
  platform::ProviderContainer off(
      {chatAvailableProvider.overrideWithValue(false), chatRoomPageSourceProvider.overrideWithValue(server_.source()),
       chatEventFeedProvider.overrideWithValue(std::static_pointer_cast<ChatEventFeed>(feed_)),
       chatTimersProvider.overrideWithValue(ChatTimers{&clock_, &clock_})});
  const ChatRoomsState s = off.read(chatRoomsProvider);
  // Six poll ticks' worth of time, so this covers the poll as well as the first load.
  clock_.advance(Millis(30000));
  // s was copied before the clock moved, so this checks the state at the build; the two counts
  // below cover the time after it.
  EXPECT_FALSE(s.loading || s.loaded);
  EXPECT_EQ(server_.requests, 0);
  EXPECT_EQ(feed_->openCount(), 0);
}

TEST_F(RoomList, FollowsTheChatTopicsEvents) {
  // The list must be loaded first, as refreshHead() does nothing before that.
  loadWith({"r1", "r2"});
  const QJsonObject typingU2{{"room_id", "r1"}, {"change", "typing"}, {"actor_user_id", "u2"}};
  struct Case {
    const char* name;
    const char* type;
    QJsonObject data;
    bool refreshes;
    bool u2Typing;  // afterwards (the cases run in order)
  };
  // The clock stands still through these cases, so no mark runs out by time: u2's mark set by the
  // second case lasts through the third, and goes when u2's message arrives in the fourth. The
  // actor 7 is a number, not a string, and leaves no mark on r2.
  const Case cases[] = {
      {"presence", "chat.room_updated", {{"room_id", "r1"}, {"change", "presence"}}, false, false},
      {"typing", "chat.room_updated", typingU2, false, true},
      {"typing, numeric actor",
       "chat.room_updated",
       {{"room_id", "r2"}, {"change", "typing"}, {"actor_user_id", 7}},
       false,
       true},
      {"message from the typist", "chat.message_created", {{"room_id", "r1"}, {"sender_user_id", "u2"}}, true, false},
      {"read", "chat.read_updated", {{"room_id", "r1"}}, true, false},
      {"other change", "chat.room_updated", {{"room_id", "r1"}, {"change", "member_added"}}, true, false},
      {"no change", "chat.room_updated", {{"room_id", "r1"}}, true, false},
      {"another type", "chat.voice_note_transcript", {{"room_id", "r1"}}, false, false},
  };
  for (const Case& c : cases) {
    const int before = server_.requests;
    event(c.type, c.data);
    // Exactly one request for a change to the rooms, none for presence, typing or a type that the
    // list does not follow.
    EXPECT_EQ(server_.requests - before, c.refreshes ? 1 : 0) << c.name;
    EXPECT_EQ(typing().value(QStringLiteral("r1")).contains(QStringLiteral("u2")), c.u2Typing) << c.name;
    EXPECT_FALSE(typing().contains(QStringLiteral("r2"))) << c.name;
    // Ends this case's refresh. Left waiting, it would keep the next case's event from starting a
    // request of its own, and the count would be wrong.
    server_.drain();
  }
}

TEST_F(RoomList, PollsEveryTickWhileDisconnectedAndEverySixthWhileConnected) {
  loadWith({"r1"});
  // Disconnected: every 5 s.
  for (int i = 1; i <= 3; ++i) {
    clock_.advance(Millis(5000));
    // The first load is request 1, so after ticks 1, 2 and 3 the totals are 2, 3 and 4.
    EXPECT_EQ(server_.requests, 1 + i);
    // Each refresh has to be answered before the next tick, because a tick starts nothing while
    // one is under way.
    server_.answer(rooms({"r1"}));
  }
  // The connected marker refreshes once; then the 6th tick (counting from the build) refreshes.
  feed_->push(ChatStreamItem::connectedMarker());
  EXPECT_TRUE(rooms_().streamConnected());
  // The fourth poll request was the last; this fifth comes from the connected marker itself, with
  // no time passing.
  EXPECT_EQ(server_.requests, 5);
  server_.answer(rooms({"r1"}));
  // Ticks are counted from the build and connecting does not restart the count: 15 s have passed,
  // so these two fall at 20 s and 25 s, and tick 6 at 30 s.
  clock_.advance(Millis(5000 * 2));  // ticks 4 and 5
  EXPECT_EQ(server_.requests, 5);
  clock_.advance(Millis(5000));  // tick 6
  EXPECT_EQ(server_.requests, 6);
  // While that refresh runs, nothing starts another.
  event("chat.read_updated", {{"room_id", "r1"}});
  // Ticks 7 to 12. Tick 12 is a sixth one and would refresh, but request 6 has not been answered.
  clock_.advance(Millis(5000 * 6));
  EXPECT_EQ(server_.requests, 6);
  server_.answer(rooms({"r1"}));

  // The stream drops: back to every tick; it comes back: a refresh at once.
  feed_->push(ChatStreamItem::disconnectedMarker());
  EXPECT_FALSE(rooms_().streamConnected());
  clock_.advance(Millis(5000));
  EXPECT_EQ(server_.requests, 7);
  server_.answer(rooms({"r1"}));
  feed_->push(ChatStreamItem::connectedMarker());
  EXPECT_EQ(server_.requests, 8);
}

// The upkeep is made when the list starts (it may start work of its own then), and run on
// each tick.
TEST_F(RoomList, TheUpkeepIsMadeAtTheStartEachTickRunsItAndNamesFollowTheLoadedList) {
  // Both counters are declared before the container, whose upkeep function refers to them, so they
  // outlive it.
  int made = 0;
  int upkeeps = 0;
  platform::ProviderContainer c(
      {chatAvailableProvider.overrideWithValue(true), chatRoomPageSourceProvider.overrideWithValue(server_.source()),
       chatEventFeedProvider.overrideWithValue(std::static_pointer_cast<ChatEventFeed>(feed_)),
       chatTimersProvider.overrideWithValue(ChatTimers{&clock_, &clock_}),
       chatPollUpkeepProvider.overrideWith([&](platform::Ref&) {
         ++made;
         return std::function<void()>([&] { ++upkeeps; });
       })});
  // Reading the names builds the room list beneath them, which is what makes the upkeep. The value
  // is empty rather than an empty map, so a reader can tell "not loaded" from "no named rooms".
  EXPECT_FALSE(c.read(chatRoomNamesProvider).has_value());  // not loaded yet
  EXPECT_EQ(made, 1);
  EXPECT_EQ(upkeeps, 0);
  clock_.advance(Millis(0));
  server_.answer({room("a", QStringLiteral("Ops")), room("d", QStringLiteral("Ann"), QStringLiteral("direct"))});
  ASSERT_TRUE(c.read(chatRoomNamesProvider).has_value());
  // The direct room d is left out although it has a name.
  EXPECT_EQ(c.read(chatRoomNamesProvider)->keys(), QStringList{"a"});
  clock_.advance(Millis(5000 * 3));
  // One run for each tick at 5, 10 and 15 s. The first tick's refresh is still unanswered during
  // the other two, so the upkeep does not depend on a refresh being started.
  EXPECT_EQ(upkeeps, 3);
  // The waiting refresh belongs to c, which ends with this test body, before the fixture's
  // destructor drains.
  server_.drain();
}

TEST_F(RoomList, APageThatRepeatsARoomKeepsItOnce) {
  ChatRoomListModel model;
  platform::Subscription binding = model.bind(container_);
  loadWith({"r1", "r2"});
  feed_->push(ChatStreamItem::connectedMarker());
  // The place comes from the first copy and the contents from the last: r3, r1, r3 "Later" becomes
  // r3 "Later", r1. r2 is not on the page and follows them, as a refresh keeps loaded rows that
  // its page lacks.
  server_.answer({room("r3"), room("r1"), room("r3", QStringLiteral("Later"))});
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r3", "r1", "r2"}));
  EXPECT_EQ(state().rooms[0].name, QStringLiteral("Later"));
  // The bound model has to agree with the list: a room counted twice would show up here as a
  // fourth row.
  EXPECT_EQ(model.size(), 3);
  rooms_().reload();
  server_.answer({room("a"), room("a")});
  // A reload replaces the rows instead of merging, and drops repeats in the same way.
  EXPECT_EQ(idsOf(state().rooms), QStringList{"a"});
  EXPECT_EQ(model.size(), 1);
  binding.cancel();
}

TEST_F(RoomList, UpsertKeepsThePlaceOrPutsANewRoomFirst) {
  loadWith({"r1", "r2", "r3"});
  // A known room is replaced where it stands, so a local change does not reorder the list; a room
  // not yet in it, such as r9 below, goes to the top.
  rooms_().upsert(room("r2", QStringLiteral("Two")));
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r1", "r2", "r3"}));
  EXPECT_EQ(state().rooms[1].name, QStringLiteral("Two"));
  rooms_().upsert(room("r9"));
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r9", "r1", "r2", "r3"}));
  // Read marks go through upsert too.
  rooms_().upsert(room("r3", {}, QStringLiteral("group"), 4).withReadUpTo(10));
  // The room had read up to 6 of 10, and a mark at 10 leaves nothing unread. r3 is at index 3
  // because r9 was put in front.
  EXPECT_EQ(state().rooms[3].unread, 0);
}

// mergeFirstPage is checked directly, with no container. The page's rooms come first in its order,
// then the loaded rooms that it lacks in theirs.
TEST(RoomListHead, FirstPageOverTheLoadedList) {
  QStringList sixty;
  for (int i = 0; i < 60; ++i) sixty << QStringLiteral("r%1").arg(i);
  struct Case {
    const char* name;
    QStringList loaded;
    std::optional<QString> loadedCursor;
    QStringList page;
    std::optional<QString> pageCursor;
    QStringList expected;
    std::optional<QString> cursor;
  };
  // The 58 loaded rooms that the page does not name, in their old order; with the page's three in
  // front the result has 61.
  QStringList keptAfterThree = sixty;
  keptAfterThree.removeAll(QStringLiteral("r5"));
  keptAfterThree.removeAll(QStringLiteral("r0"));
  // The cursor depends on length. A page shorter than the loaded list keeps the list's cursor:
  // with 3 of 60, taking c3 would make the next loadMore() fetch rooms already held. A page at
  // least as long (2 over 2, or 1 over 0) gives its own, even when that is none, meaning the end.
  const Case cases[] = {
      {"3 of 60",
       sixty,
       QStringLiteral("c60"),
       {"r5", "r0", "rNew"},
       QStringLiteral("c3"),
       QStringList{"r5", "r0", "rNew"} + keptAfterThree,
       QStringLiteral("c60")},
      {"a room that moved past the first page stays",
       {"a", "b", "c"},
       QStringLiteral("c3"),
       {"d", "a"},
       QStringLiteral("c2"),
       {"d", "a", "b", "c"},
       QStringLiteral("c3")},
      {"a page as long as the list takes its cursor",
       {"a", "b"},
       QStringLiteral("c2"),
       {"b", "a"},
       std::nullopt,
       {"b", "a"},
       std::nullopt},
      {"empty list", {}, std::nullopt, {"a"}, QStringLiteral("c1"), {"a"}, QStringLiteral("c1")},
  };
  for (const Case& c : cases) {
    const RoomListHead head =
        mergeFirstPage(rooms(c.loaded), c.loadedCursor, ChatRoomPage{rooms(c.page), c.pageCursor});
    EXPECT_EQ(idsOf(head.rooms), c.expected) << c.name;
    EXPECT_EQ(head.nextCursor, c.cursor) << c.name;
  }
}

// refreshHead() is tried in each state where it must do nothing: before the first request, during
// it, after it failed, and with the app in the background. The request count shows that it stayed
// quiet.
TEST_F(RoomList, RefreshRunsOnlyWhenLoadedIdleAndInTheForeground) {
  state();
  rooms_().refreshHead();  // loading
  clock_.advance(Millis(0));
  rooms_().refreshHead();  // still loading
  EXPECT_EQ(server_.requests, 1);
  // The first load fails, so loaded stays false and the refresh below is refused; reload() is what
  // gets the list going again.
  server_.fail(core::ApiFailure{});  // not loaded
  EXPECT_FALSE(state().loaded);
  rooms_().refreshHead();
  EXPECT_EQ(server_.requests, 1);

  rooms_().reload();
  server_.answer(rooms({"r1"}));
  container_.readNotifier(chatAppActiveProvider).setState(false);
  rooms_().refreshHead();
  EXPECT_EQ(server_.requests, 2);
  container_.readNotifier(chatAppActiveProvider).setState(true);
  rooms_().refreshHead();
  EXPECT_EQ(server_.requests, 3);
  // A failed refresh changes nothing.
  server_.fail(core::ApiFailure::unreachableOnly());
  // The failure leaves no trace in the state: the rooms stay, no error is recorded, and
  // refreshing() ends so that a later refresh can run.
  EXPECT_EQ(idsOf(state().rooms), QStringList{"r1"});
  EXPECT_FALSE(state().error.has_value());
  EXPECT_FALSE(rooms_().refreshing());
}

// An event while a refresh is under way: that refresh may have read the list before the change,
// so one more runs after it (and only one, however many events came).
TEST_F(RoomList, AChangeDuringARefreshIsReadAgainAfterIt) {
  loadWith({"r1", "r2"});
  const int before = server_.requests;
  // The first event starts a refresh; the next two find it running and together ask for one more.
  event("chat.read_updated", {{"room_id", "r2"}});
  event("chat.read_updated", {{"room_id", "r2"}});
  event("chat.read_updated", {{"room_id", "r2"}});
  EXPECT_EQ(server_.requests, before + 1);
  server_.answer(rooms({"r1", "r2"}));  // read before the change
  // The second read starts as the first lands, without waiting for a tick or another event.
  EXPECT_EQ(server_.requests, before + 2);
  server_.answer(rooms({"r2", "r1"}));
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r2", "r1"}));
  // The second read began after all three events, so it covers them and no third follows.
  EXPECT_EQ(server_.requests, before + 2);
  EXPECT_FALSE(rooms_().refreshing());
}

TEST_F(RoomList, AFailedLoadKeepsTheRoomsAndRecordsItsFailure) {
  loadWith({"r1", "r2"}, QStringLiteral("c2"));
  rooms_().loadMore();
  core::ApiFailure forbidden;
  forbidden.forbidden = true;
  // Unlike a failed refresh, a failed loadMore() is recorded in the state.
  server_.fail(forbidden);
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r1", "r2"}));
  ASSERT_TRUE(state().error.has_value());
  EXPECT_TRUE(state().error->forbidden);
  // The cursor stays, so a later loadMore() asks for the same page again, as the one after the
  // upsert does.
  EXPECT_EQ(state().nextCursor, QStringLiteral("c2"));
  EXPECT_TRUE(state().loaded);
  // Follows the recorded failure: a forbidden one turns it off, and clearing the failure turns it
  // on again below.
  EXPECT_FALSE(container_.read(chatAllowedProvider));
  rooms_().upsert(room("r2"));  // the next change clears it
  EXPECT_FALSE(state().error.has_value());
  EXPECT_TRUE(container_.read(chatAllowedProvider));

  // A reply that does not decode is a failure with no flag set.
  rooms_().loadMore();
  server_.fail(core::DecodeError("ChatRoom: \"version\" is missing"));
  ASSERT_TRUE(state().error.has_value());
  EXPECT_EQ(*state().error, core::ApiFailure{});
}

TEST_F(RoomList, AnOlderLoadsResultIsDropped) {
  loadWith({"r1"});
  rooms_().reload();
  rooms_().reload();
  // The second reload does not wait for the first; both requests are out, and the later one
  // decides the rows.
  ASSERT_EQ(server_.pending.size(), 2u);
  server_.answer(rooms({"old"}));
  // The older reply neither changes the rows nor ends the loading, because the newer reload is
  // still on its way.
  EXPECT_TRUE(state().loading);
  EXPECT_EQ(idsOf(state().rooms), QStringList{"r1"});
  server_.answer(rooms({"new"}));
  EXPECT_EQ(idsOf(state().rooms), QStringList{"new"});
  // A refresh that returns after a reload is dropped too.
  rooms_().refreshHead();
  rooms_().reload();
  // This answers the refresh, which was asked for first; the reload made after it has already
  // overtaken it.
  server_.answer(rooms({"stale"}));
  server_.answer(rooms({"fresh"}));
  EXPECT_EQ(idsOf(state().rooms), QStringList{"fresh"});
}

// The list never empties while a first page is on its way: a room put in before the first
// load (a room turned on from its details page) and the rows of a reload stay until it lands.
TEST_F(RoomList, TheRowsShownStayUntilTheFirstPageReplacesThem) {
  ChatRoomListModel model;
  platform::Subscription binding = model.bind(container_);
  state();
  // Put in after the build but before the first request, so the list holds a row while loaded is
  // still false.
  rooms_().upsert(room("r2", QStringLiteral("Turned on here")));
  clock_.advance(Millis(0));  // the first load starts
  ASSERT_EQ(server_.requests, 1);
  EXPECT_EQ(idsOf(state().rooms), QStringList{"r2"});
  EXPECT_TRUE(state().loading);
  EXPECT_EQ(model.size(), 1);
  // The upsert came before this read started, so the page is taken as it is, and r2 moves to the
  // page's place for it.
  server_.answer(rooms({"r1", "r2"}));
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r1", "r2"}));
  EXPECT_FALSE(state().reloading);

  rooms_().reload();
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r1", "r2"}));
  EXPECT_TRUE(state().loading);
  // loading and reloading are both set here: the first says that a page is on its way, the second
  // that it will replace rows already shown.
  EXPECT_TRUE(state().reloading);
  EXPECT_EQ(model.size(), 2);
  server_.fail(core::ApiFailure{});  // a failed reload keeps them, with its failure
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r1", "r2"}));
  EXPECT_TRUE(state().error.has_value());
  EXPECT_FALSE(state().reloading);

  rooms_().reload();
  // Starting a reload clears the earlier failure at once, before any reply.
  EXPECT_FALSE(state().error.has_value());
  server_.answer(rooms({"r3"}));
  EXPECT_EQ(idsOf(state().rooms), QStringList{"r3"});
  EXPECT_EQ(model.size(), 1);
  EXPECT_FALSE(state().loading);
  binding.cancel();
}

// A page that lands after the list's holder is gone (the account's container ended) reads
// nothing of it (a sanitizer build shows the use after free otherwise).
TEST_F(RoomList, APageThatLandsAfterTheListIsGoneTouchesNothingOfIt) {
  // Runs once with the first load waiting and once with a refresh waiting, as both end in a reply
  // to a list that is gone.
  for (const bool refresh : {false, true}) {
    SCOPED_TRACE(refresh ? "a refresh" : "a first page");
    {
      // Lives in an inner block so that it is destroyed with the request still waiting. The
      // source, feed and clock are the fixture's and outlive it.
      platform::ProviderContainer gone(
          {chatAvailableProvider.overrideWithValue(true),
           chatRoomPageSourceProvider.overrideWithValue(server_.source()),
           chatEventFeedProvider.overrideWithValue(std::static_pointer_cast<ChatEventFeed>(feed_)),
           chatTimersProvider.overrideWithValue(ChatTimers{&clock_, &clock_})});
      (void)gone.read(chatRoomsProvider);
      clock_.advance(Millis(0));
      if (refresh) {
        server_.answer(rooms({"r1"}));
        gone.readNotifier(chatRoomsProvider).refreshHead();
      }
      ASSERT_EQ(server_.pending.size(), 1u);
      // Gives the waiting read a local change to be weighed against, which is state of the list
      // that the late reply must not reach for.
      gone.readNotifier(chatRoomsProvider).upsert(room("r2"));  // a local change while it reads
    }
    // Resumes the waiting read after its container has ended.
    server_.answer(rooms({"r1", "r2"}));
    EXPECT_TRUE(server_.pending.empty());
  }
}

TEST_F(RoomList, ADeletedOrLeftRoomGoesAtOnce) {
  loadWith({"r1", "r2", "r3"});
  // The row goes as the event arrives, before any reply; the event also starts a refresh, which
  // the next answer settles.
  event("chat.room_updated", {{"room_id", "r2"}, {"change", "deleted"}});
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r1", "r3"}));
  server_.answer(rooms({"r3"}));  // the refresh does not bring it back
  // The page holds r3 alone, so r3 comes first and r1, which the page lacks, is kept after it. r2
  // was removed from the loaded rows, so there is nothing of it to keep.
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r3", "r1"}));
  event("chat.room_updated", {{"room_id", "r1"}, {"change", "left"}});
  EXPECT_EQ(idsOf(state().rooms), QStringList{"r3"});
}

// A read of the server that started before a local removal or change lands after it: the room
// stays out (or keeps its local copy) until a read that started later says otherwise.
TEST_F(RoomList, AReadStartedBeforeALocalChangeDoesNotUndoIt) {
  // The name differs from the "Room r2" that the server's pages carry, so the checks after the
  // loop can tell which copy was kept.
  ChatRoom archived = room("r2", "Archived here");
  archived.myArchivedAt = ChatTime::fromDateTime(QDateTime::fromString("2026-03-02T09:00:00Z", Qt::ISODate));
  struct Case {
    const char* what;
    bool more;  // the read is the next page, not a refresh
    std::function<void(ChatRoomsNotifier&)> change;
    QStringList page;  // what the server had when the read started
    QStringList after;
  };
  // In the second case r9 is not in the list when it is removed, and the removal must still be
  // remembered: otherwise the page's r9 would be taken for a new room. In the third, r4 is dropped
  // from the next page while r5 beside it is added.
  const Case cases[] = {
      {"left during a refresh",
       false,
       [](ChatRoomsNotifier& n) { n.removeRoom("r2"); },
       {"r1", "r2", "r3"},
       {"r1", "r3"}},
      {"deleted during a refresh, before its row was loaded",
       false,
       [](ChatRoomsNotifier& n) { n.removeRoom("r9"); },
       {"r9", "r1"},
       {"r1", "r2", "r3"}},
      {"left during the next page",
       true,
       [](ChatRoomsNotifier& n) { n.removeRoom("r4"); },
       {"r4", "r5"},
       {"r1", "r2", "r3", "r5"}},
      {"archived during a refresh",
       false,
       [&](ChatRoomsNotifier& n) { n.upsert(archived); },
       {"r1", "r2", "r3"},
       {"r1", "r2", "r3"}},
  };
  loadWith({"r1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from r1, r2, r3. This read starts after the case before made its
    // change, so that change no longer holds anything back.
    rooms_().reload();
    server_.answer(rooms({"r1", "r2", "r3"}), c.more ? std::optional<QString>(QStringLiteral("c2")) : std::nullopt);
    if (c.more)
      rooms_().loadMore();
    else
      rooms_().refreshHead();
    // The read must already be under way when the change is made; with the change first, the page
    // would count as newer and win.
    ASSERT_EQ(server_.pending.size(), 1u);
    c.change(rooms_());
    server_.answer(rooms(c.page));
    EXPECT_EQ(idsOf(state().rooms), c.after);
  }
  // The archived copy stayed; a read that starts after the changes is taken as it is.
  ASSERT_GE(state().indexOf("r2"), 0);
  // The page brought "Room r2" without an archive time, and the local copy was kept in its place.
  EXPECT_EQ(state().rooms.at(state().indexOf("r2")).name, "Archived here");
  EXPECT_TRUE(state().rooms.at(state().indexOf("r2")).myArchivedAt.has_value());
  // Here the removal comes before the read starts, so the page may bring r1 back.
  rooms_().removeRoom("r1");
  rooms_().refreshHead();
  server_.answer(rooms({"r1", "r2", "r3"}));  // rejoined, and the archive undone on another device
  EXPECT_EQ(idsOf(state().rooms), (QStringList{"r1", "r2", "r3"}));
  EXPECT_FALSE(state().rooms.at(state().indexOf("r2")).myArchivedAt.has_value());
}

// Two times are at work. activeTypers() leaves out a mark once it is 5 s old, while the stored
// entry is dropped by a timer 50 ms later, so the two disagree for a short while.
TEST_F(RoomList, TypingMarksExpireFiveSecondsAfterTheLastMark) {
  loadWith({"r1"});
  event("chat.room_updated", {{"room_id", "r1"}, {"change", "typing"}, {"actor_user_id", "u1"}});
  clock_.advance(Millis(2000));
  event("chat.room_updated", {{"room_id", "r1"}, {"change", "typing"}, {"actor_user_id", "u2"}});
  auto& holder = container_.readNotifier(roomTypingProvider);
  clock_.advance(Millis(2900));  // t = 4.9 s
  EXPECT_EQ(holder.activeTypers(QStringLiteral("r1")), (QStringList{"u1", "u2"}));
  clock_.advance(Millis(100));  // 5.0 s: u1's mark is over, its entry not yet dropped
  EXPECT_EQ(holder.activeTypers(QStringLiteral("r1")), QStringList{"u2"});
  clock_.advance(Millis(49));  // t = 5.049 s
  // The provider's value still holds both entries here, though activeTypers() already leaves out
  // u1.
  EXPECT_EQ(typing().value(QStringLiteral("r1")).size(), 2);
  clock_.advance(Millis(1));  // 5.05 s
  EXPECT_EQ(typing().value(QStringLiteral("r1")).keys(), QStringList{"u2"});
  // u2's mark was set at 2 s, so its entry goes at 2 + 5.05 = 7.05 s.
  clock_.advance(Millis(1999));  // 7.049 s
  EXPECT_TRUE(typing().contains(QStringLiteral("r1")));
  clock_.advance(Millis(1));  // 7.05 s
  // The room's own entry goes with its last typist, leaving no empty room behind.
  EXPECT_TRUE(typing().isEmpty());
  // Clearing someone who is not typing changes nothing.
  holder.clearTyping(QStringLiteral("r1"), QStringLiteral("u9"));
  EXPECT_TRUE(typing().isEmpty());
}

// A name of blanks alone counts as no name, but a kept name is not trimmed: " Ops " stays with its
// spaces. The direct room c is left out whatever its name.
TEST(RoomNames, OnlyNamedRoomsThatAreNotDirect) {
  const QList<ChatRoom> list{room("a", QStringLiteral(" Ops ")), room("b", QStringLiteral("   ")),
                             room("c", QStringLiteral("Ann"), QStringLiteral("direct")),
                             room("d", QStringLiteral("Dev"))};
  const QMap<QString, QString> names = searchableRoomNames(list);
  EXPECT_EQ(names.keys(), (QStringList{"a", "d"}));
  EXPECT_EQ(names.value(QStringLiteral("a")), QStringLiteral(" Ops "));
}

TEST_F(RoomList, TheChatEventsNotifierCountsAndKeepsTheLastEvent) {
  // This first read opens the notifier's stream, so it has to come before the pushes.
  EXPECT_EQ(container_.read(chatEventsProvider), ChatEventsState{});
  feed_->push(ChatStreamItem::connectedMarker());
  EXPECT_EQ(container_.read(chatEventsProvider).counter, 1);
  EXPECT_TRUE(container_.read(chatEventsProvider).connected);
  const ChatStreamItem created = ChatStreamItem::event(QStringLiteral("chat.message_created"), {{"room_id", "r1"}});
  feed_->push(created);
  feed_->push(ChatStreamItem::disconnectedMarker());
  const ChatEventsState s = container_.read(chatEventsProvider);
  EXPECT_FALSE(s.connected);
  // The connected marker made it 1; the event and the disconnection together add just one more.
  EXPECT_EQ(s.counter, 2);
  // The disconnected marker changes connected but does not take the place of the last event.
  EXPECT_EQ(s.lastEvent, created);
  EXPECT_EQ(feed_->openCount(), 1);  // its own stream; the room list has not been read
  state();
  EXPECT_EQ(feed_->openCount(), 2);
}

namespace {
// What the views were told: "insert 0+1", "remove 2+1", "move 3+1>0", "change 1..1", "reset".
struct Signals {
  // The connections hold a plain pointer to this object, so it must stay in place and must not be
  // used by a model that goes on changing after it is gone.
  explicit Signals(QAbstractItemModel& m) {
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int a, int b) {
      // Qt gives the first and last row, both included, so the count is b - a + 1: rows 0 to 3 are
      // logged as "insert 0+4".
      log << QStringLiteral("insert %1+%2").arg(a).arg(b - a + 1);
    });
    QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int a, int b) {
      log << QStringLiteral("remove %1+%2").arg(a).arg(b - a + 1);
    });
    QObject::connect(&m, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int a, int b, const QModelIndex&, int to) {
                       // Qt gives the target as a row number from before the move, so row 2 going
                       // to the top reads "move 2+1>0".
                       log << QStringLiteral("move %1+%2>%3").arg(a).arg(b - a + 1).arg(to);
                     });
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b) {
      log << QStringLiteral("change %1..%2").arg(a.row()).arg(b.row());
    });
    QObject::connect(&m, &QAbstractItemModel::modelReset, [this] { log << QStringLiteral("reset"); });
  }
  // Returns the log and empties it, so each check sees just the signals since the one before.
  QStringList take() { return std::exchange(log, {}); }
  QStringList log;
};

// Collects what QAbstractItemModelTester complains about, by taking over Qt's message handler for
// as long as the object lives. The handler serves the whole process, and other messages are not
// passed on meanwhile.
class ModelCheckLog {
 public:
  ModelCheckLog() {
    // The list is static and would otherwise still hold the messages of an earlier object.
    messages().clear();
    // Qt takes a plain function pointer, so the lambda cannot capture anything; that is why the
    // messages are kept in a static list.
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
      // The category may be null, so it is tested before it is compared.
      if (type != QtDebugMsg && ctx.category && QLatin1String(ctx.category).startsWith(QLatin1String("qt.modeltest")))
        messages() << text;
    });
  }
  ~ModelCheckLog() { qInstallMessageHandler(previous_); }
  static QStringList& messages() {
    static QStringList m;
    return m;
  }

 private:
  QtMessageHandler previous_;
};
}  // namespace

TEST_F(RoomList, TheListModelReportsRowsMovedAndChangedNotReset) {
  // Declared before the tester, so the handler is in place when the tester makes its first checks
  // and is put back after the tester is gone.
  ModelCheckLog checks;
  ChatRoomListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  platform::Subscription binding = model.bind(container_);
  Signals seen(model);
  loadWith({"r1", "r2", "r3", "r4"});
  // The first page arrives as one insertion of four rows, with no reset.
  EXPECT_EQ(seen.take(), QStringList{"insert 0+4"});

  // A message in r3 brings it to the top, with a new unread count.
  event("chat.message_created", {{"room_id", "r3"}, {"sender_user_id", "u2"}});
  server_.answer({room("r3", {}, QStringLiteral("group"), 1), room("r1")});
  // The page r3, r1 over r1 to r4 gives r3, r1, r2, r4, which is a single move. r3 also has a new
  // unread count and reports a change at its new row 0; r1 came again unchanged and reports
  // nothing.
  EXPECT_EQ(seen.take(), (QStringList{"move 2+1>0", "change 0..0"}));
  EXPECT_EQ(model.data(model.index(0), Qt::UserRole + 1).toString(), QStringLiteral("r3"));
  // Looked up by name, so the check does not depend on the role's number.
  const int unreadRole = static_cast<int>(model.roleNames().key("unread"));
  EXPECT_EQ(model.data(model.index(0), unreadRole).toLongLong(), 1);

  // A read mark changes one row; a new room is inserted first; a deleted one is removed.
  rooms_().upsert(state().rooms[0].withReadUpTo(10));
  EXPECT_EQ(seen.take(), QStringList{"change 0..0"});
  rooms_().upsert(room("r5"));
  EXPECT_EQ(seen.take(), QStringList{"insert 0+1"});
  event("chat.room_updated", {{"room_id", "r2"}, {"change", "deleted"}});
  // r5 and then r3 stand in front by now, so r2 is the fourth row, index 3.
  EXPECT_EQ(seen.take(), QStringList{"remove 3+1"});
  server_.drain();
  // The drain gave the event's refresh an empty page. That is shorter than the list, so the rows
  // it lacks stay: r5, r3, r1 and r4.
  EXPECT_EQ(model.size(), 4);
  EXPECT_TRUE(checks.messages().isEmpty()) << checks.messages().join('\n').toStdString();
  binding.cancel();
}

namespace {
// Notes its name before it fails, so the log shows that a failing step was run. As this is a
// coroutine, the exception travels in its task and is not thrown where the step is called.
QCoro::Task<void> step(QStringList* log, QString name, bool fail) {
  log->append(name);
  if (fail) throw std::runtime_error("purge failed");
  co_return;
}
}  // namespace

TEST(AccountDataPurgers, RunInOrderPastFailuresAndForgetRemovedSteps) {
  AccountDataPurgers purgers;
  QStringList log;
  platform::Subscription a = purgers.add([&] { return step(&log, "a", false); });
  platform::Subscription b = purgers.add([&] { return step(&log, "b", true); });
  platform::Subscription c = purgers.add([&] { return step(&log, "c", false); });
  QCoro::waitFor(purgers.runAll());
  // c follows b although b threw, and the failure does not come out of runAll() either.
  EXPECT_EQ(log, (QStringList{"a", "b", "c"}));
  // Cancelling the subscription takes the step out; a and c keep their order in the next run.
  b.cancel();
  log.clear();
  QCoro::waitFor(purgers.runAll());
  EXPECT_EQ(log, (QStringList{"a", "c"}));
  EXPECT_EQ(purgers.size(), 2);
}

namespace {
QCoro::Task<ChatLimits> noLimits() {
  throw core::ApiFailure::unreachableOnly();
  // Not reached, but it makes the function a coroutine, so the failure arrives through the task
  // and not as a throw from the call itself.
  co_return ChatLimits{};
}
}  // namespace

TEST(ChatMediaLimitsEntry, DefaultsWhileLoadingAndAFreshReadAfterInvalidation) {
  int controlsAsked = 0;
  platform::Promise<ChatControls> controls;
  // The first read fails and the second waits on the promise, so the test decides when the limits
  // become known and can count how often the controls are asked for.
  ChatLimitsSource source{[] { return noLimits(); },
                          [&] {
                            ++controlsAsked;
                            return controls.task();
                          }};
  platform::ProviderContainer c({chatLimitsSourceProvider.overrideWithValue(source)});
  // This read starts the loading and returns the defaults at once without waiting for it.
  EXPECT_EQ(readChatLimits(c), ChatMediaLimits{});  // loading
  ChatControls answer;
  answer.maxVideoMb = 250;
  controls.resolve(answer);
  // The controls' value is used even though the other read failed.
  EXPECT_EQ(readChatLimits(c).maxVideoMb, 250);
  EXPECT_EQ(controlsAsked, 1);
  readChatLimits(c);
  EXPECT_EQ(controlsAsked, 1);  // kept
  c.invalidate(chatMediaLimitsProvider);
  // Invalidating does not ask by itself in this test; the read after it is made so that the
  // controls are asked for a second time.
  readChatLimits(c);
  EXPECT_EQ(controlsAsked, 2);
}
