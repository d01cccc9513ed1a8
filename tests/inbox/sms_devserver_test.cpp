// SMS against the stand-in server: what the server refuses, the repository's requests and
// failure forms, the send key that keeps a repeated send to one message, the lines provider, and
// the new-SMS sheet's sender line when the lines cannot be listed.
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/session_store.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/inbox/public/sms.h"
#include "app/inbox/sms/new_sms_sheet.h"
#include "app/inbox/sms/sms_conversation_state.h"
#include "app/inbox/sms/sms_hub_source.h"
#include "app/inbox/sms/sms_notifier.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::inbox;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// gtest builds this fixture anew for each test, so each one starts its own server process. The
// members are initialized in declaration order: `api` needs the running `server` for its address
// and sign-in, and `repo` needs `api`. Reordering them would use a member before it exists.
class SmsServerTest : public ::testing::Test {
 protected:
  test::DevServerProcess server;
  std::shared_ptr<core::ApiClient> api =
      std::make_shared<core::ApiClient>(test::signedInHttpClient(server), server.baseUrl());
  std::shared_ptr<SmsRepository> repo = std::make_shared<SmsRepository>(api);

  // Filters the server's request log by exact path and keeps the log's order, so index 0 is the
  // earliest request. The query is a separate field and the method is not compared: a GET and a
  // POST to the same path would both be counted.
  QJsonArray requestsTo(const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == path) out.append(v);
    return out;
  }
  // Takes the headers either as a JSON object or as an array of [name, value] pairs. When they are
  // an object, toArray() gives an empty array and the second loop does nothing. Names are matched
  // without regard to case, and an absent header comes back as a null string.
  QString header(const QJsonValue& request, const QString& name) {
    const QJsonValue h = request.toObject().value("headers");
    if (h.isObject()) {
      const QJsonObject o = h.toObject();
      for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value().toString();
    }
    for (const QJsonValue& pair : h.toArray())
      if (pair.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
        return pair.toArray().at(1).toString();
    return {};
  }
  // The server's own count of sends, not the number of POSTs it received: a repeat under a known
  // key leaves it unchanged. It reads 0 when the state has no such entry.
  int sends() { return server.state().value("sms.sends").toInt(); }
};

// What a call threw, as text.
QString failureOf(const std::function<QCoro::Task<void>()>& call) {
  // The calls passed in are coroutine lambdas, whose captures live in the lambda object and not in
  // the coroutine's frame. Running the task to its end in here keeps those captures alive for as
  // long as the task needs them. An exception of another type is not caught and fails the test.
  try {
    runTask(call());
  } catch (const SmsError& e) {
    return toString(e.kind);
  } catch (const core::ApiFailure& f) {
    return "ApiFailure" + QString(f.forbidden ? ":forbidden" : "");
  } catch (const core::DecodeError&) {
    return "DecodeError";
  }
  return "none";
}

// media_urls is written as an explicit null because the server answers 400 to a send that lacks
// the key, as the "send missing media_urls" case below checks.
QByteArray sendBody(const QString& body, const QString& to = "+14155550123", const QString& from = "+14155550100") {
  return QJsonDocument(QJsonObject{{"body", body}, {"from", from}, {"to", to}, {"media_urls", QJsonValue()}})
      .toJson(QJsonDocument::Compact);
}

}  // namespace

// Sends raw requests past the repository, so the refusals checked here are the server's own and do
// not depend on how the client builds its requests.
TEST_F(SmsServerTest, TheServerRefusesWhatTheRealOneRefuses) {
  const QByteArray token = server.signIn();
  struct Case {
    const char* name;
    QByteArray method;
    QString path;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int status;
    const char* code;
  };
  const QString b = "/api/v1/sms/";
  const QList<QPair<QByteArray, QByteArray>> key{{"Idempotency-Key", "k1"}};
  // Several refused sends share the key k1 with different bodies, and each still expects its own
  // code. A refusal must therefore not claim its key, or the later cases would be answered as a
  // key reused with another text.
  const Case cases[] = {
      {"unknown filter", "GET", b + "conversations?filter=status:eq:any", {}, {}, 400, ""},
      {"limit over 100", "GET", b + "conversations?limit=101", {}, {}, 400, ""},
      {"made-up cursor", "GET", b + "conversations?cursor=zz", {}, {}, 400, ""},
      {"messages with a sort", "GET", b + "conversations/s-1/messages?sort=x", {}, {}, 400, ""},
      {"unknown thread", "GET", b + "conversations/s-none", {}, {}, 404, ""},
      {"an encoded slash stays in the id", "GET", b + "conversations/s-1%2Fmessages", {}, {}, 404, ""},
      {"media of no message", "GET", b + "messages/sm-none/media", {}, {}, 404, ""},
      {"send-mode without from", "GET", b + "media/send-mode", {}, {}, 400, ""},
      {"send-mode of a stranger's line",
       "GET",
       b + "media/send-mode?from=%2B19995550000",
       {},
       {},
       422,
       "VELK-SMS-FROM-NOT-OWNED"},
      {"send without a key", "POST", b + "messages", sendBody("hi"), {}, 400, ""},
      {"send missing media_urls", "POST", b + "messages", R"({"body":"hi","from":"+14155550100","to":"+14155550123"})",
       key, 400, ""},
      {"send with a body of another kind", "POST", b + "messages",
       R"({"body":5,"from":"+14155550100","to":"+14155550123","media_urls":null})", key, 400, ""},
      {"send to a number that is none", "POST", b + "messages", sendBody("hi", "5550123"), key, 422,
       "VELK-SMS-NUMBER-INVALID"},
      {"send from a stranger's line", "POST", b + "messages", sendBody("hi", "+14155550123", "+19995550000"), key, 422,
       "VELK-SMS-FROM-NOT-OWNED"},
      {"send from a disabled line", "POST", b + "messages", sendBody("hi", "+14155550123", "+14155550199"), key, 422,
       "VELK-SMS-NUMBER-DISABLED"},
      {"blank send", "POST", b + "messages", sendBody("   "), key, 422, "VELK-SMS-BODY-INVALID"},
      {"1601 characters", "POST", b + "messages", sendBody(QString(1601, u'a')), key, 422, "VELK-SMS-BODY-INVALID"},
      {"media the server did not hand out",
       "POST",
       b + "messages",
       R"({"body":"","from":"+14155550100","to":"+14155550123","media_urls":["https://elsewhere.test/x"]})",
       {{"Idempotency-Key", "k2"}},
       422,
       "VELK-SMS-MEDIA-INVALID"},
      {"upload as text", "POST", b + "media", "x", {{"Content-Type", "text/plain"}}, 415, ""},
      {"empty upload", "POST", b + "media", {}, {{"Content-Type", "application/octet-stream"}}, 400, ""},
      {"upload over 5 MiB",
       "POST",
       b + "media",
       QByteArray(5242881, 'x'),
       {{"Content-Type", "application/octet-stream"}},
       413,
       ""},
      {"usage without the grants to read it", "GET", b + "usage/report?from=yesterday", {}, {}, 403, "VELK-FORBIDDEN"},
  };
  for (const Case& k : cases) {
    const auto reply = server.plain(k.method, k.path, k.body, token, k.headers);
    EXPECT_EQ(reply.status, k.status) << k.name;
    // An empty code means that only the status is checked: the first character of "" is the
    // terminating zero, which reads as false.
    if (*k.code) {
      EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value("code").toString(), k.code) << k.name;
    }
  }
  // Exactly 5 MiB (5 * 1024 * 1024 = 5242880 bytes) is accepted, while the table's upload of one
  // byte more is refused with 413, so the limit is inclusive.
  EXPECT_EQ(
      server.plain("POST", b + "media", QByteArray(5242880, 'x'), token, {{"Content-Type", "application/octet-stream"}})
          .status,
      201);
  // The same key with another text is not taken for a repeat.
  EXPECT_EQ(server.plain("POST", b + "messages", sendBody("first"), token, {{"Idempotency-Key", "k3"}}).status, 201);
  // The first send is answered 201, its exact repeat 200, and the same key with another text 422.
  // Of the three, one counts as a send.
  EXPECT_EQ(server.plain("POST", b + "messages", sendBody("first"), token, {{"Idempotency-Key", "k3"}}).status, 200);
  EXPECT_EQ(server.plain("POST", b + "messages", sendBody("second"), token, {{"Idempotency-Key", "k3"}}).status, 422);
  // The total of 1 also shows that none of the refused sends in the table was counted.
  EXPECT_EQ(sends(), 1);
  server.setState(QJsonObject{{"sms.not_users", QJsonArray{"u-demo"}}});
  // The token is still valid but its user may not use SMS, which gives 403. The next request
  // carries no token and gets 401, although the same state is set.
  EXPECT_EQ(server.plain("GET", b + "numbers", {}, token).status, 403);
  EXPECT_EQ(server.plain("GET", b + "numbers", {}, {}).status, 401);
}

TEST_F(SmsServerTest, ReadsAskForOpenThreadsAndEncodeTheirIds) {
  // With a page size of 50, the added threads force a second page. Closing s-2 shows that the
  // filter works: if closed threads were listed too, the second page would hold 12 threads and not
  // 11.
  server.control("POST", "sms/conversations", QJsonObject{{"count", 60}});
  server.control("POST", "sms/close", QJsonObject{{"conversation_id", "s-2"}});
  const SmsConversationPage first = runTask(repo->listConversations());
  // An assertion that ends the test here, because first() on an empty list is undefined.
  ASSERT_EQ(first.items.size(), 50);
  EXPECT_EQ(first.items.first().id, "s-1");
  ASSERT_TRUE(first.nextCursor);
  const SmsConversationPage second = runTask(repo->listConversations(first.nextCursor));
  EXPECT_EQ(second.items.size(), 11);  // 62 threads, one closed
  EXPECT_FALSE(second.nextCursor);
  const QJsonArray lists = requestsTo("/api/v1/sms/conversations");
  // The raw query text is compared, so the parameter order and the encoded colons (%3A) are part
  // of the check. The second request has to repeat the filter and the limit next to the cursor.
  EXPECT_EQ(lists.at(0).toObject().value("query").toString(), "filter=status%3Aeq%3Aopen&limit=50");
  EXPECT_EQ(lists.at(1).toObject().value("query").toString(), "cursor=o50&filter=status%3Aeq%3Aopen&limit=50");

  // Messages newest first; the thread's own line is the newest one's `from` (it is outbound).
  const SmsMessagePage messages = runTask(repo->listMessages("s-1"));
  ASSERT_EQ(messages.items.size(), 4);
  EXPECT_EQ(messages.items.first().status, "failed");
  EXPECT_EQ(smsOwnLine(messages.items), "+14155550100");
  // The second newest message is a picture without text: its body is empty, and mediaCount is what
  // tells that there is something to fetch.
  EXPECT_EQ(messages.items.at(1).mediaCount, 1);
  EXPECT_EQ(messages.items.at(1).body, "");
  // Media takes two steps: the message id gives the list of parts, and a part's own id gives its
  // bytes. The bytes are checked by the start of the PNG signature.
  const QList<SmsMediaPart> parts = runTask(repo->listMedia(messages.items.at(1).id));
  ASSERT_EQ(parts.size(), 1);
  EXPECT_EQ(parts.first().contentType, "image/png");
  EXPECT_TRUE(runTask(repo->fetchMedia(parts.first().id)).startsWith("\x89PNG"));

  // Mark-read, with an id that needs encoding: one segment.
  EXPECT_EQ(runTask(repo->markRead("s-1")).unreadCount, 0);
  // No such thread exists, so the call fails whether or not the id was encoded. The proof is the
  // logged path on the next line: a bare slash would have split the id into two segments.
  EXPECT_EQ(failureOf([this]() -> QCoro::Task<void> { (void)co_await repo->markRead("a/b c"); }), "ApiFailure");
  EXPECT_EQ(requestsTo("/api/v1/sms/conversations/a%2Fb%20c/read").size(), 1);
  EXPECT_EQ(failureOf([this]() -> QCoro::Task<void> { (void)co_await repo->listMedia("m/1"); }), "ApiFailure");
  EXPECT_EQ(requestsTo("/api/v1/sms/messages/m%2F1/media").size(), 1);

  // Lines: all of the first page (the provider keeps the enabled ones).
  EXPECT_EQ(runTask(repo->listNumbers()).size(), 3);
}

// sendMode returns no value when media goes out directly, and a number of days when it goes out as
// a link.
TEST_F(SmsServerTest, SendModeTellsTheLinkDays) {
  struct Case {
    const char* name;
    QJsonValue lines;
    std::optional<int> days;
  };
  // A line that is listed with a null day count still sends links, and its days come out as 7.
  // That is different from a line that is not listed at all, which sends directly.
  const Case cases[] = {
      {"direct", QJsonObject{}, std::nullopt},
      {"link with days", QJsonObject{{"+14155550100", 3}}, 3},
      {"link without days", QJsonObject{{"+14155550100", QJsonValue()}}, 7},
  };
  for (const Case& c : cases) {
    server.setState(QJsonObject{{"sms.link_lines", c.lines}});
    EXPECT_EQ(runTask(repo->sendMode("+14155550100")), c.days) << c.name;
  }
  // From here a fixed route answers with an empty body. The repository has to read that as direct
  // sending and not throw.
  server.setRoute(QJsonObject{{"method", "GET"}, {"path", "/api/v1/sms/media/send-mode"}, {"body_text", ""}});
  EXPECT_EQ(runTask(repo->sendMode("+14155550100")), std::nullopt);
}

// Each failed write must surface as an SmsError kind, which failureOf turns into text such as
// "SmsSendProblem.busy".
TEST_F(SmsServerTest, WritesFailWithTheirKinds) {
  struct Case {
    const char* name;
    QJsonObject fault;
    const char* expected;
  };
  const QString path = "/api/v1/sms/messages";
  // Builds the error body that a fault sends along. The code in it is what tells the 422 cases
  // apart, since their HTTP status is the same.
  auto problem = [](int status, const char* code) {
    return QJsonObject{{"status", status}, {"code", code}, {"title", "x"}};
  };
  // The first case pairs status 403 with a code that would otherwise mean a body problem, so it
  // passes only if the status is judged before the code. The last one drops two requests, so a
  // single automatic repeat would not turn the failure into a success.
  const Case cases[] = {
      {"403 whatever its code",
       {{"mode", "fail"}, {"status", 403}, {"body", problem(403, "VELK-SMS-BODY-INVALID")}},
       "SmsSendProblem.forbidden"},
      {"429", {{"mode", "fail"}, {"status", 429}}, "SmsSendProblem.busy"},
      {"number code",
       {{"mode", "fail"}, {"status", 422}, {"body", problem(422, "VELK-SMS-NUMBER-INVALID")}},
       "SmsSendProblem.number"},
      {"disabled line",
       {{"mode", "fail"}, {"status", 422}, {"body", problem(422, "VELK-SMS-NUMBER-DISABLED")}},
       "SmsSendProblem.from"},
      {"link text",
       {{"mode", "fail"}, {"status", 422}, {"body", problem(422, "VELK-SMS-LINK-TEXT-TOO-LONG")}},
       "SmsSendProblem.body"},
      {"unknown code",
       {{"mode", "fail"}, {"status", 422}, {"body", problem(422, "VELK-SMS-WHATEVER")}},
       "SmsSendProblem.generic"},
      {"no answer", {{"mode", "drop"}, {"count", 2}}, "SmsSendProblem.generic"},
  };
  // Numbers the keys key-1, key-2 and so on, so that no case's send can be taken for a repeat of
  // an earlier one.
  int n = 0;
  for (const Case& c : cases) {
    // The table is const, so the method and path, which are the same for all cases, are added to a
    // copy.
    QJsonObject fault = c.fault;
    fault.insert("method", "POST");
    fault.insert("path", path);
    server.addFault(fault);
    EXPECT_EQ(failureOf([this, &n]() -> QCoro::Task<void> {
                (void)co_await repo->send("+14155550123", "hi", "+14155550100", QString("key-%1").arg(++n));
              }),
              c.expected)
        << c.name;
  }
  // A success without a body.
  server.setRoute(QJsonObject{{"method", "POST"}, {"path", path}, {"status", 201}, {"body_text", ""}});
  // A 201 is not enough: without a message in the answer there is nothing to return, so the call
  // has to fail and not hand back an empty message.
  EXPECT_EQ(failureOf([this]() -> QCoro::Task<void> {
              (void)co_await repo->send("+14155550123", "hi", "+14155550100", "key-y");
            }),
            "SmsSendProblem.generic");
  // Clears the fixed route, which would otherwise answer the next send as well. The client signs
  // in again after the reset, before it makes another request.
  server.reset();
  test::signInAgain(*api->httpClient(), server);
  // The server's own refusal of a sender without rights: a 403 carrying a body code.
  server.setState(QJsonObject{{"sms.not_senders", QJsonArray{"u-demo"}}});
  EXPECT_EQ(failureOf([this]() -> QCoro::Task<void> {
              (void)co_await repo->send("+14155550123", "hi", "+14155550100", "key-x");
            }),
            "SmsSendProblem.forbidden");
  // The sender's rights are given back first, so that the missing URL is what is left to make the
  // upload fail.
  server.setState(QJsonObject{{"sms.not_senders", QJsonArray{}}});
  // An upload answered without a URL.
  server.setRoute(QJsonObject{{"method", "POST"}, {"path", "/api/v1/sms/media"}, {"body", QJsonObject{}}});
  EXPECT_EQ(failureOf([this]() -> QCoro::Task<void> { (void)co_await repo->uploadMedia("abc"); }),
            "SmsSendProblem.generic");
  // A read answered 403 is a forbidden ApiFailure.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/sms/numbers"}, {"mode", "fail"}, {"status", 403}});
  EXPECT_EQ(failureOf([this]() -> QCoro::Task<void> { (void)co_await repo->listNumbers(); }), "ApiFailure:forbidden");
}

TEST_F(SmsServerTest, ARepeatedSendIsOneMessage) {
  // Hands out the same key for as long as the sender, the recipient and the content stay the same
  // and reset() is not called.
  SmsSendKeySource keys;
  const QString from = "+14155550100", to = "+14155550123";
  // The server takes the send, then the connection drops before the answer.
  server.addFault(
      QJsonObject{{"method", "POST"}, {"path", "/api/v1/sms/messages"}, {"mode", "drop_after"}, {"count", 1}});
  // The key is taken before the send and kept, so that the later calls can be compared with it.
  const QString key = keys.keyFor(from, to, "See you at 8");
  EXPECT_EQ(key.size(), 32);
  EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> { (void)co_await repo->send(to, "See you at 8", from, key); }),
            "SmsSendProblem.generic");
  // The caller saw a failure although the message was counted. Sending again under a new key at
  // this point would make a second message.
  EXPECT_EQ(sends(), 1);
  // Pressed again: the same key, the same message.
  EXPECT_EQ(keys.keyFor(from, to, "See you at 8"), key);
  // The repeat is answered with the message already made, so the caller ends up with a normal
  // result and the count stays at 1.
  const SmsMessage again = runTask(repo->send(to, "See you at 8", from, keys.keyFor(from, to, "See you at 8")));
  EXPECT_EQ(sends(), 1);
  EXPECT_EQ(again.body, "See you at 8");
  // After a reset, the same text gets a new key, so the same words can be sent again on purpose as
  // a message of their own. A changed text gets another key even without a reset.
  keys.reset();
  const QString fresh = keys.keyFor(from, to, "See you at 8");
  EXPECT_NE(fresh, key);
  EXPECT_NE(keys.keyFor(from, to, "See you at 9"), fresh);
  const QJsonArray posts = requestsTo("/api/v1/sms/messages");
  // A minimum and not an exact count, so an additional repeat made below the repository would not
  // break the test, as long as it carries the same key. The newer keys were made but not yet sent.
  ASSERT_GE(posts.size(), 2);
  for (const QJsonValue& p : posts) EXPECT_EQ(header(p, "Idempotency-Key"), key);
  const QJsonObject body =
      QJsonDocument::fromJson(posts.last().toObject().value("body_text").toString().toUtf8()).object();
  // A send without media still has to name the field, with null as its value.
  EXPECT_TRUE(body.contains("media_urls") && body.value("media_urls").isNull());

  // With media: one upload, its URL in media_urls.
  const QString url = runTask(repo->uploadMedia(QByteArray(1000, 'x')));
  // The text is empty, so the content given to the key source is a zero character followed by the
  // URL. The separator keeps text and media apart, and a different file would lead to a different
  // key.
  const SmsMessage mms = runTask(repo->send(to, "", from, keys.keyFor(from, to, QChar(u'\0') + url), {url}));
  EXPECT_EQ(mms.mediaCount, 1);
  const QJsonArray uploads = requestsTo("/api/v1/sms/media");
  // The type is the one the server takes for uploads; text/plain is refused with 415 in the table
  // above. The length has to match the 1000 bytes handed in.
  EXPECT_EQ(header(uploads.last(), "Content-Type"), "application/octet-stream");
  EXPECT_EQ(header(uploads.last(), "Content-Length"), "1000");
}

namespace {

// Goes through fromJson, the parser for server answers, so the result is built as a received
// thread would be. Only the id varies. Each thread has one unread message, so one that was wrongly
// added to a list would also raise the unread total.
SmsConversation thread(const QString& id) {
  return SmsConversation::fromJson(QJsonObject{{"id", id},
                                               {"peer", "+1555"},
                                               {"number_id", "n"},
                                               {"route", QJsonObject{{"kind", "queue"}}},
                                               {"status", "open"},
                                               {"unread_count", 1},
                                               {"last_message_at", "2026-12-25T10:00:00.000Z"},
                                               {"created_at", "2026-12-25T10:00:00.000Z"},
                                               {"version", 1}});
}

QList<SmsConversation> threads(std::initializer_list<const char*> ids) {
  QList<SmsConversation> out;
  for (const char* id : ids) out.append(thread(id));
  return out;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
QStringList idsOf(const QList<SmsConversation>& list) {
  QStringList out;
  for (const SmsConversation& c : list) out.append(c.id);
  return out;
}

// The list over the stand-in server with a clock of its own and a stream the test drives.
struct SmsListRig {
  // The list's reads still under way end while the list is whole.
  ~SmsListRig() { platform::endRequestsInFlight(); }
  SmsListRig(test::DevServerProcess& s, std::shared_ptr<SmsRepository> r) : server(s), repo(std::move(r)) {}
  // Borrowed from the fixture and not owned, so the rig must not outlive the test body.
  test::DevServerProcess& server;
  std::shared_ptr<SmsRepository> repo;
  // Timers run on this clock and fire when a test advances it, while requests to the server take
  // real time. That is why the tests advance first and then wait with waitUntil.
  platform::FakeClock clock;
  // Stands in for the live stream. The override below watches it, so a setState here reaches the
  // list as a change in the stream would.
  platform::StateProvider<types::SmsActivity> activity{QStringLiteral("testSmsActivity"),
                                                       [](platform::Ref&) { return types::SmsActivity{}; }};
  // Read through a lambda each time the list asks, so assigning a new value takes effect without
  // rebuilding a provider.
  platform::AppLifecycle life = platform::AppLifecycle::resumed;
  // The overrides point to `clock`, `activity` and `life`, so the container is declared after them
  // and is destroyed before them.
  platform::ProviderContainer c{
      {smsActiveProvider.overrideWithValue(true), smsRepositoryProvider.overrideWithValue(repo),
       smsTimersProvider.overrideWithValue(&clock), smsLifecycleProvider.overrideWithValue([this] { return life; }),
       smsActivityProvider.overrideWith([this](platform::Ref& ref) { return ref.watch(activity); })}};
  // Gives the list a listener for as long as the rig lives. Declared last, it is released before
  // the container it belongs to.
  platform::Subscription keep = c.listen(smsConversationsProvider, [](const SmsListState&) {});

  SmsListState state() { return c.read(smsConversationsProvider); }
  SmsConversationsNotifier& list() { return c.readNotifier(smsConversationsProvider); }
  // The exact path leaves out the requests for one thread, its messages or its read mark, which
  // have longer paths.
  int listReads() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == u"/api/v1/sms/conversations") ++n;
    return n;
  }
  // A request is in the log before its answer has been merged, so the count alone would be true
  // too early. The count must also match exactly: one read too many keeps this false and the wait
  // fails.
  bool settled(int reads) { return listReads() == reads && !list().refreshing(); }
  // Sets both halves of the stream's state. Passing a higher event number stands for a new SMS
  // event; repeating the number changes only the connection.
  void setStream(bool live, int events) { c.readNotifier(activity).setState(types::SmsActivity{live, events}); }
};

}  // namespace

TEST(SmsMerge, ARefreshKeepsOlderPagesUnlessItHoldsTheWholeList) {
  struct Case {
    const char* name;
    QList<SmsConversation> old;
    std::optional<QString> oldCursor;
    QList<SmsConversation> fetched;
    std::optional<QString> fetchedCursor;
    QStringList items;
    std::optional<QString> cursor;
  };
  // In the first case the three fetched threads take the place of the first three old ones, t0 to
  // t2, and t7 is dropped from the rest because it is already on top: 3 + 7 - 1 = 9 threads. The
  // old cursor stays, since it marks the end of the older pages. In the second case no older
  // threads are left, so keeping the empty old cursor would hide the pages that follow.
  const Case cases[] = {
      {"thread 7 moved up",
       threads({"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}),
       "old",
       threads({"t7", "n1", "n2"}),
       "new",
       {"t7", "n1", "n2", "t3", "t4", "t5", "t6", "t8", "t9"},
       "old"},
      {"a full page over a short list takes its cursor",
       threads({"a", "b"}),
       std::nullopt,
       threads({"x", "y", "z"}),
       "next",
       {"x", "y", "z"},
       "next"},
      // The whole list in one page: what it lacks was closed.
      {"a short last page replaces",
       threads({"a", "b", "c", "d"}),
       "old",
       threads({"a", "c"}),
       std::nullopt,
       {"a", "c"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    const SmsMerge m = mergeSmsRefresh(c.old, c.oldCursor, c.fetched, c.fetchedCursor);
    EXPECT_EQ(idsOf(m.items), c.items) << c.name;
    EXPECT_EQ(m.nextCursor, c.cursor) << c.name;
  }
}

TEST_F(SmsServerTest, TheListPollsByTheStreamAndMergesRefreshes) {
  SmsListRig rig{server, repo};
  (void)rig.state();
  // The first load waits for a timer on the fake clock. Advancing by zero lets a timer that is
  // already due fire.
  rig.clock.advance(platform::Millis(0));
  ASSERT_TRUE(waitUntil([&] { return rig.state().loaded; }));
  EXPECT_EQ(idsOf(rig.state().items), QStringList({"s-1", "s-2"}));
  EXPECT_EQ(smsUnreadTotal(rig.state()), 1);
  // Connected: one refresh to catch up, then only every twelfth tick.
  rig.setStream(true, 1);
  // The first load plus the catch-up refresh make two reads.
  ASSERT_TRUE(waitUntil([&] { return rig.settled(2); }));
  for (int tick = 1; tick <= 11; ++tick) {
    rig.clock.advance(platform::Millis(5000));
    // A request that should not happen cannot be waited for, so events are processed for a short
    // real time to let a wrong one show up in the log.
    test::drainEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(rig.listReads(), 2) << "tick " << tick;
  }
  // The twelfth tick of 5 seconds: while the stream is connected, the list is read once in 60
  // seconds.
  rig.clock.advance(platform::Millis(5000));
  ASSERT_TRUE(waitUntil([&] { return rig.settled(3); }));
  // An SMS event refreshes at once; a thread closed elsewhere leaves the list.
  server.control("POST", "sms/close", QJsonObject{{"conversation_id", "s-2"}});
  rig.setStream(true, 2);
  // The refresh comes back without a cursor, so it is the whole list, and s-2 is removed because
  // it is absent from it.
  ASSERT_TRUE(waitUntil([&] { return rig.settled(4) && rig.state().items.size() == 1; }));
  // The refresh counter refreshes too; in the background nothing does.
  rig.setStream(false, 2);
  // The stream was just disconnected with its event number unchanged. The expected total of 5
  // leaves room for one read, the one this counter asks for.
  rig.c.readNotifier(smsRefreshCounterProvider).setState(1);
  ASSERT_TRUE(waitUntil([&] { return rig.settled(5); }));
  rig.life = platform::AppLifecycle::hidden;
  // With the stream down and the app hidden, both triggers are tried, a tick and the counter, and
  // neither may cause a read.
  rig.clock.advance(platform::Millis(5000));
  rig.c.readNotifier(smsRefreshCounterProvider).setState(2);
  test::drainEvents(std::chrono::milliseconds(100));
  EXPECT_EQ(rig.listReads(), 5);
  rig.life = platform::AppLifecycle::resumed;
  // Back in the foreground with the stream still down, a single tick is enough for a read; the
  // twelve-tick pace holds only while connected.
  rig.clock.advance(platform::Millis(5000));
  ASSERT_TRUE(waitUntil([&] { return rig.settled(6); }));

  // Mark-read's answer replaces the thread in place; an unknown thread is not added.
  SmsConversation read = runTask(repo->markRead("s-1"));
  // The total falls from 1 to 0 without another list request, because the answer itself carries
  // the new unread count.
  rig.list().replaceConversation(read);
  EXPECT_EQ(smsUnreadTotal(rig.state()), 0);
  rig.list().replaceConversation(thread("s-other"));
  EXPECT_EQ(idsOf(rig.state().items), QStringList({"s-1"}));
}

TEST_F(SmsServerTest, PagesAppendAndAStaleReloadIsDropped) {
  server.control("POST", "sms/conversations", QJsonObject{{"count", 60}});
  SmsListRig rig{server, repo};
  (void)rig.state();
  rig.clock.advance(platform::Millis(0));
  ASSERT_TRUE(waitUntil([&] { return rig.state().loaded; }));
  EXPECT_EQ(rig.state().items.size(), 50);
  // hasMore is expected while the list has a cursor, and a thread's title is the other party's
  // number.
  chat::hub::HubSourceList hub = hubSmsSource(rig.state(), true);
  EXPECT_TRUE(hub.hasMore);
  EXPECT_EQ(hub.conversations.first().title, "+14155550123");
  // The second page brings the remaining 12 of the 62 threads and no cursor, which marks the end
  // of the list.
  rig.list().loadMore();
  ASSERT_TRUE(waitUntil([&] { return rig.state().items.size() == 62 && !rig.state().loading; }));
  EXPECT_FALSE(rig.state().nextCursor);
  // A reload whose first answer is slow: the later reload's answer stands.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/sms/conversations"}, {"mode", "delay"}, {"delay_ms", 600}, {"count", 1}});
  // The delay applies to one request, so the first reload's answer arrives after the second's.
  rig.list().reload();
  rig.list().reload();
  ASSERT_TRUE(waitUntil([&] { return rig.state().loaded; }));
  // 900 ms outlasts the delay of 600 ms, so the late answer has come in by the time the checks
  // run. A reload starts over with the first page: 50 threads and a cursor again, not the 62 from
  // before.
  test::drainEvents(std::chrono::milliseconds(900));
  EXPECT_EQ(rig.state().items.size(), 50);
  EXPECT_TRUE(rig.state().nextCursor);
  // A failed first page is the list's error; the hub shows it as failed.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/sms/conversations"}, {"mode", "fail"}, {"status", 403}});
  rig.list().reload();
  ASSERT_TRUE(waitUntil([&] { return rig.state().error.has_value(); }));
  EXPECT_TRUE(rig.state().error->forbidden);
  // The earlier successful load does not count any more once a reload has failed.
  EXPECT_FALSE(rig.state().loaded);
}

TEST_F(SmsServerTest, LinesAreTheEnabledOnesAndAForbiddenListIsNone) {
  platform::ProviderContainer c{
      {smsActiveProvider.overrideWithValue(true), smsRepositoryProvider.overrideWithValue(repo)}};
  platform::Subscription keep = c.listen(hasSmsNumbersProvider, [](const bool&) {});
  // An unfinished request reads as "no lines", so whatever depends on this stays off until the
  // answer is in.
  EXPECT_FALSE(c.read(hasSmsNumbersProvider));  // while loading
  ASSERT_TRUE(waitUntil([&] { return c.read(hasSmsNumbersProvider); }));
  const auto lines = c.read(smsLinesProvider);
  // Two levels have to be filled: the request has finished with a value, and that value holds a
  // list. An empty inner value means that the lines could not be listed.
  ASSERT_TRUE(lines.hasValue() && lines.value());
  // Two of the server's three lines; the disabled one is left out.
  EXPECT_EQ(lines.value()->size(), 2);
  // The fault is set before the provider is invalidated, so that the new read is the one that
  // meets it.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/sms/numbers"}, {"mode", "fail"}, {"status", 403}});
  c.invalidate(smsLinesProvider);
  ASSERT_TRUE(waitUntil([&] { return !c.read(smsLinesProvider).isLoading(); }));
  // The refusal ends as a finished value with nothing in it, so readers need no error handling for
  // a user who may not list the lines.
  EXPECT_FALSE(c.read(smsLinesProvider).value().has_value());
  EXPECT_FALSE(c.read(hasSmsNumbersProvider));
  // Not signed in with a user session: none, and no request.
  server.clearRequests();
  // A second container holds its own provider state, so nothing loaded through the first one can
  // answer here.
  platform::ProviderContainer off{
      {smsActiveProvider.overrideWithValue(false), smsRepositoryProvider.overrideWithValue(repo)}};
  platform::Subscription keepOff = off.listen(smsLinesProvider, [](const auto&) {});
  ASSERT_TRUE(waitUntil([&] { return !off.read(smsLinesProvider).isLoading(); }));
  EXPECT_FALSE(off.read(smsLinesProvider).value().has_value());
  EXPECT_EQ(requestsTo("/api/v1/sms/numbers").size(), 0);
}

TEST_F(SmsServerTest, TheSheetsSenderIsTheFirstLineOrTheThreadsOwnWhenTheLinesCannotBeListed) {
  platform::ProviderContainer c{{smsRepositoryProvider.overrideWithValue(repo)}};
  // Taken from the server's list, so the expected sender follows whatever line comes first among
  // the enabled ones.
  QString firstEnabled;
  for (const SmsNumber& n : runTask(repo->listNumbers()))
    if (n.enabled && firstEnabled.isEmpty()) firstEnabled = n.number;
  ASSERT_FALSE(firstEnabled.isEmpty());
  struct Case {
    const char* what;
    bool linesRefused;
    QString thread;
    QString from;
    // Tells the two ways of finding the sender apart even if both lead to the same number: the
    // thread's messages are read when the lines are refused and not otherwise.
    int messageReads;
  } const cases[] = {
      {"the lines listed", false, "s-1", firstEnabled, 0},
      {"the lines refused, the thread's own line", true, "s-1", "+14155550100", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    server.clearRequests();
    if (k.linesRefused)
      server.addFault(
          QJsonObject{{"method", "GET"}, {"path", "/api/v1/sms/numbers"}, {"mode", "fail"}, {"status", 403}});
    // A new sheet for each case, but the container is shared. The second case passes only if the
    // sheet asks for the lines again and does not reuse those of the first.
    NewSmsSheetState sheet;
    sheet.setContainer(&c);
    sheet.start(k.thread, "+14155550123", {});
    ASSERT_TRUE(waitUntil([&] { return sheet.from() == k.from; })) << sheet.from().toStdString();
    const QJsonArray reads = requestsTo("/api/v1/sms/conversations/s-1/messages");
    EXPECT_EQ(reads.size(), k.messageReads);
    if (!reads.isEmpty()) {
      // The messages come newest first, so one is enough to find the thread's line.
      EXPECT_TRUE(reads.first()["query"].toString().contains(u"limit=1"));
    }
    sheet.end();
  }
}

TEST_F(SmsServerTest, AFileIsUploadedOncePerMessageAndARetrySendsItAgain) {
  SmsListRig rig{server, repo};
  SmsConversationScreenState screen;
  screen.setContainer(&rig.c);
  // Puts the screen's ticks on the rig's fake clock, so no poll runs by real time in the middle of
  // the test.
  screen.ticks().setTimers(&rig.clock);
  screen.start("s-2");
  ASSERT_TRUE(waitUntil([&] { return screen.loaded() && screen.canCompose(); }));
  // Counts on the server, so an upload is seen even when the send after it fails.
  auto uploads = [&] { return server.state().value("sms.uploads").toInt(); };
  // The send fails after the upload: pressed again, the same URL and the same key.
  server.addFault(QJsonObject{{"method", "POST"}, {"path", "/api/v1/sms/messages"}, {"mode", "fail"}, {"status", 500}});
  screen.composer()->attach("photo.jpg", QByteArray(2048, 'p'));
  screen.composer()->send("");
  // Both conditions are needed: `sending` is also false before the send has begun, and the error
  // key shows that it has ended.
  ASSERT_TRUE(waitUntil([&] { return !screen.sending() && !screen.sendErrorKey().isEmpty(); }));
  EXPECT_EQ(screen.sendErrorKey(), "app.sms.err.generic");
  EXPECT_EQ(uploads(), 1);
  // Unlike the 500 above, this lets the server take the message and then mark it as failed, so it
  // appears in the timeline with an id that can be retried.
  server.setState(QJsonObject{{"sms.fail_sends", true}});
  // Nothing is attached again: the composer has to have kept the file and its URL after the
  // failure.
  screen.composer()->send("");
  ASSERT_TRUE(waitUntil([&] { return screen.timeline()->messageList().first().outbound(); }));
  EXPECT_EQ(uploads(), 1);
  const QJsonArray posts = requestsTo("/api/v1/sms/messages");
  ASSERT_EQ(posts.size(), 2);
  // An equal key and an equal body together show that the second press repeated the first send,
  // with the same media URL.
  EXPECT_EQ(header(posts.at(0), "Idempotency-Key"), header(posts.at(1), "Idempotency-Key"));
  EXPECT_EQ(posts.at(0).toObject().value("body_text"), posts.at(1).toObject().value("body_text"));
  // The provider failed it: a retry fetches and uploads its media anew, never the text alone.
  const SmsMessage failed = screen.timeline()->messageList().first();
  ASSERT_EQ(failed.status, "failed");
  ASSERT_EQ(failed.mediaCount, 1);
  server.setState(QJsonObject{{"sms.fail_sends", false}});
  screen.timeline()->retry(failed.id);
  screen.timeline()->retry(failed.id);  // twice at once: sent once
  // Waits for the newest message, as the list begins with it, to be the retry that went through.
  ASSERT_TRUE(waitUntil([&] { return screen.timeline()->messageList().first().status == u"sent"; }));
  EXPECT_EQ(screen.timeline()->messageList().first().mediaCount, 1);
  // One upload for the original message and one for the retry. The three sends below are the one
  // answered 500, the one marked failed and a single retry.
  EXPECT_EQ(uploads(), 2);
  EXPECT_EQ(requestsTo("/api/v1/sms/messages").size(), 3);
  screen.end();
}

TEST_F(SmsServerTest, AnInlineReplyGoesFromTheThreadsLineOnceAndMarksItRead) {
  server.control("POST", "sms/conversations", QJsonObject{{"count", 1}});  // s-gen-0001: no messages
  platform::ProviderContainer c{{smsRepositoryProvider.overrideWithValue(repo)}};
  // The reply id is passed separately from the text, so a test can repeat a reply exactly or send
  // the same text as a new one.
  auto reply = [&](const QString& id, const QString& text, const QString& replyId) {
    return runTask(sendSmsInlineReply(c, id, text, replyId));
  };
  const int counter = c.read(smsRefreshCounterProvider);
  ASSERT_TRUE(reply("s-1", "On my way", "r-1"));
  // Raising this counter makes the thread list refresh, so the reply shows up there without
  // waiting for a tick.
  EXPECT_EQ(c.read(smsRefreshCounterProvider), counter + 1);
  QJsonArray posts = requestsTo("/api/v1/sms/messages");
  ASSERT_EQ(posts.size(), 1);
  // The key is made from the reply's id, "notif-" followed by "r-1", and needs no stored state to
  // come out the same the next time.
  EXPECT_EQ(header(posts.at(0), "Idempotency-Key"), "notif-r-1");
  const QJsonObject body = QJsonDocument::fromJson(posts.at(0).toObject()["body_text"].toString().toUtf8()).object();
  EXPECT_EQ(body["to"].toString(), "+14155550123");
  EXPECT_EQ(body["body"].toString(), "On my way");
  EXPECT_EQ(body["from"].toString(), runTask(repo->listMessages("s-1", std::nullopt, 1)).items.first().from);
  EXPECT_EQ(requestsTo("/api/v1/sms/conversations/s-1/read").size(), 1);
  // The host repeating the same reply: the same key, one message.
  const int before = sends();
  // Reports success although nothing new was sent, since the message did go out the first time.
  ASSERT_TRUE(reply("s-1", "On my way", "r-1"));
  EXPECT_EQ(sends(), before);
  // Refused before any request: blank, over the limit, no thread id; a thread without messages
  // has no line to send from; the server's refusal is false too.
  server.clearRequests();
  EXPECT_FALSE(reply("s-1", "   ", "r-2"));
  EXPECT_FALSE(reply("s-1", QString(1601, u'a'), "r-3"));
  EXPECT_FALSE(reply("", "Hi", "r-4"));
  EXPECT_EQ(requestsTo("/api/v1/sms/messages").size(), 0);
  // These two do reach the server to look for the thread's line, but none is found, so no send
  // follows.
  EXPECT_FALSE(reply("s-gen-0001", "Hi", "r-5"));
  EXPECT_FALSE(reply("s-missing", "Hi", "r-6"));
  EXPECT_EQ(requestsTo("/api/v1/sms/messages").size(), 0);
  server.addFault(QJsonObject{{"method", "POST"}, {"path", "/api/v1/sms/messages"}, {"mode", "fail"}, {"status", 403}});
  EXPECT_FALSE(reply("s-1", "Hi", "r-7"));
  // Exactly 1600 characters are accepted while 1601 were refused above, so the limit is inclusive.
  // It also shows that the 403 fault was used up by the reply before it.
  EXPECT_TRUE(reply("s-1", QString(1600, u'a'), "r-8"));
}

// Mark-read while the server is away waits in the outbox as "sms.read" and reaches the server
// when it is back, through the account's real client chain.
TEST(SmsOffline, AMarkReadWhileAwayIsQueuedAndReplayed) {
  using namespace std::chrono_literals;
  test::DevServerProcess server;
  QTemporaryDir dir;
  platform::FakeClock clock{QDateTime::currentDateTime()};
  // Keys are kept in memory, so the test does not touch the key store of the machine it runs on.
  core::SecureStore store{std::make_shared<core::MemoryKeyStore>()};
  core::AccountServices services{store};
  // The controller finds out whether the server is there by probing it, and it times its probes on
  // the fake clock.
  core::NetStateController net{[&] { return core::probeServer(server.baseUrl()); }, clock};
  services.setServerBaseUrl(server.baseUrl());
  // The account is made active before the login's tokens are saved below, so that they are stored
  // while it is the current one.
  services.setActiveAccountId(QStringLiteral("a1"));
  auto login = runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  runTask(auth::SessionStore::save(services.accountStore(), login.tokens));
  auto offline = std::make_shared<core::OfflineServices>(services, net, dir.path(), clock);
  services.setOfflineLayer(offline);
  services.bumpAccountEpoch();
  // Waits for the outbox to finish loading from its folder before anything is queued or counted.
  runTask(offline->outbox()->loaded());
  // The client is taken after the offline layer has been set, so that its requests can be queued
  // while the server is away.
  SmsRepository sms(std::make_shared<core::ApiClient>(services.apiClient()));
  // The starting point: without an unread message here, the zero at the end would prove nothing.
  ASSERT_EQ(runTask(sms.getConversation("s-1")).unreadCount, 1);

  server.setAvailable(false);
  try {
    runTask(sms.listMessages("s-1"));  // a failed request sets the controller probing
  } catch (...) {
  }
  // The fake clock moves 2 seconds with each check, because the probes are timed by it and would
  // not come due by waiting alone.
  ASSERT_TRUE(waitUntil([&] {
    clock.advance(2s);
    return net.state() != types::NetState::online;
  }));
  try {
    runTask(sms.markRead("s-1"));
  } catch (...) {
    // Queued: no thread comes back while away.
  }
  // The failed list request before it left nothing behind: the write is queued, the read is not.
  ASSERT_EQ(offline->outbox()->entries().size(), 1);
  EXPECT_EQ(offline->outbox()->entries().first().kind, "sms.read");
  // Cleared before the server is back: a probe under way may bring the replay at once.
  server.clearRequests();
  server.setAvailable(true);
  ASSERT_TRUE(waitUntil([&] {
    // Larger steps than before, so that the next probe comes due after few checks even if the
    // pauses between probes have grown.
    clock.advance(30s);
    return net.state() == types::NetState::online;
  }));
  // An entry leaves the outbox once it has been dealt with, so an empty outbox marks the end of
  // the replay. Counting requests earlier could miss it.
  ASSERT_TRUE(waitUntil([&] { return offline->outbox()->entries().isEmpty(); }));
  int reads = 0;
  for (const QJsonValue& v : server.requests())
    if (v.toObject()["method"].toString() == "POST" &&
        v.toObject()["path"].toString() == "/api/v1/sms/conversations/s-1/read")
      ++reads;
  // Exactly one: the queued write must not be sent twice. The unread count below shows that it
  // also took effect on the server.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(runTask(sms.getConversation("s-1")).unreadCount, 0);
  // The outbox's last save ends while its clock and folder are here.
  test::settleWorkers();
}
