// The offline layer's own rules: the cache key, the cache groups and never-cache words, and the
// interceptor serving stored replies, queueing writes and adding queued messages to lists.
#include "app/core/offline/offline_cache.h"
#include "app/admin/offline/admin_offline.h"
#include "app/chat/service/offline/chat_offline.h"
#include "app/contactcentre/agent/agent_offline.h"
#include "app/contacts/contacts_offline.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/outbox.h"
#include "app/inbox/inbox_offline.h"
#include "app/platform/async/fake_clock.h"
#include "app/recents/recents_offline.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::core;
using namespace tarn::chat;
using tarn::platform::RequestAction;
using tarn::platform::RequestOptions;
using tarn::platform::Response;
using tarn::test::runTask;
using tarn::test::waitUntil;
using tarn::types::NetState;
using tarn::types::OfflineSection;

namespace {

// Chat's queued writes and kept lists, registered as the app does when chat starts.
[[maybe_unused]] const bool kChatOffline = (tarn::chat::registerChatOffline(), true);
// The other features' kept paths and queued writes, as the app registers them.
[[maybe_unused]] const bool kFeaturesOffline =
    (tarn::inbox::registerInboxOffline(), tarn::contacts::registerContactsOffline(),
     tarn::recents::registerRecentsOffline(), tarn::admin::registerAdminOffline(),
     tarn::contactcentre::registerAgentOffline(), true);

// Builds request options with the method left at its default, which the key tests show to be GET;
// write tests set method and body afterwards. The base URL names no port, so the keys made from it
// show port 80.
RequestOptions get(const QString& path, tarn::platform::QueryParameters query = {}) {
  RequestOptions o;
  o.baseUrl = QStringLiteral("http://127.0.0.1/api/v1");
  o.path = path;
  o.query = std::move(query);
  return o;
}

// Wires a real outbox, blob store and cache index to the interceptor, over a temporary folder and
// a hand-moved clock. Tests play both ends of the chain: ask() is a request going out, answer() a
// server reply coming in. The accessors read the members at each call, so a test can replace net
// or index halfway and the same layer uses the new value.
class OfflineLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Outbox::Deps d;
    d.store = blobs;
    d.clock = &clock;
    d.reactions = reactions;
    // Assigning net changes what the outbox and the layer read but signals nothing, so a test can
    // go back online and still find its writes queued.
    d.netState = [this] { return net; };
    outbox = std::make_shared<Outbox>(std::move(d));
    outbox->start();
    OfflineInterceptor::Accessors a;
    a.blobStore = [this] { return blobs; };
    a.netState = [this] { return net; };
    // Notes each reachability report in order: true when the server answered in some way, false
    // when the connection failed.
    a.markNetState = [this](bool reached) { marks.append(reached); };
    a.outbox = [this] { return outbox; };
    a.reactionCache = [this] { return reactions; };
    a.cacheIndex = [this] { return index; };
    a.clock = &clock;
    layer = std::make_shared<OfflineInterceptor>(std::move(a));
  }
  // Runs before the members are destroyed, so steps still on a worker finish while the folder,
  // keys and clock exist.
  void TearDown() override { tarn::test::settleWorkers(); }
  // A reply from the server passing the response handler (as the chain's last interceptor).
  void answer(const RequestOptions& o, const QJsonValue& body, int status = 200) {
    Response r;
    r.requestOptions = o;
    r.statusCode = status;
    r.data = body;
    // The reply handed on is dropped here; tests that look at it call handleReply themselves.
    runTask(layer->handleReply(r));
    tarn::test::settleWorkers();  // the reply is kept in a step of its own
  }
  RequestAction ask(const RequestOptions& o) { return runTask(layer->onRequest(o)); }

  QTemporaryDir dir;
  // Starts at the real date but moves only through advance(), so saved times differ only when a
  // test moves it.
  tarn::platform::FakeClock clock{QDateTime::currentDateTime()};
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  // Members are built in the order they are declared: the secure store needs keys and clock, the
  // keyring needs the secure store, and the blob store needs the folder and the keyring. Keep this
  // order when adding or moving one.
  SecureStore secure{keys, clock};
  BlobKeyring keyring{secure};
  std::shared_ptr<FileBlobStore> blobs =
      std::make_shared<FileBlobStore>(QStringLiteral("a1"), dir.path(), keyring, clock);
  std::shared_ptr<ReactionCache> reactions = std::make_shared<ReactionCache>();
  std::shared_ptr<OfflineCacheIndex> index = std::make_shared<OfflineCacheIndex>(blobs, clock);
  std::shared_ptr<Outbox> outbox;
  std::shared_ptr<OfflineInterceptor> layer;
  NetState net = NetState::online;
  QList<bool> marks;
};

}  // namespace

// Two requests with the same parameters must share one stored reply whatever order the caller
// wrote them in. Both orders of a=2, a=1 and b=3 become a=1&a=2&b=3; the repeated name keeps both
// its values.
TEST(OfflineCacheKey, SortsNamesAndValuesAndNamesThePort) {
  const QString a = offlineCacheKey(get("me/calls", {{"a", "2"}, {"a", "1"}, {"b", "3"}}));
  const QString b = offlineCacheKey(get("me/calls", {{"b", "3"}, {"a", "1"}, {"a", "2"}}));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, "GET http://127.0.0.1:80/api/v1/me/calls?a=1&a=2&b=3");
  // Without parameters the question mark stays, so a search for a key by its ending has to include
  // it.
  EXPECT_EQ(offlineCacheKey(get("me")), "GET http://127.0.0.1:80/api/v1/me?");
  RequestOptions tls = get("me");
  tls.baseUrl = "https://pbx.example:8443/api/v1";
  EXPECT_EQ(offlineCacheKey(tls), "GET https://pbx.example:8443/api/v1/me?");
}

// A path takes the group of the longest prefix that fits, unless a never-cache word rules it out;
// nullopt means the reply is not kept. So me/agent/queues belongs to messages although me alone
// has a group of its own. Letter case does not matter, as Directory/People shows, and a prefix
// must end at a whole path segment: mechanics does not count as me.
TEST(OfflineCacheGroups, LongestPrefixAndNeverCacheWords) {
  struct Case {
    const char* path;
    std::optional<OfflineSection> group;
  };
  const Case cases[] = {
      {"me", OfflineSection::me},
      {"me/agent/queues", OfflineSection::messages},
      {"me/calls", OfflineSection::calls},
      {"chat/rooms/r1/messages", OfflineSection::messages},
      {"Directory/People", OfflineSection::people},
      {"queues/q1", OfflineSection::admin},
      {"me/password", std::nullopt},
      {"me/presence", std::nullopt},
      {"chat/search", std::nullopt},
      {"users.csv", std::nullopt},
      {"voicemail/messages/key1/audio", OfflineSection::calls},  // the audio path ignores the words
      {"voicemail/messages/key1", std::nullopt},
      {"mechanics", std::nullopt},
      {"nothing/here", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cacheGroupOf(c.path), c.group) << c.path;
}

TEST_F(OfflineLayerTest, StoredRepliesAreServedWhileOffline) {
  answer(get("me"), QJsonObject{{"user_id", "u7"}});
  // One good reply gives exactly one report that the server was reached.
  EXPECT_EQ(marks, QList<bool>{true});
  net = NetState::offline;
  const RequestAction a = ask(get("me"));
  ASSERT_EQ(a.kind, RequestAction::Kind::resolve);
  EXPECT_EQ(a.response->data.toObject()["user_id"].toString(), "u7");
  EXPECT_FALSE(a.response->headers.value(kSavedAtHeader).isEmpty());
  EXPECT_TRUE(a.response->extra().value(kOfflineExtra).toBool());
  // The layer also takes the user id for the reaction cache from the me reply.
  EXPECT_EQ(reactions->currentUserId, "u7");

  // Served from the cache: not stored again (its saved time stays).
  const QString savedAt = a.response->headers.value(kSavedAtHeader);
  // Storing the reply a second time would now give it a saved time 5 s later, which the comparison
  // below would catch.
  clock.advance(std::chrono::seconds(5));
  // answer() builds a new Response from the options and the body alone, so what marks a reply as
  // coming from the cache must travel in its request options.
  answer(a.response->requestOptions, a.response->data);
  EXPECT_EQ(ask(get("me")).response->headers.value(kSavedAtHeader), savedAt);

  // Not cached, or never cached: on to the network.
  EXPECT_EQ(ask(get("me/calls")).kind, RequestAction::Kind::next);
  // A reply has come in for this path, yet the next request still goes to the network: it was not
  // kept.
  answer(get("me/sessions"), QJsonArray());
  EXPECT_EQ(ask(get("me/sessions")).kind, RequestAction::Kind::next);
  // Online, nothing is served from the cache.
  net = NetState::online;
  EXPECT_EQ(ask(get("me")).kind, RequestAction::Kind::next);
}

TEST_F(OfflineLayerTest, WritesAreQueuedAndListsShowThemWithTheirState) {
  net = NetState::offline;
  RequestOptions send = get("chat/rooms/r1/messages");
  send.method = "POST";
  send.body = tarn::platform::RequestBody(QJsonObject{{"body", "hello"}, {"client_id", "c1"}});
  const RequestAction queued = ask(send);
  ASSERT_EQ(queued.kind, RequestAction::Kind::resolve);
  EXPECT_EQ(queued.response->data.toObject()["id"].toString(), "pending:c1");

  // A write without an optimistic reply fails at once but stays queued.
  RequestOptions smsRead = get("sms/conversations/s1/read");
  smsRead.method = "POST";
  const RequestAction noBody = ask(smsRead);
  // The caller sees an error although the write is kept, so a rejection with this message does not
  // mean the write is lost. The count of 2 below includes it.
  ASSERT_EQ(noBody.kind, RequestAction::Kind::reject);
  EXPECT_EQ(noBody.error->message, "queued until the app is back online");
  EXPECT_EQ(outbox->entries().size(), 2);

  // The room's newest page gains the queued message; an older page does not.
  net = NetState::online;
  Response page;
  // No before_seq in the query makes this the newest page, the one place where a message not yet
  // sent belongs.
  page.requestOptions = get("chat/rooms/r1/messages");
  page.statusCode = 200;
  page.data = QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "m1"}, {"seq", 1}}}}};
  const auto out = runTask(layer->handleReply(page));
  const QJsonArray items = out.response->data.toObject()["items"].toArray();
  // The server's m1 stays first and the queued message is added after it. The sms write is in the
  // outbox too but adds nothing to a chat list.
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[1].toObject()["id"].toString(), "pending:c1");
  EXPECT_EQ(items[1].toObject()["seq"].toInteger(), kOptimisticSeqBase + 100'000);
  EXPECT_EQ(items[1].toObject()["outbox_state"].toString(), "pending");

  // Failed sends show as failed.
  QList<OutboxEntry> entries = outbox->entries();
  entries[0].state = tarn::types::OutboxItemState::failed;
  outbox->setEntries(entries);
  EXPECT_EQ(pendingChatMessages(outbox->entries(), "r1", std::nullopt)[0].toObject()["outbox_state"].toString(),
            "failed");

  // Starts from the page as built above, with its single item, so a size of 1 shows that nothing
  // was added.
  Response older = page;
  older.requestOptions = get("chat/rooms/r1/messages", {{"before_seq", "5"}});
  EXPECT_EQ(runTask(layer->handleReply(older)).response->data.toObject()["items"].toArray().size(), 1);
}

// A status picked while offline is answered with the status last read, the pick applied to it;
// with none read yet the write waits without a reply.
TEST_F(OfflineLayerTest, AQueuedStatusChangeIsShownOnTheLastStatusRead) {
  RequestOptions pick = get("me/status");
  pick.method = "PATCH";
  pick.body = tarn::platform::RequestBody(QJsonObject{{"status_id", "st-away"}});
  net = NetState::offline;
  // With no status read there is nothing to apply the pick to, so no reply can be made up. The
  // write is queued all the same.
  EXPECT_EQ(ask(pick).kind, RequestAction::Kind::reject);

  net = NetState::online;
  answer(get("me/status"), QJsonObject{{"current_status_id", "st-available"}, {"mobile_number", "+4712345678"}});
  net = NetState::offline;
  const RequestAction queued = ask(pick);
  ASSERT_EQ(queued.kind, RequestAction::Kind::resolve);
  // The status_id of the write turns up as current_status_id in the reply, and fields the write
  // does not name, such as the mobile number, keep the value last read.
  EXPECT_EQ(queued.response->data.toObject(),
            (QJsonObject{{"current_status_id", "st-away"}, {"mobile_number", "+4712345678"}}));
  EXPECT_EQ(outbox->entries().size(), 1);  // the second pick replaces the first
}

TEST_F(OfflineLayerTest, AnEditPatchesTheCachedListsOfItsRoom) {
  // The list is stored under a key with limit=50, while the edit's path has no query. The layer
  // must therefore find the stored lists by room, not by one exact key.
  const RequestOptions list = get("chat/rooms/r1/messages", {{"limit", "50"}});
  answer(list, QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "m1"}, {"body", "old"}}}}});
  RequestOptions edit = get("chat/rooms/r1/messages/m1");
  edit.method = "PATCH";
  // The reply to the PATCH changes the item with the same id inside the stored list, so reading
  // offline shows "new" without the list being fetched again.
  answer(edit, QJsonObject{{"id", "m1"}, {"body", "new"}});
  net = NetState::offline;
  const RequestAction a = ask(list);
  ASSERT_EQ(a.kind, RequestAction::Kind::resolve);
  EXPECT_EQ(a.response->data.toObject()["items"].toArray()[0].toObject()["body"].toString(), "new");
}

TEST_F(OfflineLayerTest, FailuresTellTheNetworkStateAndFallBackToTheCache) {
  answer(get("me"), QJsonObject{{"user_id", "u7"}});
  // Drops the report made by the reply above, so that the final check sees only the three
  // failures.
  marks.clear();
  const RequestOptions o = get("me");
  // net is still online here: the failed connection itself, not the state, makes the layer fall
  // back to the stored reply.
  auto served =
      runTask(layer->onError(tarn::platform::HttpException(tarn::platform::HttpFailureKind::connectionError, o)));
  EXPECT_EQ(served.kind, tarn::platform::ErrorAction::Kind::resolve);
  Response r;
  r.requestOptions = o;
  // A 500 is an answer, so it counts as reaching the server, and the caller gets the error even
  // though a reply for me is stored.
  r.statusCode = 500;
  auto passed =
      runTask(layer->onError(tarn::platform::HttpException(tarn::platform::HttpFailureKind::badResponse, o, r)));
  EXPECT_EQ(passed.kind, tarn::platform::ErrorAction::Kind::next);  // a 500 is never answered from the cache
  RequestOptions replay = o;
  // A request with this mark is left alone: it gets no stored reply and makes no report, which is
  // why marks ends with two values after three failures.
  replay.extra.insert(kReplayExtra, true);
  auto untouched =
      runTask(layer->onError(tarn::platform::HttpException(tarn::platform::HttpFailureKind::connectionError, replay)));
  EXPECT_EQ(untouched.kind, tarn::platform::ErrorAction::Kind::next);
  EXPECT_EQ(marks, (QList<bool>{false, true}));
}

TEST_F(OfflineLayerTest, VoicemailAudioIsKeptAsBytes) {
  const RequestAction a = ask(get("voicemail/messages/v%201/audio"));
  ASSERT_EQ(a.kind, RequestAction::Kind::next);
  // The layer changes the request on its way out so that the body arrives as raw bytes. The reply
  // below must carry these changed options, not the ones first asked with.
  EXPECT_EQ(a.options->responseType, tarn::platform::ResponseType::bytes);
  Response r;
  r.requestOptions = *a.options;
  r.statusCode = 200;
  r.bytes = QByteArray("OggS\x01\x02", 6);
  runTask(layer->handleReply(r));
  // handleReply is called directly here, without answer(), so the test itself has to wait for the
  // storing step.
  tarn::test::settleWorkers();
  net = NetState::offline;
  const RequestAction served = ask(get("voicemail/messages/v%201/audio"));
  ASSERT_EQ(served.kind, RequestAction::Kind::resolve);
  EXPECT_EQ(served.response->bytes, QByteArray("OggS\x01\x02", 6));
  // The reply came without a content type, and serving it from the cache does not make one up.
  EXPECT_FALSE(served.response->headers.contains("content-type"));
}

TEST_F(OfflineLayerTest, ClearingTheKeptRepliesLeavesTheOtherRecordsOfTheStore) {
  // The index is itself a record in the same blob store. It is missing from keys(), but its size
  // is part of diskBytes().
  const QString indexKey = QString::fromLatin1(OfflineCacheIndex::kRecordKey);
  const QString me = offlineCacheKey(get("me"));
  const QString rooms = offlineCacheKey(get("chat/rooms"));
  answer(get("me"), QJsonObject{{"user_id", "u7"}});
  answer(get("chat/rooms"), QJsonObject{{"items", QJsonArray()}});
  // storedBytes gives an optional, and an empty one is never greater than 0, so the wait ends only
  // when both sizes are known and above zero.
  ASSERT_TRUE(waitUntil([&] { return blobs->storedBytes(me) > 0 && blobs->storedBytes(rooms) > 0; }));
  EXPECT_EQ(index->keys(), (QSet<QString>{me, rooms}));
  EXPECT_EQ(index->diskBytes(), *blobs->storedBytes(me) + *blobs->storedBytes(rooms) + *blobs->storedBytes(indexKey));

  // Records that are not kept replies: a draft and a queued write.
  runTask(blobs->put(QStringLiteral("chat-drafts"), BlobEntry::ofJson(QJsonObject{{"r1", "half a"}}, clock.now())));
  net = NetState::offline;
  RequestOptions send = get("chat/rooms/r1/messages");
  send.method = "POST";
  send.body = tarn::platform::RequestBody(QJsonObject{{"body", "hello"}, {"client_id", "c1"}});
  ASSERT_EQ(ask(send).kind, RequestAction::Kind::resolve);
  ASSERT_TRUE(waitUntil([&] { return blobs->storedBytes(QStringLiteral("outbox:v1")) > 0; }));

  // A later run reads the index back and forgets a reply that the store dropped meanwhile.
  ASSERT_TRUE(QFile::remove(*blobs->folder() + u'/' + blobs->entryFileName(rooms)));
  auto later = std::make_shared<OfflineCacheIndex>(blobs, clock);
  runTask(later->loaded());
  EXPECT_EQ(later->keys(), QSet<QString>{me});
  index = later;  // the layer of that run

  runTask(later->clear());
  EXPECT_TRUE(later->keys().isEmpty());
  EXPECT_EQ(later->diskBytes(), 0);
  // The store answers 0 for a record that is gone; an empty optional would not equal 0 and would
  // fail here.
  EXPECT_EQ(blobs->storedBytes(me), 0);
  EXPECT_EQ(blobs->storedBytes(indexKey), 0);
  EXPECT_TRUE(runTask(blobs->get(QStringLiteral("chat-drafts"))));
  EXPECT_TRUE(runTask(blobs->get(QStringLiteral("outbox:v1"))));
  EXPECT_EQ(outbox->entries().size(), 1);
  EXPECT_EQ(ask(get("me")).kind, RequestAction::Kind::next);  // nothing left to serve

  // Kept again afterwards, and noted again.
  net = NetState::online;
  answer(get("me"), QJsonObject{{"user_id", "u7"}});
  ASSERT_TRUE(waitUntil([&] { return blobs->storedBytes(me) > 0; }));
  // A new index knows only what was saved, so this shows that the note made after the clearing
  // reached the disk.
  auto fresh = std::make_shared<OfflineCacheIndex>(blobs, clock);
  runTask(fresh->loaded());
  EXPECT_EQ(fresh->keys(), QSet<QString>{me});
}

// An index that cannot be read must not be taken for an empty one. If it were, noting me/voicemail
// would save a list with that one key, and the stored me reply would no longer be listed or
// cleared.
TEST_F(OfflineLayerTest, AnIndexThatCannotBeReadIsNotWrittenOver) {
  answer(get("me"), QJsonObject{{"user_id", "u7"}});
  const QString indexKey = QString::fromLatin1(OfflineCacheIndex::kRecordKey);
  ASSERT_TRUE(waitUntil([&] { return blobs->storedBytes(offlineCacheKey(get("me"))) > 0; }));
  const QString file = *blobs->folder() + u'/' + blobs->entryFileName(indexKey);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray saved = f.readAll();
  f.close();

  // A run whose key store does not answer: nothing is read, so nothing is noted or cleared.
  auto failing = std::make_shared<MemoryKeyStore>();
  // Both places a key can be read from have to fail; otherwise the store could still open its
  // records.
  failing->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  failing->setReadFault(VaultAttributes::fallback(), MemoryKeyStore::Fault::fail);
  SecureStore down{failing, clock};
  BlobKeyring ring(down);
  // Same account and same folder as blobs, so any write by this store would land in the files
  // compared below.
  auto blind = std::make_shared<FileBlobStore>(QStringLiteral("a1"), dir.path(), ring, clock);
  auto blindIndex = std::make_shared<OfflineCacheIndex>(blind, clock);
  runTask(blindIndex->note(offlineCacheKey(get("me/voicemail"))));
  runTask(blindIndex->clear());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), saved);
  // Asked through the working store: clear() on the unreadable index has not removed the reply
  // either.
  EXPECT_GT(blobs->storedBytes(offlineCacheKey(get("me"))), 0);
}
