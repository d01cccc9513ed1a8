// The team inbox against the stand-in server: what the server refuses, the repository's paging
// (sentinels, after-pages, microsecond cursors) and failure forms, the list's pace (ticks, the
// stream, stale generations), the screen's sends that keep the composer's text and a send whose
// answer was lost, which a second press does not post again.
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/core/support/clock_providers.h"
#include "app/inbox/team/inbox_conversation_state.h"
#include "app/inbox/team/inbox_notifier.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/inbox/team/team_inbox_panel.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::inbox;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// Runs a server process for each test, with a signed-in client and a repository over it. The
// members are built in this order because each needs the one before: the client takes the server's
// base URL and the repository takes the client.
class InboxServerTest : public ::testing::Test {
 protected:
  test::DevServerProcess server;
  std::shared_ptr<core::ApiClient> api =
      std::make_shared<core::ApiClient>(test::signedInHttpClient(server), server.baseUrl());
  std::shared_ptr<InboxRepository> repo = std::make_shared<InboxRepository>(api);

  // Filters the server's request log by exact path and keeps its order. The query is a separate
  // field of the log entry, so pages of one list with different cursors all match the same path.
  QJsonArray requestsTo(const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == path) out.append(v);
    return out;
  }
  // Adds count messages to those the conversation already holds, so expected totals are the seed
  // plus what was there: 456 seeded into c-del-1 make 457. With sameMs they share one millisecond.
  void seed(const QString& conversation, int count, bool sameMs = false) {
    server.control("POST", "inbox/seed",
                   QJsonObject{{"conversation_id", conversation}, {"count", count}, {"same_millisecond", sameMs}});
  }
};

// Runs the call to its end and turns the outcome into a string a table can compare: the member
// name of an inbox problem, the failure with its flags, "DecodeError", or "none" when nothing was
// thrown. It takes a function rather than a task, so the coroutine is made inside the try and its
// closure outlives it.
QString problemOf(const std::function<QCoro::Task<void>()>& call) {
  try {
    runTask(call());
  } catch (const InboxException& e) {
    return memberName(e.problem);
  } catch (const core::ApiFailure& f) {
    // Flags are appended in a fixed order, so a 403 reads "ApiFailure:forbidden" and a failure
    // with no flag set is plain "ApiFailure".
    return "ApiFailure" + QString(f.forbidden ? ":forbidden" : "") + (f.conflict ? ":conflict" : "") +
           (f.unreachable ? ":unreachable" : "");
  } catch (const core::DecodeError&) {
    return "DecodeError";
  }
  return "none";
}

}  // namespace

TEST_F(InboxServerTest, TheServerRefusesWhatTheRealOneRefuses) {
  const QByteArray token = server.signIn();
  struct Case {
    const char* name;
    QByteArray method;
    QString path;
    QByteArray body;
    int status;
  };
  const QString c = "/api/v1/inbox/conversations";
  // Rows are otherwise well formed, so that the status comes from the one thing named. The limit
  // of 101, for instance, is sent with a valid status, because leaving that out is already a 400
  // of its own. In general 400 stands for a malformed request, 422 for a well-formed one with
  // unacceptable values, and 409 for a conversation or message in the wrong state.
  const Case cases[] = {
      {"no status", "GET", c, {}, 400},
      {"limit over 100", "GET", c + "?status=open&limit=101", {}, 400},
      {"before_at alone", "GET", c + "?status=open&before_at=2026-01-01T00:00:00Z", {}, 400},
      {"messages limit over 200", "GET", c + "/c-wa-1/messages?limit=201", {}, 400},
      {"before and after",
       "GET",
       c + "/c-wa-1/messages?before_at=2026-01-01T00:00:00Z&before_id=a&after_at=2026-01-01T00:00:00Z&after_id=b",
       {},
       400},
      {"send without template key", "POST", c + "/c-wa-1/messages", R"({"body":"hi"})", 400},
      {"send with both null", "POST", c + "/c-wa-1/messages", R"({"body":null,"template":null})", 400},
      {"send body of another kind", "POST", c + "/c-wa-1/messages", R"({"body":5,"template":null})", 400},
      {"blank text", "POST", c + "/c-wa-1/messages", R"({"body":"  ","template":null})", 422},
      {"template off WhatsApp", "POST", c + "/c-tg-1/messages",
       R"({"body":null,"template":{"name":"n","language":"en","parameters":[],"button_parameters":[]}})", 422},
      {"assign without user", "POST", c + "/c-wa-1/assign", R"({})", 400},
      {"assign to nobody known", "POST", c + "/c-wa-1/assign", R"({"user_id":"u-nobody"})", 422},
      {"transfer to a made-up kind", "POST", c + "/c-wa-1/transfer", R"({"route":{"kind":"team","target_id":"x"}})",
       422},
      {"take an assigned one", "POST", c + "/c-tg-1/take", {}, 409},
      {"retry a delivered message", "POST", c + "/c-tg-1/messages/m-4/retry", {}, 409},
      {"delivery call off an order", "POST", c + "/c-wa-1/delivery-call", {}, 409},
      {"unknown conversation", "GET", c + "/c-none", {}, 404},
      {"an id with an encoded slash is one segment", "GET", c + "/c-wa-1%2Fmessages", {}, 404},
      {"templates refresh of another value",
       "GET",
       "/api/v1/inbox/channels/ch-wa/message-templates?refresh=yes",
       {},
       400},
  };
  for (const Case& k : cases) EXPECT_EQ(server.plain(k.method, k.path, k.body, token).status, k.status) << k.name;
  // Media: raw octet-stream bytes only.
  EXPECT_EQ(
      server.plain("POST", c + "/c-wa-1/media?file_name=a.png", "x", token, {{"Content-Type", "text/plain"}}).status,
      415);
  EXPECT_EQ(
      server
          .plain("POST", c + "/c-wa-1/media?file_name=a.png", {}, token, {{"Content-Type", "application/octet-stream"}})
          .status,
      400);
  // An uploaded audio file is a voice note of its message id; a picture is none.
  const auto upload = [&](const char* name) {
    const auto r = server.plain("POST", c + "/c-tg-1/media?file_name=" + name, "bytes", token,
                                {{"Content-Type", "application/octet-stream"}});
    EXPECT_EQ(r.status, 201) << name;
    return QJsonDocument::fromJson(r.body).object().value("id").toString();
  };
  const QString clip = upload("note.ogg"), photo = upload("photo.png");
  EXPECT_EQ(server.plain("POST", "/api/v1/voice-notes/" + clip + "/transcript", {}, token).status, 202);
  EXPECT_EQ(server.plain("POST", "/api/v1/voice-notes/" + photo + "/transcript", {}, token).status, 404);
  // A user without inbox rights.
  server.setState(QJsonObject{{"inbox.not_agents", QJsonArray{"u-demo"}}});
  // The same request gives 403 with a token whose user lost the inbox rights and 401 with no token
  // at all, so being signed in and being allowed are told apart.
  EXPECT_EQ(server.plain("GET", c + "?status=open", {}, token).status, 403);
  EXPECT_EQ(server.plain("GET", c + "?status=open", {}, {}).status, 401);
}

TEST_F(InboxServerTest, PagesUseTheSentinelsAndStopAtTheCap) {
  // The lambda is called at once and its closure lives until the end of this full expression.
  // runTask returns before that, so the references the coroutine captured stay valid throughout.
  runTask([&]() -> QCoro::Task<void> {
    (void)co_await repo->listMessagesBefore("c-wa-1", std::nullopt);
    (void)co_await repo->listConversations("open");
  }());
  // With no cursor the repository sends the latest time and the highest id it can, so that
  // "before" this point means the newest page. The log holds the query as sent, with the colons of
  // the time encoded as %3A.
  EXPECT_EQ(requestsTo("/api/v1/inbox/conversations/c-wa-1/messages").at(0).toObject().value("query").toString(),
            "before_at=9999-12-31T23%3A59%3A59Z&before_id=ffffffff-ffff-ffff-ffff-ffffffffffff&limit=200");
  EXPECT_EQ(requestsTo("/api/v1/inbox/conversations").at(0).toObject().value("query").toString(),
            "status=open&limit=100");

  // 1 + 456 messages: pages of 200, 200 and 57.
  seed("c-del-1", 456);
  server.clearRequests();
  // The repository follows the cursors itself and returns the pages joined. The third page holds
  // 57 of a possible 200, and that short page ends the walk without a fourth request.
  const QList<InboxMessage> all = runTask(repo->listMessagesAfter("c-del-1", std::nullopt));
  EXPECT_EQ(all.size(), 457);
  EXPECT_EQ(requestsTo("/api/v1/inbox/conversations/c-del-1/messages").size(), 3)
      << QJsonDocument(requestsTo("/api/v1/inbox/conversations/c-del-1/messages")).toJson().toStdString();

  // A conversation that keeps answering full pages: ten of them, 2,000 messages.
  seed("c-lc-1", 2100);
  server.clearRequests();
  // More than 2,000 messages are stored, so a walk without a cap would need an eleventh request.
  // The result is cut at 10 x 200 without an error.
  const QList<InboxMessage> capped = runTask(repo->listMessagesAfter("c-lc-1", std::nullopt));
  EXPECT_EQ(capped.size(), 2000);
  EXPECT_EQ(requestsTo("/api/v1/inbox/conversations/c-lc-1/messages").size(), 10);
}

// When times are equal, a page boundary can be placed only by the message id too. A cursor of time
// alone would either pass over the rest of that millisecond or return it again.
TEST_F(InboxServerTest, EqualMillisecondsNeitherSkipNorRepeat) {
  seed("c-tg-1", 600, true);  // 600 messages within one millisecond
  const QList<InboxMessage> after = runTask(repo->listMessagesAfter("c-tg-1", std::nullopt));
  QSet<QString> ids;
  for (const InboxMessage& m : after) ids.insert(m.id);
  // 600 seeded and 2 already there. The list's size shows that nothing was skipped, and the equal
  // size of the id set that nothing came twice.
  EXPECT_EQ(after.size(), 602);
  EXPECT_EQ(ids.size(), 602);
  // Walking back page by page from the newest reaches every message once.
  QList<InboxMessage> back = runTask(repo->listMessagesBefore("c-tg-1", std::nullopt));
  QSet<QString> seen;
  for (const InboxMessage& m : back) seen.insert(m.id);
  // A full page means there may be more, a shorter one is the last: 602 messages come back as 200,
  // 200, 200 and 2. The first message of a page is its oldest, so it is the cursor for the next
  // step back.
  while (back.size() == kMessagePage) {
    back = runTask(repo->listMessagesBefore("c-tg-1", back.first()));
    // The page is compared with the earlier ones before its own ids are added; added first, each
    // message would look like a repeat.
    for (const InboxMessage& m : back) EXPECT_FALSE(seen.contains(m.id)) << m.id.toStdString();
    for (const InboxMessage& m : back) seen.insert(m.id);
  }
  EXPECT_EQ(seen.size(), 602);
}

// The same status takes a different form by action: a 409 is notRetryable for a retry but conflict
// for a send. Failed actions come out as inbox problems, which the screen can put into words,
// while failed reads come out as an ApiFailure with its flags.
TEST_F(InboxServerTest, FailuresTakeTheirForms) {
  struct Case {
    const char* name;
    QString method;
    QString path;
    QString mode;
    int status;
    std::function<QCoro::Task<void>()> call;
    const char* expected;
  };
  // These coroutines reach the repository through the captured this, so their closures must
  // outlive the tasks. The copies held by the table do, as each call runs to its end inside the
  // loop.
  auto retry = [this]() -> QCoro::Task<void> { (void)co_await repo->retryMessage("c-tg-1", "m-4"); };
  auto send = [this]() -> QCoro::Task<void> { (void)co_await repo->sendText("c-wa-1", "hi"); };
  auto read = [this]() -> QCoro::Task<void> { (void)co_await repo->getConversation("c-wa-1"); };
  const QString base = "/api/v1/inbox/conversations/";
  const Case cases[] = {
      {"retry answered 409", "POST", base + "c-tg-1/messages/m-4/retry", "fail", 409, retry, "notRetryable"},
      {"send answered 409", "POST", base + "c-wa-1/messages", "fail", 409, send, "conflict"},
      {"send answered 429", "POST", base + "c-wa-1/messages", "fail", 429, send, "busy"},
      {"send answered 400", "POST", base + "c-wa-1/messages", "fail", 400, send, "file"},
      {"send without an answer", "POST", base + "c-wa-1/messages", "drop", 0, send, "generic"},
      {"take without an answer", "POST", base + "c-lc-1/take", "drop", 0,
       [this]() -> QCoro::Task<void> { (void)co_await repo->take("c-lc-1"); }, "generic"},
      {"read answered 403", "GET", base + "c-wa-1", "fail", 403, read, "ApiFailure:forbidden"},
      {"read answered 500", "GET", base + "c-wa-1", "fail", 500, read, "ApiFailure"},
  };
  // A fault is used up by the call it is meant for, which leaves the next row a server without
  // leftovers.
  for (const Case& c : cases) {
    // A dropped connection is tried again once by the client: both attempts drop.
    server.addFault(QJsonObject{{"method", c.method},
                                {"path", c.path},
                                {"mode", c.mode},
                                {"status", c.status},
                                {"count", c.mode == u"drop" ? 2 : 1}});
    EXPECT_EQ(problemOf(c.call), c.expected) << c.name;
  }
  // The delivery codes.
  server.setState(QJsonObject{{"inbox.delivery_no_line", true}});
  EXPECT_EQ(problemOf([this]() -> QCoro::Task<void> { (void)co_await repo->deliveryCall("c-del-1"); }), "noLine");
  EXPECT_EQ(problemOf([this]() -> QCoro::Task<void> { (void)co_await repo->deliveryCall("c-wa-1"); }), "noLine");
  // Unlike a fault, server state stays until it is set again, so it is switched back before the
  // call that has to succeed.
  server.setState(QJsonObject{{"inbox.delivery_no_line", false}});
  const DeliveryCallResult call = runTask(repo->deliveryCall("c-del-1"));
  EXPECT_TRUE(call.masked);
  EXPECT_EQ(call.pin, "4821");
}

// The fixed route answers with valid JSON that lacks a field the message needs. The page is then
// refused as a DecodeError instead of being passed on with a made-up value.
TEST_F(InboxServerTest, ABadPageIsAClearErrorAndTheRestIsKept) {
  // A message without its status, a conversation with a count of text.
  server.setRoute(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/inbox/conversations/c-wa-1/messages"},
                              {"body", QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "m"}, {"body", ""}}}}}}});
  EXPECT_EQ(
      problemOf([this]() -> QCoro::Task<void> { (void)co_await repo->listMessagesBefore("c-wa-1", std::nullopt); }),
      "DecodeError");
  // An id that cannot be one path segment is refused before any request.
  EXPECT_THROW(runTask(repo->getConversation("..")), core::InvalidPathSegment);
}

namespace {

// The list over the stand-in server with a clock of its own and a stream the test drives.
struct ListRig {
  // The list's reads still under way end while the list is whole.
  ~ListRig() { platform::endRequestsInFlight(); }
  // The members below depend on their order. The clock, the stream's state and the lifecycle come
  // before the container, whose overrides point at them, and the subscription comes last, so it is
  // dropped first on the way out.
  ListRig(test::DevServerProcess& s, std::shared_ptr<InboxRepository> r) : server(s), repo(std::move(r)) {}
  test::DevServerProcess& server;
  std::shared_ptr<InboxRepository> repo;
  platform::FakeClock clock;
  // A provider of the rig's own that setStream() writes. The inbox's activity provider is
  // overridden to watch it, so a change here reaches the list by the same route as a change of the
  // real stream.
  platform::StateProvider<types::TopicActivity> activity{QStringLiteral("testInboxActivity"),
                                                         [](platform::Ref&) { return types::TopicActivity{}; }};
  // The override reads this field through a lambda at each call, so assigning it is enough to put
  // the app in the background or bring it back.
  platform::AppLifecycle life = platform::AppLifecycle::resumed;
  platform::ProviderContainer c{
      {inboxActiveProvider.overrideWithValue(true), inboxRepositoryProvider.overrideWithValue(repo),
       inboxTimersProvider.overrideWithValue(&clock), inboxLifecycleProvider.overrideWithValue([this] { return life; }),
       inboxActivityProvider.overrideWith([this](platform::Ref& ref) { return ref.watch(activity); })}};
  platform::Subscription keep = c.listen(inboxNotifierProvider, [](const InboxState&) {});

  InboxState state() { return c.read(inboxNotifierProvider); }
  // Counts reads of the list path whatever their status. One refresh makes three of them, which is
  // why the totals the tests wait for go up in threes: 3 after the load, then 6, 9 and so on.
  int listReads() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == u"/api/v1/inbox/conversations") ++n;
    return n;
  }
  // Every request answered and applied.
  bool settled(int reads) { return listReads() == reads && !c.readNotifier(inboxNotifierProvider).refreshing(); }
  // events is a running number, not a flag: raising it signals a new event, and live can change
  // without it.
  void setStream(bool live, int events) { c.readNotifier(activity).setState(types::TopicActivity{live, events}); }
  // A conversation screen on this rig's container and clock, started; whether it loaded.
  bool open(InboxConversationScreenState& screen, const QString& id) {
    // The container and the fakes go in before start(), because timers set earlier win over those
    // the screen would pass itself.
    screen.setContainer(&c);
    screen.ticks().setTimers(&clock);
    screen.ticks().setClock(&clock);
    screen.start(id);
    return waitUntil([&] { return screen.loaded(); });
  }
};

}  // namespace

TEST_F(InboxServerTest, WhileLiveOnlyEverySixthTickRefreshes) {
  ListRig rig{server, repo};
  (void)rig.state();
  // No time passes here, so the five-second steps further down are counted from zero.
  rig.clock.advance(platform::Millis(0));
  ASSERT_TRUE(waitUntil([&] { return rig.state().loaded; }));
  EXPECT_EQ(rig.state().conversations.size(), 4);
  rig.setStream(true, 1);  // connected: one refresh
  ASSERT_TRUE(waitUntil([&] { return rig.settled(6); }));
  // Five ticks while live must add no reads. A missing request cannot be waited for, so events are
  // drained for a moment after each tick to let a wrong one show up.
  for (int tick = 1; tick <= 5; ++tick) {
    rig.clock.advance(platform::Millis(5000));
    test::drainEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(rig.listReads(), 6) << "tick " << tick;
  }
  rig.clock.advance(platform::Millis(5000));
  ASSERT_TRUE(waitUntil([&] { return rig.settled(9); }));
  // Without the stream every tick refreshes; in the background none does.
  rig.setStream(false, 1);
  rig.clock.advance(platform::Millis(5000));
  ASSERT_TRUE(waitUntil([&] { return rig.settled(12); }));
  // The tick still comes, but with the app hidden it starts no read and the total stays at 12.
  rig.life = platform::AppLifecycle::hidden;
  rig.clock.advance(platform::Millis(5000));
  test::drainEvents(std::chrono::milliseconds(100));
  EXPECT_EQ(rig.listReads(), 12);
  // An inbox event refreshes at once (in the foreground) and counts.
  rig.life = platform::AppLifecycle::resumed;
  // live stays false and the clock is not moved; only the event number goes from 1 to 2. The three
  // new reads can therefore come only from the event.
  rig.setStream(false, 2);
  ASSERT_TRUE(waitUntil([&] { return rig.settled(15); }));
  EXPECT_EQ(rig.state().eventCount, 2);
}

// Two reloads overlap and the older one answers last. Its answer must not replace the newer one,
// whichever order the replies arrive in.
TEST_F(InboxServerTest, AStaleReloadIsDroppedAndUpsertOrders) {
  ListRig rig{server, repo};
  (void)rig.state();
  rig.clock.advance(platform::Millis(0));
  ASSERT_TRUE(waitUntil([&] { return rig.state().loaded; }));
  // The first reload's pages hang a while; a second reload's answer stands.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/inbox/conversations"}, {"mode", "delay"}, {"delay_ms", 800}, {"count", 3}});
  rig.c.readNotifier(inboxNotifierProvider).reload();
  server.control("POST", "inbox/conversations", QJsonObject{{"count", 2}, {"status", "open"}});
  // The delay covers three reads, the number one reload makes, so this second reload is answered
  // at once. It finds the 4 first conversations and the 2 just added.
  rig.c.readNotifier(inboxNotifierProvider).reload();
  ASSERT_TRUE(waitUntil([&] { return rig.state().loaded && rig.state().conversations.size() == 6; }));
  // Longer than the 800 ms delay, so the first reload's answers have had time to arrive before the
  // count is checked again.
  test::drainEvents(std::chrono::milliseconds(1200));
  EXPECT_EQ(rig.state().conversations.size(), 6);

  InboxConversation archived = rig.state().conversations.last();
  archived.status = "archived";
  // An open list has no place for an archived conversation, so upserting it removes the row: 6
  // become 5.
  rig.c.readNotifier(inboxNotifierProvider).upsert(archived);
  EXPECT_EQ(rig.state().conversations.size(), 5);
  InboxConversation fresh = rig.state().conversations.last();
  fresh.id = "c-new";
  // The copy keeps all fields of the last row but the id, and still lands first: an unknown id is
  // put in at the front.
  rig.c.readNotifier(inboxNotifierProvider).upsert(fresh);
  EXPECT_EQ(rig.state().conversations.first().id, "c-new");
}

TEST_F(InboxServerTest, AFailedSendKeepsTheTextAndSaysWhy) {
  ListRig rig{server, repo};
  InboxConversationScreenState screen;
  ASSERT_TRUE(rig.open(screen, "c-wa-1"));
  // The composer gives up its text on this signal, so a count of 0 means that what the user typed
  // is still there. The spy must exist before the first send to catch it.
  QSignalSpy cleared(screen.composer(), &InboxComposerState::composerCleared);
  struct Case {
    const char* name;
    const char* mode;
    int status;
    const char* key;
  };
  const Case cases[] = {{"500", "fail", 500, "app.inbox.err.generic"},
                        {"dropped", "drop", 0, "app.inbox.err.generic"},
                        {"429", "fail", 429, "app.inbox.err.busy"}};
  for (const Case& c : cases) {
    server.addFault(QJsonObject{{"method", "POST"},
                                {"path", "/api/v1/inbox/conversations/c-wa-1/messages"},
                                {"mode", c.mode},
                                {"status", c.status},
                                {"count", 1}});
    screen.composer()->send("Where is my parcel?");
    ASSERT_TRUE(waitUntil([&] { return !screen.busy() && screen.problemKey() != ""; })) << c.name;
    // The user sees the reason as a text key: a 500 and a lost connection share the generic one,
    // while a 429 has its own for a busy server.
    EXPECT_EQ(screen.problemKey(), c.key) << c.name;
    EXPECT_EQ(cleared.size(), 0) << c.name;
  }
  // A hanging send keeps the screen busy and the text where it is.
  server.addFault(
      QJsonObject{{"method", "POST"}, {"path", "/api/v1/inbox/conversations/c-wa-1/messages"}, {"mode", "hang"}});
  screen.composer()->send("Still there?");
  ASSERT_TRUE(waitUntil([&] { return screen.busy(); }));
  test::drainEvents(std::chrono::milliseconds(300));
  EXPECT_TRUE(screen.busy());
  EXPECT_EQ(cleared.size(), 0);
  // The screen is ended while its send is still unanswered. The second screen below opens the same
  // conversation on the same container and must work regardless.
  screen.end();

  // A good send clears the composer and lists the message.
  InboxConversationScreenState again;
  ASSERT_TRUE(rig.open(again, "c-wa-1"));
  QSignalSpy done(again.composer(), &InboxComposerState::composerCleared);
  // Taken after the load, so the increase by one below is the sent message alone.
  const int before = again.timeline()->messageCount();
  again.composer()->send("Your parcel leaves today.");
  ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
  EXPECT_EQ(again.timeline()->messageCount(), before + 1);
  // The rig would also do this in its destructor, but that runs after both screens, declared
  // later, are already destroyed.
  platform::endRequestsInFlight();  // the hanging send ends while its screen is whole
}

// A send that failed without an answer may have been stored all the same. Pressing send again
// therefore first looks for the text on the server, and posts only when it is not there.
TEST_F(InboxServerTest, ASendWhoseAnswerWasLostIsNotSentAgain) {
  const QString path = "/api/v1/inbox/conversations/c-wa-1/messages";
  // Asks the server itself rather than the screen, and counts the messages whose body equals the
  // text; each true comparison adds 1.
  const auto onServer = [&](const QString& text) {
    int n = 0;
    for (const InboxMessage& m : runTask(repo->listMessagesAfter("c-wa-1", std::nullopt))) n += m.body == text;
    return n;
  };
  // Reads of the messages use the same path, so the method has to be checked as well.
  const auto posts = [&] {
    int n = 0;
    for (const QJsonValue& r : requestsTo(path)) n += r.toObject().value("method").toString() == u"POST";
    return n;
  };
  ListRig rig{server, repo};
  InboxConversationScreenState screen;
  ASSERT_TRUE(rig.open(screen, "c-wa-1"));
  QSignalSpy cleared(screen.composer(), &InboxComposerState::composerCleared);
  // The server stores the message each time; only its answer goes missing.
  struct Case {
    const char* name;
    QJsonObject fault;
  };
  const Case cases[] = {
      // Answered after the client stopped waiting.
      {"late", QJsonObject{{"mode", "delay"}, {"delay_ms", 60000}}},
      // The connection closes before the answer; the transport does not post it again.
      {"dropped", QJsonObject{{"mode", "drop_after"}, {"count", 1}}},
  };
  for (const Case& c : cases) {
    // The case name makes the text unique, otherwise the message stored by the first round would
    // be counted, and found, in the second.
    const QString text = QStringLiteral("Your refund went out this morning (%1).").arg(c.name);
    const int shown = screen.timeline()->messageCount();
    QJsonObject fault = c.fault;
    fault.insert("method", "POST");
    fault.insert("path", path);
    server.addFault(fault);
    // Shortened to one second, so the client gives up long before the 60-second delay is over. It
    // is set back right after the failure, because the reads that follow should not run under it.
    api->httpClient()->options()->receiveTimeout = std::chrono::seconds(1);
    screen.composer()->send(text);
    ASSERT_TRUE(waitUntil([&] { return !screen.busy() && screen.problemKey() != ""; }, std::chrono::seconds(20)))
        << c.name;
    api->httpClient()->options()->receiveTimeout = {};
    EXPECT_EQ(cleared.size(), 0) << c.name;
    const int stored = onServer(text);
    // The message is on the server although the screen reported a problem, which is the state the
    // second press has to deal with. An ASSERT, since the rest of the round means nothing without
    // it.
    ASSERT_EQ(stored, 1) << c.name;
    // Measured rather than assumed, so the check below is simply that the second press adds no
    // POST.
    const int posted = posts();
    // Pressed again: what the server holds stands for the send, and nothing is posted.
    screen.composer()->send(text);
    ASSERT_TRUE(waitUntil([&] { return cleared.size() == 1; })) << c.name;
    EXPECT_EQ(posts(), posted) << c.name;
    EXPECT_EQ(onServer(text), stored) << c.name;
    EXPECT_EQ(screen.problemKey(), "") << c.name;
    // The stored message is taken into the timeline once: the count before the first press plus 1.
    EXPECT_EQ(screen.timeline()->messageCount(), shown + stored) << c.name;
    // The spy collects over the whole loop and the next round again expects 0 and then 1.
    cleared.clear();
  }
  // A failed send of another text looks first, finds nothing and posts it once.
  server.addFault(QJsonObject{{"method", "POST"}, {"path", path}, {"mode", "fail"}, {"status", 500}});
  screen.composer()->send("Anything else?");
  ASSERT_TRUE(waitUntil([&] { return !screen.busy() && screen.problemKey() != ""; }));
  // Here the 500 came in place of storing the message. The look on the server finds no such text,
  // so this press does post it, and one copy is stored in the end.
  screen.composer()->send("Anything else?");
  ASSERT_TRUE(waitUntil([&] { return cleared.size() == 1; }));
  EXPECT_EQ(onServer("Anything else?"), 1);
  platform::endRequestsInFlight();  // the late answer's request ends while its screen is whole
}

TEST_F(InboxServerTest, TheScreenPollsFromTheTwentyFirstNewestAndPacesByTheStream) {
  seed("c-lc-1", 30);
  ListRig rig{server, repo};
  InboxConversationScreenState screen;
  ASSERT_TRUE(rig.open(screen, "c-lc-1"));
  ASSERT_EQ(screen.timeline()->messageCount(), 31);
  // The 30 seeded messages and the one already there make 31, listed oldest first. The newest has
  // index 30, so the 21st newest is at 31 - 21 = 10. Polling after it brings the 20 newest again,
  // along with anything new.
  const QString anchor = screen.timeline()->messageList().at(31 - 21).id;
  // Drops the reads made while loading, so the first logged request for messages is the poll.
  server.clearRequests();
  rig.clock.advance(platform::Millis(5000));
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/inbox/conversations/c-lc-1/messages").size() == 1; }));
  EXPECT_TRUE(requestsTo("/api/v1/inbox/conversations/c-lc-1/messages")
                  .at(0)
                  .toObject()
                  .value("query")
                  .toString()
                  .contains("after_id=" + anchor));
  // Visitor typing of a live chat every 2.5 s.
  server.setState(QJsonObject{{"inbox.visitor_typing", true}});
  // Half a message period: at 7.5 seconds the typing check is due again, while the next message
  // poll is not due before 10.
  rig.clock.advance(platform::Millis(2500));
  ASSERT_TRUE(waitUntil([&] { return screen.header()->visitorTyping(); }));
  screen.end();
}

// An id missing from the targets still counts as assigned: the key stays "inbox_assigned_to" and
// the name is left empty, so the row does not claim that nobody has it.
TEST(TeamInboxRules, TheAssigneeIsNamedByTheUserTargetsOrLeftUnnamed) {
  const QList<RouteTarget> users{{"u-anna", "Anna Berg"}, {"u-ben", "Ben Cole"}};
  struct Case {
    std::optional<QString> assignee;
    AssigneeText expected;
  };
  const Case cases[] = {
      {std::nullopt, {"inbox_not_assigned", ""}},
      {QStringLiteral("u-ben"), {"inbox_assigned_to", "Ben Cole"}},
      {QStringLiteral("u-gone"), {"inbox_assigned_to", ""}},  // shown as the unnamed text
  };
  for (const Case& c : cases) {
    InboxConversation conversation;
    conversation.assigneeUserId = c.assignee;
    EXPECT_EQ(assigneeText(conversation, users), c.expected) << c.assignee.value_or("none").toStdString();
  }
}

TEST_F(InboxServerTest, TheSupervisorsPanelListsWaitingThenAssignedAndActsOnARow) {
  // The panel is declared after the container it is given, so it is destroyed first and does not
  // outlive it.
  platform::ProviderContainer c{{inboxRepositoryProvider.overrideWithValue(repo)}};
  TeamInboxPanelState panel;
  panel.setContainer(&c);
  panel.start();
  ASSERT_TRUE(waitUntil([&] { return panel.hasData(); }));
  // Offered and open together, by the newest message; the assigned apart, counted both ways.
  QStringList ids;
  for (const TeamInboxRow& r : panel.rows().items()) ids.append(r.id);
  EXPECT_EQ(ids, (QStringList{"c-wa-1", "c-lc-1", "c-del-1"}));
  EXPECT_EQ(panel.waitingCount(), 3);
  EXPECT_EQ(panel.assignedCount(), 1);
  // The pattern ends in "&" so that the whole status value has to match. One request for each
  // status is enough, whatever their order.
  for (const char* status : {"open", "offered", "assigned"}) {
    bool asked = false;
    for (const QJsonValue& v : requestsTo("/api/v1/inbox/conversations"))
      asked |= v["query"].toString().contains(QStringLiteral("status=%1&").arg(status)) &&
               v["query"].toString().contains("limit=100");
    EXPECT_TRUE(asked) << status;
  }
  panel.setFilter("assigned");
  ASSERT_EQ(panel.rows().size(), 1);
  EXPECT_EQ(panel.rows().at(0).assigneeKey, "inbox_assigned_to");
  ASSERT_FALSE(panel.people().isEmpty());
  // people() hands out variant maps as the interface uses them; the id is taken from there because
  // assign() accepts none outside that list.
  const QString person = panel.people().first().toMap()["id"].toString();

  // Only a person the targets hold; one action at a time; the lists are read again after it.
  panel.assign("c-wa-1", "u-nobody");
  // Read straight after the call, without running events: an unknown person is turned down on the
  // spot and the panel never becomes busy.
  EXPECT_TRUE(panel.busyId().isEmpty());
  const int loads = panel.loads();
  panel.assign("c-wa-1", person);
  // The row is marked busy before assign() returns. That is what lets the close on the next line
  // be refused, although no answer has come yet.
  EXPECT_EQ(panel.busyId(), "c-wa-1");
  panel.close("c-del-1");  // refused while the assign runs
  // Waits for both, since the action is complete for the user only when the lists have been read
  // again as well.
  ASSERT_TRUE(waitUntil([&] { return panel.busyId().isEmpty() && panel.loads() > loads; }));
  EXPECT_EQ(panel.notice(), "inbox_done_assigned");
  EXPECT_FALSE(panel.noticeIsError());
  EXPECT_EQ(requestsTo("/api/v1/inbox/conversations/c-wa-1/assign").size(), 1);
  EXPECT_TRUE(requestsTo("/api/v1/inbox/conversations/c-del-1/archive").isEmpty());
  // One conversation moved from waiting to assigned, 3 and 1 becoming 2 and 2. The refused close
  // changed nothing.
  EXPECT_EQ(panel.waitingCount(), 2);
  EXPECT_EQ(panel.assignedCount(), 2);

  // act() without a person closes the conversation. Its task is run to the end here, so the notice
  // and the counts can be checked without waiting.
  runTask(panel.act("c-del-1", std::nullopt));
  EXPECT_EQ(panel.notice(), "inbox_done_closed");
  EXPECT_EQ(panel.waitingCount(), 1);

  // A refused action says so and the lists are read again all the same.
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/inbox/conversations/:id/archive"}, {"mode", "fail"}, {"status", 500}});
  // Compared with the count afterwards to show that a failed action reloads too. c-lc-1 is still
  // waiting because the server kept it, so the count stays at 1.
  const int before = panel.loads();
  runTask(panel.act("c-lc-1", std::nullopt));
  EXPECT_EQ(panel.notice(), "inbox_failed");
  EXPECT_TRUE(panel.noticeIsError());
  EXPECT_GT(panel.loads(), before);
  EXPECT_EQ(panel.waitingCount(), 1);
}

// The panel polls on the app's timer service: each period one more read, none once the period is off.
TEST_F(InboxServerTest, TheSupervisorsPanelPollsEachPeriodAndStopsWhenItsPeriodIsOff) {
  platform::FakeClock clock;
  // The panel takes its timers from the app's own provider and not from the inbox one the list
  // uses, so that is the one to override.
  platform::ProviderContainer c{
      {inboxRepositoryProvider.overrideWithValue(repo), core::timersProvider.overrideWithValue(&clock)}};
  TeamInboxPanelState panel;
  panel.setContainer(&c);
  panel.setRefreshMs(30'000);
  panel.start();
  ASSERT_TRUE(waitUntil([&] { return panel.hasData(); }));
  EXPECT_EQ(panel.loads(), 1);
  // 29 seconds and then one more test the edge of the 30-second period: nothing a second early,
  // one read when it is reached.
  clock.advance(std::chrono::seconds(29));
  EXPECT_EQ(panel.loads(), 1);
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(waitUntil([&] { return panel.loads() == 2; })) << panel.loads();
  // A period of 0 turns polling off and cancels the timer already waiting, so no last read slips
  // through. The five minutes after it would have held ten periods.
  panel.setRefreshMs(0);
  EXPECT_EQ(clock.pendingTimers(), 0);
  clock.advance(std::chrono::minutes(5));
  EXPECT_EQ(panel.loads(), 2);
}

// A failed load shows as a failure only when there is nothing to show instead. Once a load has
// succeeded, a later failure leaves the rows in place and failed() stays false.
TEST_F(InboxServerTest, TheSupervisorsPanelFailsOnlyWhileItHoldsNothing) {
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/inbox/conversations"}, {"mode", "fail"}, {"status", 500}});
  platform::ProviderContainer c{{inboxRepositoryProvider.overrideWithValue(repo)}};
  TeamInboxPanelState panel;
  panel.setContainer(&c);
  panel.start();
  ASSERT_TRUE(waitUntil([&] { return panel.failed(); }));
  EXPECT_FALSE(panel.hasData());
  // The fault was spent on the first load, so the retry reaches a working server.
  panel.retry();
  ASSERT_TRUE(waitUntil([&] { return panel.hasData(); }));
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/inbox/conversations"}, {"mode", "fail"}, {"status", 500}});
  const int loads = panel.loads();
  runTask(panel.load());
  // loads() also goes up for a load that failed. This proves that the read took place, and that
  // the 3 waiting rows below were kept rather than never asked for again.
  EXPECT_GT(panel.loads(), loads);
  EXPECT_FALSE(panel.failed());
  EXPECT_EQ(panel.waitingCount(), 3);
}
