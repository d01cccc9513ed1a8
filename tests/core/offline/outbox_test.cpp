// The outbox over a real sealed store and a client whose last interceptor plays the server:
// the stored form, queueing with its optimistic replies, dedupe and reaction collapse, a damaged
// stored list, replay outcomes and retries, and the time of writing sent with chat messages.
#include "app/core/offline/outbox.h"
#include "app/chat/service/offline/chat_offline.h"
#include "app/contacts/contacts_offline.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/interceptor.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

using namespace tarn::core;
using namespace tarn::chat;
using tarn::platform::HttpException;
using tarn::platform::RequestOptions;
using tarn::platform::Response;
using tarn::test::runTask;
using tarn::types::NetState;
using tarn::types::OutboxItemState;

namespace {

// Chat's queued writes and kept lists, registered as the app does when chat starts.
[[maybe_unused]] const bool kChatOffline = (tarn::chat::registerChatOffline(), true);
// The own status and presence changes, registered as the app does when contacts start.
[[maybe_unused]] const bool kContactsOffline = (tarn::contacts::registerContactsOffline(), true);

// The address is never dialled, because the scripted server resolves or rejects each request
// before it could leave the process. The closing slash matters: request paths are relative, and
// the stored url is this text with the path joined on.
const QString kBase = QStringLiteral("http://127.0.0.1:9/api/v1/");

// Plays the server: answers each request with the next scripted status (200 when none is left)
// and notes what was sent.
struct ScriptedServer : tarn::platform::Interceptor {
  // Answers are taken from the front, one for each request that gets through, so a test lists them
  // in the order in which it expects the sends. Once the list is empty a request gets 200 with an
  // empty object, which lets a test script only the answers it cares about.
  std::deque<std::pair<int, QByteArray>> answers;  // status, body text
  // While this is set, requests are refused without taking an answer from the script, yet they are
  // still noted in the list of seen requests.
  bool unreachable = false;
  QList<RequestOptions> seen;
  QCoro::Task<tarn::platform::RequestAction> onRequest(RequestOptions o) override {
    // Noted before the reachability check, so a refused request counts as an attempt; the test
    // without a connection relies on this to show that exactly one request was tried.
    seen.append(o);
    if (unreachable)
      co_return tarn::platform::RequestAction::reject(
          HttpException(tarn::platform::HttpFailureKind::connectionError, o, std::nullopt, QStringLiteral("refused")));
    // Both branches yield a pair by value, so status and body are copies and stay valid after the
    // front element is popped on the next line.
    auto [status, body] = answers.empty() ? std::pair<int, QByteArray>{200, "{}"} : answers.front();
    if (!answers.empty()) answers.pop_front();
    Response r;
    r.requestOptions = o;
    r.statusCode = status;
    r.data = QJsonDocument::fromJson(body).object();
    // Anything from 300 up is rejected as a bad response rather than resolved. The response
    // travels inside the exception, which is how the outbox can still see the status and the error
    // text, such as the detail that names written_at.
    if (status >= 300)
      co_return tarn::platform::RequestAction::reject(
          HttpException(tarn::platform::HttpFailureKind::badResponse, o, r, QStringLiteral("status")));
    co_return tarn::platform::RequestAction::resolve(r);
  }
  // The index must be below the number of seen requests, since at() asserts on a bad one. Tests
  // therefore assert the size of the list before they look into bodies.
  QJsonObject bodyOf(qsizetype i) const { return seen.at(i).body.jsonValue().toObject(); }
};

RequestOptions request(const QString& method, const QString& path, const QJsonValue& body = {},
                       tarn::platform::QueryParameters query = {}) {
  RequestOptions o;
  o.method = method;
  o.baseUrl = kBase;
  o.path = path;
  o.query = std::move(query);
  if (!body.isUndefined()) o.body = tarn::platform::RequestBody::json(body);
  return o;
}

// The client id is what tells queued sends apart in these tests: an entry queued with "c1" gets
// the placeholder "pending:c1", and retry and the failure checks find it by that name.
QJsonObject chatSend(const char* clientId, const char* text = "hi") {
  return QJsonObject{{"body", text}, {"client_id", clientId}};
}

class OutboxTest : public ::testing::Test {
 protected:
  // The scripted server is the only interceptor the fixture adds, and it never passes a request
  // on, so the client under test does everything except reach a network.
  void SetUp() override { client->addInterceptor(server); }
  // TearDown runs before the fixture's members are destroyed, so worker tasks are settled while
  // the temporary folder, the key ring and the clock they may use still exist.
  void TearDown() override { tarn::test::settleWorkers(); }

  // Builds an outbox and returns it with its stored list already loaded. Called a second time over
  // the default store it stands for the next run of the app, because the new outbox knows only
  // what the earlier one saved. The callbacks capture the fixture and the clock is passed as a
  // bare pointer, so an outbox must not outlive the test.
  std::shared_ptr<Outbox> makeOutbox(std::shared_ptr<BlobStore> store = {}) {
    Outbox::Deps d;
    d.store = store ? store : blobs;
    d.clock = &clock;
    d.reactions = reactions;
    // Read through the fixture's field at the time of the call, so a test that wants an online
    // start sets the field before it makes the outbox.
    d.netState = [this] { return net; };
    d.client = [this] { return client; };
    d.noteNetworkFailure = [this] { ++networkFailures; };
    auto o = std::make_shared<Outbox>(std::move(d));
    o->start();
    // Without this wait a test could look at the entries before the stored list has been read and
    // take an outbox that is still loading for an empty one.
    runTask(o->loaded());
    return o;
  }
  // Gives no value when the request can't be queued; otherwise the result carries the made-up
  // reply in its body.
  std::optional<EnqueueResult> enqueue(Outbox& o, RequestOptions r) { return runTask(o.enqueue(std::move(r))); }
  // Reads the list back through the sealed store instead of asking the outbox, so it shows what
  // the next run would find. A missing blob and an empty list both come out as an empty array; a
  // test that must tell them apart reads the blob itself. Wait for saved() first, or the write may
  // not have happened yet.
  QJsonArray storedList() {
    const auto e = runTask(blobs->get(QString::fromLatin1(kOutboxKey)));
    return e ? QJsonDocument::fromJson(e->bytes).array() : QJsonArray();
  }
  QStringList kinds(const Outbox& o) {
    QStringList k;
    for (const auto& e : o.entries()) k.append(e.kind);
    return k;
  }

  // Declaration order counts from here on: members are built top to bottom and destroyed in
  // reverse. The blob store takes the folder, the key ring and the clock, the key ring takes the
  // secure store, and that takes the key store and the clock, so each must stand above its users.
  QTemporaryDir dir;
  tarn::platform::FakeClock clock{QDateTime::currentDateTime()};
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore secure{keys, clock};
  BlobKeyring keyring{secure};
  std::shared_ptr<FileBlobStore> blobs =
      std::make_shared<FileBlobStore>(QStringLiteral("a1"), dir.path(), keyring, clock);
  std::shared_ptr<ReactionCache> reactions = std::make_shared<ReactionCache>();
  std::shared_ptr<ScriptedServer> server = std::make_shared<ScriptedServer>();
  std::shared_ptr<tarn::platform::HttpClient> client = std::make_shared<tarn::platform::HttpClient>();
  // Offline by default, so that loading a stored list doesn't start sending by itself. The tests
  // call replayAll() when they want a replay, and it does send in this state.
  NetState net = NetState::offline;
  int networkFailures = 0;
};

}  // namespace

TEST(OutboxEntryForm, StoredKeysInOrderAndLenientReading) {
  OutboxEntry e;
  e.id = "1-1";
  e.kind = "chat.send";
  e.method = "POST";
  e.url = kBase + "chat/rooms/r1/messages";
  // 1,700,000,000,000 ms after the epoch is 2023-11-14 22:13:20 UTC, the time that must appear in
  // the stored text with its three digits of milliseconds.
  e.at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
  const QByteArray text = e.toJsonText();
  // Compared as text, not as parsed JSON, because the order of the keys is part of the form.
  // QJsonObject sorts its keys by name, so building the text by way of one would put "at" first
  // and fail here.
  EXPECT_EQ(
      text,
      QByteArray(
          R"({"id":"1-1","kind":"chat.send","method":"POST","url":"http://127.0.0.1:9/api/v1/chat/rooms/r1/messages",)"
          R"("query":{},"body":null,"headers":{},"dedupe":null,"placeholder":null,"room":null,)"
          R"("at":"2023-11-14T22:13:20.000Z","attempts":0,"state":"pending","status":null})"));
  EXPECT_EQ(OutboxEntry::fromJson(QJsonDocument::fromJson(text).object()), e);

  // Reading is lenient where a sensible fallback exists: an unknown state becomes pending and an
  // unreadable time stays invalid, and the entry is kept, so the user's queued write isn't lost
  // over one bad field.
  QJsonObject odd = QJsonDocument::fromJson(text).object();
  odd["state"] = "weird";
  odd["at"] = "not a time";
  odd["body"] = QJsonObject{{"body", "x"}};
  const auto read = OutboxEntry::fromJson(odd);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->state, OutboxItemState::pending);
  EXPECT_FALSE(read->at.isValid());
  EXPECT_FALSE(addWrittenAt(read->body, read->at));  // sent without a made-up 1970 time

  // A field of the wrong type, or an object without the required fields, refuses the whole entry.
  // The odd state and time set above are still in place but were accepted a moment ago, so it is
  // the numeric room that makes the difference.
  odd["room"] = 5;
  EXPECT_FALSE(OutboxEntry::fromJson(odd));
  EXPECT_FALSE(OutboxEntry::fromJson(QJsonObject{{"id", "x"}}));
}

// A result means a new body with the time added; no result means the body is to be sent as it
// stands. The table covers both, along with the kinds of message that must go out untouched.
TEST(OutboxEntryForm, WrittenAtIsAddedOnlyToPlainMessages) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
  struct Case {
    const char* what;
    QJsonObject body;
    bool added;
  };
  // The mere presence of card, location or gif is enough to rule the time out: an empty card
  // object counts just as much as a filled one. A null written_at is treated as absent and gets
  // replaced by the real time.
  const Case cases[] = {
      {"plain", {{"body", "x"}}, true},
      {"already timed", {{"body", "x"}, {"written_at", "2020-01-01T00:00:00Z"}}, false},
      {"null time counts as none", {{"body", "x"}, {"written_at", QJsonValue()}}, true},
      {"encrypted", {{"body", "x"}, {"encrypted", true}}, false},
      {"card", {{"body", "x"}, {"card", QJsonObject()}}, false},
      {"location", {{"body", "x"}, {"location", QJsonObject()}}, false},
      {"gif", {{"body", "x"}, {"gif", "g"}}, false},
  };
  for (const Case& c : cases) {
    const auto out = addWrittenAt(QJsonValue(c.body), at);
    EXPECT_EQ(out.has_value(), c.added) << c.what;
    if (out) {
      EXPECT_EQ(out->value("written_at").toString(), "2023-11-14T22:13:20.000Z") << c.what;
    }
  }
}

TEST_F(OutboxTest, QueuedEntriesCountUpAndAnswerLikeTheServer) {
  auto o = makeOutbox();
  // Set before the first enqueue, because the made-up message takes its sender from here.
  reactions->currentUserId = "u1";
  const auto first = enqueue(*o, request("POST", "chat/rooms/r1/messages", chatSend("c1")));
  ASSERT_TRUE(first && first->body);
  const QJsonObject msg = first->body->toObject();
  EXPECT_EQ(msg["id"].toString(), "pending:c1");
  EXPECT_EQ(msg["room_id"].toString(), "r1");
  // Made-up messages are numbered upward from a base of their own, so the first one queued gets
  // base + 1. The read marker check in the next test depends on such numbers being recognisable.
  EXPECT_EQ(msg["seq"].toInteger(), kOptimisticSeqBase + 1);
  EXPECT_EQ(msg["sender_user_id"].toString(), "u1");
  enqueue(*o, request("POST", "chat/rooms/r1/messages", chatSend("c2")));
  ASSERT_EQ(o->entries().size(), 2);
  // The entry id ends in a running count: the first entry ends in "-1" and this one in "-2", which
  // keeps ids distinct for entries queued at the same clock time, as the fake clock stands still
  // here.
  EXPECT_TRUE(o->entries()[1].id.endsWith("-2"));
  EXPECT_EQ(o->entries()[1].placeholder, "pending:c2");
  EXPECT_EQ(o->entries()[1].room, "r1");

  // Not queueable: a reply with an attachment, a blank text, an unknown route.
  EXPECT_FALSE(enqueue(*o, request("POST", "chat/rooms/r1/messages", QJsonObject{{"body", " "}, {"client_id", "c"}})));
  EXPECT_FALSE(enqueue(*o, request("POST", "chat/rooms/r1/messages",
                                   QJsonObject{{"body", "x"}, {"client_id", "c"}, {"parent_id", "p"}})));
  EXPECT_FALSE(enqueue(*o, request("POST", "chat/rooms/r1/archive")));
  // The three refused requests left no trace: the list still holds just the two sends from above.
  EXPECT_EQ(o->entries().size(), 2);
  runTask(o->saved());
  EXPECT_EQ(storedList().size(), 2);
}

TEST_F(OutboxTest, DedupeAndReactionPairsCollapse) {
  auto o = makeOutbox();
  enqueue(*o, request("PUT", "chat/rooms/r1/messages/m1/star"));
  // Star and unstar of one message share a dedupe slot, so the later request replaces the earlier
  // one. The unstar stays queued instead of cancelling out, since the message may already carry a
  // star on the server.
  enqueue(*o, request("DELETE", "chat/rooms/r1/messages/m1/star"));
  EXPECT_EQ(kinds(*o), QStringList{"chat.unstar"});

  const auto added = enqueue(*o, request("POST", "chat/rooms/r1/messages/m2/reactions", QJsonObject{{"emoji", "👍"}}));
  // Nothing is cached for m2, so the reply is built from nothing: the one emoji, a count of 1, set
  // by the user.
  EXPECT_EQ(added->body->toObject()["items"].toArray(),
            (QJsonArray{QJsonObject{{"emoji", "👍"}, {"count", 1}, {"mine", true}}}));
  // The removal names its emoji in the query, while the addition names it in the body; the two
  // must still be matched. As the addition is still waiting, both vanish and only the unstar from
  // before remains.
  enqueue(*o, request("DELETE", "chat/rooms/r1/messages/m2/reactions", {}, {{"emoji", "👍"}}));
  EXPECT_EQ(kinds(*o), QStringList{"chat.unstar"});

  // The read marker of a pending message goes nowhere.
  const auto read = enqueue(*o, request("POST", "chat/rooms/r1/read", QJsonObject{{"seq", kOptimisticSeqBase + 3}}));
  // The caller still gets a well-formed answer, with 0 as the last read number, although nothing
  // was queued. A made-up number sent to the server would mean nothing there.
  EXPECT_EQ(read->body->toObject(), (QJsonObject{{"last_read_seq", 0}}));
  EXPECT_EQ(kinds(*o), QStringList{"chat.unstar"});
}

TEST_F(OutboxTest, ARemovalWhoseReactionWasSentStaysQueued) {
  auto o = makeOutbox();
  enqueue(*o, request("POST", "chat/rooms/r1/messages/m2/reactions", QJsonObject{{"emoji", "x"}}));
  // The script is empty, so the reaction is answered with 200 and leaves the queue. From now on
  // the server has it, and the removal below finds no waiting partner to cancel; dropping it would
  // leave the reaction standing.
  runTask(o->replayAll());
  EXPECT_TRUE(o->entries().isEmpty());
  enqueue(*o, request("DELETE", "chat/rooms/r1/messages/m2/reactions", {}, {{"emoji", "x"}}));
  EXPECT_EQ(kinds(*o), QStringList{"chat.unreact"});
}

TEST_F(OutboxTest, TheLastEntryLeavingDeletesTheStoredList) {
  auto o = makeOutbox();
  enqueue(*o, request("POST", "chat/rooms/r1/read", QJsonObject{{"seq", 4}}));
  runTask(o->saved());
  EXPECT_EQ(storedList().size(), 1);
  runTask(o->replayAll());
  runTask(o->saved());
  // Asks for the blob itself, because storedList() would return an empty array for a stored "[]"
  // as well and so couldn't show that the blob is gone.
  EXPECT_FALSE(runTask(blobs->get(QString::fromLatin1(kOutboxKey))));
}

TEST_F(OutboxTest, ADamagedStoredListIsPutAsideAndTheOutboxStartsEmpty) {
  // The blob is sealed properly and opens without trouble; only the JSON inside is cut off. This
  // exercises the parsing of the list, as opposed to a store that can't be read, which the next
  // test covers.
  runTask(blobs->put(QString::fromLatin1(kOutboxKey), BlobEntry{clock.now(), "[{\"id\":", false}));
  auto o = makeOutbox();
  EXPECT_TRUE(o->entries().isEmpty());
  enqueue(*o, request("POST", "chat/rooms/r1/read", QJsonObject{{"seq", 4}}));
  runTask(o->saved());
  EXPECT_EQ(storedList().size(), 1);
  // The name of the copy ends in the clock's milliseconds. The fake clock hasn't moved since the
  // outbox loaded, so the test can work out the same name.
  const QString aside = QString::fromLatin1(kOutboxKey) + ":aside:" + QString::number(clock.now().toMSecsSinceEpoch());
  const auto kept = runTask(blobs->get(aside));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->bytes, QByteArray("[{\"id\":"));
}

TEST_F(OutboxTest, AnUnreadableStoreIsNeverWrittenOver) {
  auto o = makeOutbox();
  enqueue(*o, request("POST", "chat/rooms/r1/messages", chatSend("old")));
  runTask(o->saved());

  // Next run: the key store does not answer; what is queued now lives in memory only.
  auto failing = std::make_shared<MemoryKeyStore>();
  // Both places a key may be read from must fail; with only one faulty, the other might still
  // answer and the store would open.
  failing->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  failing->setReadFault(VaultAttributes::fallback(), MemoryKeyStore::Fault::fail);
  SecureStore down{failing, clock};
  BlobKeyring ring(down);
  // Same account and same folder as the first outbox, only with keys that can't be had. The secure
  // store and key ring are locals declared before it, so they are destroyed after it.
  auto blind = makeOutbox(std::make_shared<FileBlobStore>(QStringLiteral("a1"), dir.path(), ring, clock));
  enqueue(*blind, request("POST", "chat/rooms/r1/messages", chatSend("new")));
  runTask(blind->saved());

  // Opened with the working keys again, the folder still holds the old list alone. Had the blind
  // outbox saved its own view, "old" would be lost and "new" would be here instead.
  auto later = makeOutbox();
  ASSERT_EQ(later->entries().size(), 1);
  EXPECT_EQ(later->entries()[0].placeholder, "pending:old");
}

TEST_F(OutboxTest, ReplaySendsInOrderAndAClientErrorFailsOnlyItsEntry) {
  auto o = makeOutbox();
  for (const char* id : {"c1", "c2", "c3"}) enqueue(*o, request("POST", "chat/rooms/r1/messages", chatSend(id)));
  // One answer for each send, in queue order: c1 is accepted, c2 refused, c3 accepted. Three seen
  // requests then prove two things at once: the 400 wasn't repeated within the replay, and it
  // didn't hold up c3.
  server->answers = {{201, "{}"}, {400, R"({"title":"bad"})"}, {201, "{}"}};
  runTask(o->replayAll());
  ASSERT_EQ(o->entries().size(), 1);
  const OutboxEntry& failed = o->entries()[0];
  EXPECT_EQ(failed.placeholder, "pending:c2");
  EXPECT_EQ(failed.state, OutboxItemState::failed);
  EXPECT_EQ(failed.attempts, 1);
  EXPECT_EQ(failed.status, 400);
  EXPECT_EQ(server->seen.size(), 3);
  EXPECT_TRUE(sentPlaceholders().contains("pending:c1"));
  EXPECT_TRUE(sentPlaceholders().contains("pending:c3"));
  // The mark is absent from the requests handed to enqueue(); the replay puts it on what it sends,
  // so code further along the client can tell a replayed request from a fresh one.
  for (const auto& r : server->seen) EXPECT_TRUE(r.extra.value("velk.outbox.replay").toBool());

  // A retry by placeholder sends it again.
  runTask(o->retry("pending:c2"));
  // The script is used up, so the retry is answered with 200 and the entry that had failed goes
  // away.
  EXPECT_TRUE(o->entries().isEmpty());
}

// A 503 may pass, so the entry stays pending and the replay stops there to keep the order. The
// third 503 marks the entry failed, and only then may the entries behind it go. Traced: replays
// one and two send r1 alone, with attempts 1 and 2; the third sends r1 (attempts 3, failed) and
// then r2, which gets the default 200.
TEST_F(OutboxTest, ServerErrorsAreTriedThreeTimesInAll) {
  auto o = makeOutbox();
  enqueue(*o, request("POST", "chat/rooms/r1/read", QJsonObject{{"seq", 4}}));
  enqueue(*o, request("POST", "chat/rooms/r2/read", QJsonObject{{"seq", 5}}));
  std::vector<std::tuple<OutboxItemState, int, int>> seen;
  for (int i = 0; i < 3; ++i) {
    // Refilled on each round with a single 503, so it always hits the first entry and any further
    // request in that round succeeds.
    server->answers = {{503, "{}"}};
    const qsizetype before = server->seen.size();
    runTask(o->replayAll());
    const OutboxEntry& e = o->entries()[0];
    seen.emplace_back(e.state, e.attempts, *e.status);
    // The third round is left out because it sends two requests: the last try of the first entry
    // and then the second entry.
    if (i < 2) {
      EXPECT_EQ(server->seen.size(), before + 1);  // each 503 ends that replay
    }
  }
  EXPECT_EQ(seen, (std::vector<std::tuple<OutboxItemState, int, int>>{{OutboxItemState::pending, 1, 503},
                                                                      {OutboxItemState::pending, 2, 503},
                                                                      {OutboxItemState::failed, 3, 503}}));
  // The third replay went on to the next entry.
  EXPECT_EQ(o->entries().size(), 1);
}

TEST_F(OutboxTest, ConflictCountsAsAppliedRouteByRoute) {
  struct Case {
    const char* what;
    RequestOptions req;
    int status;
    bool applied;
  };
  // A 409 on a send, a read marker or a star says that the server already has the change, so the
  // entry is done. For the own status and presence it is a real refusal, and a 412 counts as
  // applied in none of the cases listed.
  const Case cases[] = {
      {"send 409 (client id known)", request("POST", "chat/rooms/r1/messages", chatSend("c9")), 409, true},
      {"read 409", request("POST", "chat/rooms/r1/read", QJsonObject{{"seq", 4}}), 409, true},
      {"star 409", request("PUT", "chat/rooms/r1/messages/m1/star"), 409, true},
      {"star 412", request("PUT", "chat/rooms/r1/messages/m1/star"), 412, false},
      {"send 412", request("POST", "chat/rooms/r1/messages", chatSend("c8")), 412, false},
      {"status 409", request("PATCH", "me/status", QJsonObject{{"status_id", "s1"}}), 409, false},
      {"presence 409", request("PUT", "me/presence", QJsonObject{{"status", "away"}}), 409, false},
  };
  for (const Case& c : cases) {
    // Each case gets a store of its own. Over the fixture's shared store, an entry that failed in
    // one case could be loaded into the next and upset its count.
    auto o = makeOutbox(std::make_shared<NullBlobStore>());
    enqueue(*o, c.req);
    server->answers = {{c.status, "{}"}};
    runTask(o->replayAll());
    if (c.applied) {
      EXPECT_TRUE(o->entries().isEmpty()) << c.what;
    } else {
      // An assertion rather than an expectation, since the lines below index into the list and
      // would run past its end if it were empty.
      ASSERT_EQ(o->entries().size(), 1) << c.what;
      EXPECT_EQ(o->entries()[0].state, OutboxItemState::failed) << c.what;
      EXPECT_EQ(o->entries()[0].status, c.status) << c.what;
    }
  }
}

TEST_F(OutboxTest, TheTimeOfWritingIsDroppedOnlyWhenTheServerNamesIt) {
  auto o = makeOutbox();
  enqueue(*o, request("POST", "chat/rooms/r1/messages", chatSend("c1")));
  enqueue(*o, request("POST", "chat/rooms/r1/messages", chatSend("c2")));
  // The first two answers both go to c1: the 400 names written_at, so the message is sent again at
  // once without it and accepted. The last goes to c2, whose 400 speaks of something else, so that
  // entry fails with no second send. This makes three requests for two entries.
  server->answers = {{400, R"({"detail":"unknown field written_at"})"}, {201, "{}"}, {400, R"({"detail":"too long"})"}};
  runTask(o->replayAll());
  ASSERT_EQ(server->seen.size(), 3);
  EXPECT_TRUE(server->bodyOf(0).contains("written_at"));
  EXPECT_FALSE(server->bodyOf(1).contains("written_at"));
  EXPECT_EQ(server->bodyOf(1)["client_id"].toString(), "c1");
  // Dropping the time applies to the one message only; the next entry is again sent with it.
  EXPECT_TRUE(server->bodyOf(2).contains("written_at"));
  ASSERT_EQ(o->entries().size(), 1);
  EXPECT_EQ(o->entries()[0].placeholder, "pending:c2");
  EXPECT_EQ(o->entries()[0].state, OutboxItemState::failed);
}

TEST_F(OutboxTest, NoConnectionStopsTheReplayAndChangesNothing) {
  auto o = makeOutbox();
  enqueue(*o, request("POST", "chat/rooms/r1/read", QJsonObject{{"seq", 4}}));
  enqueue(*o, request("POST", "chat/rooms/r2/read", QJsonObject{{"seq", 5}}));
  // A copy of the list taken before the replay. The comparison after it covers whole entries, so
  // an attempt counted or a status noted for the failed connection would show.
  const auto before = o->entries();
  server->unreachable = true;
  runTask(o->replayAll());
  EXPECT_EQ(o->entries(), before);
  // The second entry isn't even tried: when one request can't connect, the rest would fare no
  // better. The failure is reported once through noteNetworkFailure.
  EXPECT_EQ(server->seen.size(), 1);
  EXPECT_EQ(networkFailures, 1);
}

TEST_F(OutboxTest, AStoredOutboxReplaysOnLoadWhenOnline) {
  auto o = makeOutbox();
  enqueue(*o, request("POST", "chat/rooms/r1/messages", chatSend("c1")));
  runTask(o->saved());
  o->dispose();
  // Must come before the next outbox is made, since it is the loading of the list that finds the
  // state online and starts the replay.
  net = NetState::online;
  auto next = makeOutbox();
  // Waiting for the load doesn't cover the replay that follows it, so the test polls until the
  // queue is empty before it counts requests.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return next->entries().isEmpty(); }));
  ASSERT_EQ(server->seen.size(), 1);
  EXPECT_EQ(server->bodyOf(0)["client_id"].toString(), "c1");
}

TEST_F(OutboxTest, UploadsKeepTheirBytesAndSendTheThumbnailAfter) {
  auto o = makeOutbox();
  RequestOptions up = request("POST", "chat/rooms/r1/attachments", {},
                              {{"client_id", "u1"}, {"file_name", "a.jpg"}, {"kind", "image"}, {"width", "4"}});
  // The file's bytes travel in extra, not in the body; the facts about the file are in the query,
  // all as text. The made-up reply needs both: 8 is the length of "JPEGDATA", and the width "4"
  // comes back as a number.
  up.extra.insert("velk.outbox.bytes", QByteArray("JPEGDATA"));
  const auto reply = enqueue(*o, up);
  ASSERT_TRUE(reply && reply->body);
  const QJsonObject att = reply->body->toObject()["attachment"].toObject();
  EXPECT_EQ(att["content_type"].toString(), "image/jpeg");
  EXPECT_EQ(att["size_bytes"].toInteger(), 8);
  EXPECT_EQ(att["width"].toInteger(), 4);
  // The thumbnail joins the upload already waiting under this placeholder and makes no entry of
  // its own. It can't be sent yet, because its path needs the id that the server gives the
  // attachment.
  EXPECT_TRUE(runTask(o->attachThumbnail("pending:u1", "THUMB")));
  // The space in "att 1" is deliberate: the id is put into the thumbnail's path and has to be
  // percent-encoded there, giving att%201.
  server->answers = {{201, R"({"attachment":{"id":"att 1"}})"}, {200, "{}"}};
  runTask(o->replayAll());
  ASSERT_EQ(server->seen.size(), 2);
  EXPECT_EQ(server->seen[0].body.byteValue(), QByteArray("JPEGDATA"));
  EXPECT_EQ(server->seen[0].headers.value("content-type"), "application/octet-stream");
  EXPECT_EQ(server->seen[1].method, "PUT");
  EXPECT_EQ(server->seen[1].uri().toString(QUrl::FullyEncoded), kBase + "chat/attachments/att%201/thumbnail");
  EXPECT_EQ(server->seen[1].body.byteValue(), QByteArray("THUMB"));
  EXPECT_TRUE(o->entries().isEmpty());
}

TEST(OutboxReplies, MimeTypesByExtensionAndKind) {
  struct Case {
    const char* name;
    const char* kind;
    const char* mime;
  };
  // The kind decides only where an extension can hold either sound or pictures: mp4 and webm
  // become audio for "voice" and video otherwise. Case is ignored, and just the part after the
  // last dot counts, so a.tar.gz is looked up as gz and falls back to the general type.
  const Case cases[] = {
      {"a.JPG", "", "image/jpeg"},
      {"a.jpeg", "", "image/jpeg"},
      {"a.png", "", "image/png"},
      {"a.webp", "", "image/webp"},
      {"a.heic", "", "image/heic"},
      {"a.gif", "", "image/gif"},
      {"a.mp4", "voice", "audio/mp4"},
      {"a.mp4", "video", "video/mp4"},
      {"a.mov", "", "video/quicktime"},
      {"a.m4a", "", "audio/mp4"},
      {"a.aac", "", "audio/mp4"},
      {"a.ogg", "", "audio/ogg"},
      {"a.opus", "", "audio/ogg"},
      {"a.webm", "voice", "audio/webm"},
      {"a.webm", "", "video/webm"},
      {"a.pdf", "", "application/pdf"},
      {"a.txt", "", "text/plain"},
      {"a.csv", "", "text/csv"},
      {"a.zip", "", "application/zip"},
      {"noext", "", "application/octet-stream"},
      {"a.tar.gz", "", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(mimeTypeForFileName(c.name, c.kind), c.mime) << c.name << " " << c.kind;
}

TEST(OutboxReplies, ReactionsAddAndTakeBackAgainstTheCachedList) {
  ReactionCache cache;
  ingestReactions(
      cache,
      QJsonObject{{"items", QJsonArray{QJsonObject{
                                {"id", "m1"},
                                {"reactions", QJsonArray{QJsonObject{{"emoji", "a"}, {"count", 2}, {"mine", false}},
                                                         QJsonObject{{"emoji", "b"}, {"count", 1}, {"mine", true}},
                                                         QJsonObject{{"emoji", "c"}, {"count", 3}, {"mine", true}},
                                                         "not a map"}}}}}});
  // The fourth element is a plain string and is skipped, leaving the three reactions.
  ASSERT_EQ(cache.reactionsOf("m1")->size(), 3);
  auto find = [](const QJsonArray& list, const char* emoji) -> std::optional<QJsonObject> {
    for (const QJsonValue& v : list)
      if (v.toObject()["emoji"].toString() == emoji) return v.toObject();
    return std::nullopt;
  };
  // The count was 2 without the user's own reaction, so adding it gives 3. The result is also
  // written back to the cache: the calls below work on the changed list, which is why a second
  // addition finds the reaction already set and leaves 3.
  QJsonArray l = madeUpReactions(cache, "m1", "a", true);
  EXPECT_EQ(find(l, "a"), (QJsonObject{{"emoji", "a"}, {"count", 3}, {"mine", true}}));
  l = madeUpReactions(cache, "m1", "a", true);  // already mine: unchanged
  EXPECT_EQ(find(l, "a")->value("count").toInt(), 3);
  // The user's reaction was the only one, so the count falls to 0 and the emoji leaves the list;
  // c, with 3, merely drops to 2.
  l = madeUpReactions(cache, "m1", "b", false);  // the last one goes
  EXPECT_FALSE(find(l, "b"));
  l = madeUpReactions(cache, "m1", "c", false);
  EXPECT_EQ(find(l, "c"), (QJsonObject{{"emoji", "c"}, {"count", 2}, {"mine", false}}));
  l = madeUpReactions(cache, "m2", "z", true);  // nothing cached
  EXPECT_EQ(l, (QJsonArray{QJsonObject{{"emoji", "z"}, {"count", 1}, {"mine", true}}}));
  EXPECT_EQ(cache.newestReactionItem(), "m2");
  // Set again, an item is the newest: the oldest others go first.
  cache.setReactions("m1", {});
  // The order is now m2, m1, then max - 1 new items, one more than fits, so m2 goes and m1 stays
  // because it was set again. An empty list still takes up a place.
  for (int i = 0; i < ReactionCache::kMaxMessages - 1; ++i) cache.setReactions(QString::number(i), {});
  EXPECT_EQ(cache.reactionItems(), ReactionCache::kMaxMessages);
  EXPECT_FALSE(cache.reactionsOf("m2"));
  ASSERT_TRUE(cache.reactionsOf("m1"));
  cache.setReactions("last", {});
  // Looking m1 up just before didn't make it newer; only setting does, so it was the oldest and
  // made room for "last".
  EXPECT_FALSE(cache.reactionsOf("m1"));
  EXPECT_EQ(cache.newestReactionItem(), "last");
}

TEST(OutboxReplies, MediaMessageFromTheUploadQuery) {
  // Query values are all text and each is converted on its own. A width of "x" is no number, so
  // the field is left out; the waveform is split at its commas, trimmed, and loses its "x", giving
  // 1, 2, 3.
  const QJsonObject m =
      madeUpMediaMessage("pending:u", "r1",
                         {{"file_name", "note.webm"},
                          {"kind", "voice"},
                          {"duration_ms", "1200"},
                          {"width", "x"},
                          {"waveform", " 1, 2,x,3 "},
                          {"caption", "listen"}},
                         10, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), kOptimisticSeqBase + 1, std::nullopt);
  const QJsonObject a = m["attachment"].toObject();
  EXPECT_EQ(m["body"].toString(), "listen");
  EXPECT_EQ(m["created_at"].toString(), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(a["content_type"].toString(), "audio/webm");
  EXPECT_EQ(a["media_kind"].toString(), "voice");
  EXPECT_EQ(a["duration_ms"].toInt(), 1200);
  EXPECT_FALSE(a.contains("width"));
  EXPECT_EQ(a["waveform"].toArray(), (QJsonArray{1, 2, 3}));
  // isNull() is false for a missing key, so this asks for the key to be present with a null value
  // when the user isn't known.
  EXPECT_TRUE(m["sender_user_id"].isNull());
}
