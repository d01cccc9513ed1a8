// An open room's loading against an in-memory room: pages merge in order, catch-up and
// re-paging bounds, marks, the room's events, and encrypted rows read as they load.
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_marks.h"

#include "app/chat/service/chat_api.h"
#include "app/chat/service/sealed_drafts.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/sealed.h"

#include "app/chat/model/message_list.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/crypto/crypto.h"
#include "tests/chat/service/room_state_support.h"
#include "tests/support/memory_blobs.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::fakes;
using tarn::test::runTask;
using tarn::test::waitUntil;

TEST_F(RoomStateTest, FirstPageOlderPagesAndMarks) {
  seed(1, 120);
  make(listRoom(90));
  runTask(state->history().loadInitial());
  EXPECT_TRUE(state->history().loaded());
  EXPECT_FALSE(state->history().loading());
  EXPECT_TRUE(state->history().hasOlder());
  EXPECT_EQ(state->history().lastReadSeqAtOpen(), 90);
  EXPECT_EQ(state->history().seqAtOpen(), 120);
  EXPECT_EQ(seqs(state->messages()).first(), 71);
  // Read up to the newest; the room list follows.
  EXPECT_EQ(server.readMarks, QList<qint64>{120});
  EXPECT_EQ(list->myLastReadSeq, 120);
  EXPECT_EQ(list->unread, 0);

  runTask(state->history().loadOlder());
  EXPECT_EQ(server.pageCalls.last(), (Call{std::nullopt, 71}));
  runTask(state->history().loadOlder());
  EXPECT_FALSE(state->history().hasOlder());
  const QList<qint64> all = seqs(state->messages());
  EXPECT_EQ(all.size(), 120);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

  // A read mark the list already holds is not sent; a failed delivered mark is not repeated.
  runTask(state->marks().markRead());
  EXPECT_EQ(server.readMarks.size(), 1);
  EXPECT_EQ(server.deliveredMarks, QList<qint64>{120});
}

// An older page goes in front of the loaded messages, in order and without repeats, whether it
// lies wholly before them or reaches into them; only the messages a merge brought change their
// revision, so the list can keep the rows of the others.
TEST_F(RoomStateTest, OlderPagesGoInFrontAndChangeOnlyTheRevisionsOfWhatTheyBrought) {
  seed(1, 120);
  make(listRoom(120));
  runTask(state->history().loadInitial());
  const quint64 newest = state->history().revisionOf(QStringLiteral("m120"));
  EXPECT_NE(newest, 0u);
  EXPECT_EQ(state->history().revisionOf(QStringLiteral("m70")), 0u);  // not loaded
  runTask(state->history().loadOlder());
  QList<qint64> want;
  for (qint64 s = 21; s <= 120; ++s) want.append(s);
  EXPECT_EQ(seqs(state->messages()), want);
  EXPECT_EQ(state->history().revisionOf(QStringLiteral("m120")), newest);
  EXPECT_GT(state->history().revisionOf(QStringLiteral("m21")), newest);

  const struct {
    const char* name;
    QList<ChatMessage> page;
    QList<qint64> front;  // the oldest seqs after the merge
  } cases[]{
      {"wholly older, out of order",
       {serverMessage(19, "a"), serverMessage(18, "b"), serverMessage(20, "c")},
       {18, 19, 20, 21}},
      {"reaching into the loaded ones",
       {serverMessage(16, "d"), serverMessage(17, "e"), serverMessage(18, "b")},
       {16, 17, 18, 19}},
      {"one message twice", {serverMessage(15, "f"), serverMessage(15, "f")}, {15, 16, 17, 18}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<ChatMessage> before = state->messages();
    const quint64 kept = state->history().revisionOf(QStringLiteral("m100"));
    for (const ChatMessage& m : c.page) state->upsertMessage(m);
    EXPECT_EQ(seqs(state->messages()), seqs(mergeMessages(before, c.page)));
    EXPECT_EQ(seqs(state->messages()).mid(0, 4), c.front);
    EXPECT_EQ(state->history().revisionOf(QStringLiteral("m100")), kept);
    for (const ChatMessage& m : c.page) EXPECT_GT(state->history().revisionOf(m.id), kept) << m.seq;
  }
  // An edit changes its own revision only.
  ChatMessage edited = state->messages().at(50);
  edited.body = QStringLiteral("edited");
  edited.version = 1;
  const quint64 neighbour = state->history().revisionOf(state->messages().at(51).id);
  const quint64 was = state->history().revisionOf(edited.id);
  state->upsertMessage(edited);
  EXPECT_GT(state->history().revisionOf(edited.id), was);
  EXPECT_EQ(state->history().revisionOf(state->messages().at(51).id), neighbour);
  EXPECT_EQ(state->messages().at(50).body, "edited");
}

TEST_F(RoomStateTest, EmptyRoomAndRoomOutsideTheList) {
  make();
  runTask(state->history().loadInitial());
  EXPECT_TRUE(state->history().loaded());
  EXPECT_EQ(state->history().seqAtOpen(), 0);
  EXPECT_FALSE(state->history().lastReadSeqAtOpen());
  EXPECT_TRUE(server.readMarks.isEmpty());  // nothing to mark at seq 0
  server.messages.append(serverMessage(1, "first"));
  runTask(state->history().fetchNewer());
  EXPECT_EQ(server.readMarks, QList<qint64>{1});  // sent although the list lacks the room
  EXPECT_FALSE(list);
}

TEST_F(RoomStateTest, ACatchUpAskedForWhileOneRunsReturnsWithWhatCameMeanwhile) {
  seed(1, 10);
  make();
  runTask(state->history().loadInitial());
  server.holdNewestPage.emplace();
  QCoro::Task<void> running = state->history().fetchNewer();  // its newest page was read before 11 came
  server.messages.append(serverMessage(11, "came meanwhile"));
  QCoro::Task<void> asked = state->history().fetchNewer();
  server.holdNewestPage->resolve();
  runTask(std::move(asked));
  EXPECT_TRUE(seqs(state->messages()).contains(11));
  EXPECT_FALSE(state->history().fetchingNewer());
  runTask(std::move(running));
}

TEST_F(RoomStateTest, EncryptedRowsAreReadAsTheyLoadAndTriedAgainOnlyWithNewKeys) {
  for (qint64 seq : {1, 2}) {
    ChatMessage m = serverMessage(seq, QStringLiteral("cipher-%1").arg(seq));
    m.encrypted = true;
    server.messages.append(m);
  }
  server.messages.append(serverMessage(3, "plain"));
  QSet<QString> readable{"cipher-1"};  // the second one needs keys the device has not got yet
  QStringList asked;
  decrypt = [&](QString, QString body, QString id, std::optional<QString>) -> QCoro::Task<RoomReading> {
    asked.append(id);
    RoomReading read;
    if (readable.contains(body)) read.wrapped = wrapE2eText(E2eText{QStringLiteral("text of ") + body, std::nullopt});
    co_return read;
  };
  std::function<void(const QString&)> newKeys;
  watchKeys = [&](std::function<void(const QString&)> listener) {
    newKeys = std::move(listener);
    return platform::Subscription([&] { newKeys = nullptr; });
  };
  make();
  state->open();
  ASSERT_TRUE(waitUntil([&] { return state->history().loaded() && asked.size() == 2; }));
  EXPECT_EQ(state->encryptedTexts().plaintextOf("m1"), QStringLiteral("text of cipher-1"));
  EXPECT_FALSE(state->encryptedTexts().plaintextOf("m2"));
  EXPECT_FALSE(state->encryptedTexts().plaintextOf("m3"));
  EXPECT_EQ(asked, (QStringList{"m1", "m2"}));

  // Loading again, or keys of another room, do not ask again.
  runTask(state->history().fetchNewer());
  ASSERT_TRUE(newKeys);
  newKeys(QStringLiteral("another-room"));
  test::spin();
  EXPECT_EQ(asked.size(), 2);

  // The room's keys came: the unread row is tried again and shows its text.
  readable.insert("cipher-2");
  newKeys(kRoom);
  ASSERT_TRUE(waitUntil([&] { return state->encryptedTexts().plaintextOf("m2").has_value(); }));
  EXPECT_EQ(state->encryptedTexts().plaintextOf("m2"), QStringLiteral("text of cipher-2"));
  EXPECT_EQ(asked, (QStringList{"m1", "m2", "m2"}));
  state->dispose();
  EXPECT_FALSE(newKeys);
}

TEST_F(RoomStateTest, CatchUpAndRepageAreBounded) {
  seed(1, 10);
  make();
  runTask(state->history().loadInitial());
  server.alwaysMore = true;  // a server that never says "no more"
  seed(11, 2000);
  server.pageCalls.clear();
  runTask(state->history().fetchNewer());
  ASSERT_EQ(server.pageCalls.size(), kMaxCatchUpPages + 1);
  EXPECT_EQ(server.pageCalls.first(), (Call{10, std::nullopt}));
  EXPECT_EQ(server.pageCalls.last(), (Call{std::nullopt, std::nullopt}));  // and still the newest page
  EXPECT_TRUE(seqs(state->messages()).contains(2000));

  struct Case {
    qint64 lowest;
    qint64 start;
  };
  for (const Case c : {Case{1, 0}, Case{500, 499}}) {
    server.messages.clear();
    server.alwaysMore = false;
    seed(c.lowest, c.lowest + 5);
    make();
    runTask(state->history().loadInitial());
    server.pageCalls.clear();
    runTask(state->history().resync());
    ASSERT_FALSE(server.pageCalls.isEmpty());
    EXPECT_EQ(server.pageCalls.first(), (Call{c.start, std::nullopt})) << c.lowest;
  }
}

TEST_F(RoomStateTest, EventsOfTheRoomCatchUp) {
  seed(1, 3);
  make();
  state->open();
  ASSERT_TRUE(waitUntil([&] { return state->history().loaded(); }));
  server.messages.append(serverMessage(4, "news"));
  state->onChatEvent(ChatStreamItem::event("chat.message_created", {{"room_id", "other"}}));
  test::spin();
  EXPECT_EQ(seqs(state->messages()).size(), 3);
  state->onChatEvent(ChatStreamItem::event("chat.message_created", {{"room_id", kRoom}}));
  ASSERT_TRUE(waitUntil([&] { return seqs(state->messages()).contains(4); }));

  // Another member read on: the detail, whose members carry the read marks, is read again.
  ChatRoomDetail detail = detailWith(false);
  ChatMember other;
  other.userId = QStringLiteral("u-other");
  other.lastReadSeq = 4;
  detail.members = {other};
  server.detail = detail;
  const int loads = server.detailLoads;
  state->onChatEvent(ChatStreamItem::event("chat.read_updated", {{"room_id", "other"}}));
  test::spin();
  EXPECT_EQ(server.detailLoads, loads);
  state->onChatEvent(ChatStreamItem::event("chat.read_updated", {{"room_id", kRoom}, {"user_id", "u-other"}}));
  ASSERT_TRUE(waitUntil([&] { return state->detail() && state->detail()->members == detail.members; }));
  EXPECT_EQ(server.detailLoads, loads + 1);

  // A stream that connects again re-pages from the oldest loaded message.
  state->onChatEvent(ChatStreamItem::connectedMarker());
  test::spin();
  server.pageCalls.clear();
  state->onChatEvent(ChatStreamItem::disconnectedMarker());
  state->onChatEvent(ChatStreamItem::connectedMarker());
  ASSERT_TRUE(waitUntil([&] { return !server.pageCalls.isEmpty(); }));
  EXPECT_EQ(server.pageCalls.first(), (Call{0, std::nullopt}));
  state->dispose();
}

using tarn::test::MemoryBlobs;

TEST(SealedDrafts, DraftsAndContextsGoToTheAccountsStoreAndComeBack) {
  platform::FakeClock clock;
  auto blobs = std::make_shared<MemoryBlobs>();
  std::shared_ptr<core::BlobStore> current = blobs;
  const DraftPersistence persistence = sealedDraftPersistence([&current] { return current; }, clock);
  runTask(persistence.save(QJsonObject{{"chat:r1", "half a thought"}}, QJsonObject{{"chat:r1", QJsonObject{}}}));
  ASSERT_TRUE(blobs->entries.contains(kDraftsBlobKey));
  ASSERT_TRUE(blobs->entries.contains(kDraftContextsBlobKey));
  const StoredDrafts stored = runTask(persistence.load());
  EXPECT_EQ(stored.drafts.toObject().value("chat:r1").toString(), QStringLiteral("half a thought"));
  EXPECT_TRUE(stored.contexts.isObject());

  // Without an account store nothing is kept and nothing read.
  current.reset();
  runTask(persistence.save(QJsonObject{{"chat:r2", "x"}}, QJsonObject{}));
  EXPECT_FALSE(runTask(persistence.load()).drafts.isObject());
}
