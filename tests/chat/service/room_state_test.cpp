// An open room's loading and send road against an in-memory room: pages merge in order,
// catch-up and re-paging bounds, marks, composer sends and their echoes (no duplicates, in
// written order), failures that pair with a loaded copy, and the rules that nothing leaves for a
// room whose end-to-end state is not known, nor in the clear once the room is encrypted.
#include "app/chat/service/chat_room_state.h"

#include "app/chat/service/chat_api.h"
#include "app/chat/service/sealed_drafts.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/sealed.h"

#include "app/chat/model/message_list.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/crypto/crypto.h"
#include "tests/support/memory_blobs.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kRoom = QStringLiteral("r1");
const QString kMe = QStringLiteral("u-me");

ChatMessage serverMessage(qint64 seq, const QString& body, const QString& sender = QStringLiteral("u-ann")) {
  return ChatMessage::fromJson(QJsonObject{{"id", QStringLiteral("m%1").arg(seq)},
                                           {"room_id", kRoom},
                                           {"body", body},
                                           {"created_at", "2026-03-01T09:00:00Z"},
                                           {"mentions", QJsonArray()},
                                           {"reactions", QJsonArray()},
                                           {"reply_count", 0},
                                           {"seq", seq},
                                           {"version", 0},
                                           {"sender_user_id", sender}});
}

ChatRoom listRoom(qint64 myLastRead, std::optional<bool> e2e = std::nullopt) {
  QJsonObject o{{"id", kRoom},
                {"kind", "group"},
                {"name", "R"},
                {"room_type", "discussion"},
                {"activity_at", "2026-03-01T09:00:00Z"},
                {"created_at", "2026-01-01T09:00:00Z"},
                {"can_manage", false},
                {"can_post", true},
                {"legal_hold", false},
                {"member_count", 2},
                {"last_seq", 100},
                {"my_last_read_seq", myLastRead},
                {"unread", 100 - myLastRead},
                {"my_muted", false},
                {"my_role", "member"},
                {"version", 1}};
  if (e2e) o.insert("e2e_enabled", *e2e);
  return ChatRoom::fromJson(o);
}

struct Call {
  std::optional<qint64> after;
  std::optional<qint64> before;
  bool operator==(const Call&) const = default;
};

// A room on a pretend server: its messages, the requests it saw, and knobs for failures and
// for holding replies back.
struct FakeRoom {
  QList<ChatMessage> messages;
  QList<Call> pageCalls;
  QList<qint64> readMarks;
  QList<qint64> deliveredMarks;
  QList<SendMessageRequest> sends;  // body, client id, parent, encrypted
  QList<QString> edits;             // the texts edits sent
  std::optional<ChatRoomDetail> detail;
  bool detailFails = false;
  std::optional<platform::Promise<void>> holdDetail;
  std::optional<platform::Promise<void>> holdSend;
  std::optional<platform::Promise<void>> holdNewestPage;  // the reply is read, then held back
  bool sendFails = false;
  bool alwaysMore = false;
  int detailLoads = 0;

  ChatMessagePage pageFor(std::optional<qint64> after, std::optional<qint64> before) const {
    QList<ChatMessage> window;
    for (const ChatMessage& m : messages)
      if ((!after || m.seq > *after) && (!before || m.seq < *before)) window.append(m);
    ChatMessagePage page;
    page.hasMore = alwaysMore || window.size() > kRoomPageSize;
    page.items = after ? window.mid(0, kRoomPageSize) : window.mid(std::max<qsizetype>(0, window.size() - 50));
    return page;
  }

  ChatMessage accept(const QString& body, bool encrypted) {
    const qint64 seq = messages.isEmpty() ? 1 : messages.last().seq + 1;
    ChatMessage m = serverMessage(seq, body, kMe);
    if (encrypted) m.encrypted = true;
    messages.append(m);
    return m;
  }

  RoomCalls calls() {
    RoomCalls c;
    c.fetchMessages = [this](QString, int, std::optional<qint64> after,
                             std::optional<qint64> before) -> QCoro::Task<ChatMessagePage> {
      pageCalls.append({after, before});
      ChatMessagePage page = pageFor(after, before);
      if (holdNewestPage && !after && !before) co_await *holdNewestPage;
      co_return page;
    };
    c.loadRoom = [this](QString) -> QCoro::Task<ChatRoomDetail> {
      ++detailLoads;
      if (holdDetail) co_await *holdDetail;
      if (detailFails || !detail) throw core::ApiFailure{};
      co_return *detail;
    };
    c.markRead = [this](QString, qint64 seq) -> QCoro::Task<void> {
      readMarks.append(seq);
      co_return;
    };
    c.markDelivered = [this](QString, qint64 seq) -> QCoro::Task<void> {
      deliveredMarks.append(seq);
      throw ChatError{};  // a failed delivered mark is not repeated for the same seq
      co_return;
    };
    c.sendText = [this](QString, QString body, QString clientId, std::optional<QString> parent, QList<QString>,
                        std::optional<QString>) -> QCoro::Task<ChatMessage> {
      SendMessageRequest r;
      r.body = body;
      r.clientId = clientId;
      r.parentId = parent;
      sends.append(r);
      if (holdSend) co_await *holdSend;
      if (sendFails) throw ChatError{};
      co_return accept(body, false);
    };
    c.sendEncrypted = [this](QString, QString ciphertext, QString clientId) -> QCoro::Task<ChatMessage> {
      SendMessageRequest r;
      r.body = ciphertext;
      r.clientId = clientId;
      r.encrypted = true;
      sends.append(r);
      co_return accept(ciphertext, true);
    };
    c.editMessage = [this](QString, QString id, QString text) -> QCoro::Task<ChatMessage> {
      edits.append(text);
      ChatMessage m = serverMessage(1, text, kMe);
      m.id = id;
      co_return m;
    };
    return c;
  }
};

ChatRoomDetail detailWith(bool e2e) {
  ChatRoomDetail d;
  d.room = listRoom(0, e2e);
  return d;
}

// Counts up, so that tests can tell client ids apart and foresee them.
class CountingRandom : public platform::RandomSource {
 public:
  QByteArray bytes(qsizetype count) override { return QByteArray(count, char(++n_)); }

 private:
  int n_ = 0;
};

class RoomStateTest : public ::testing::Test {
 protected:
  std::shared_ptr<ChatRoomState> make(std::optional<ChatRoom> inList = std::nullopt, RoomEncryptor encrypt = {}) {
    list = inList;
    ChatRoomDeps deps;
    deps.calls = server.calls();
    deps.roomInList = [this](const QString&) { return list; };
    deps.upsertRoom = [this](const ChatRoom& r) { list = r; };
    deps.myUserId = kMe;
    deps.clock = &clock;
    deps.random = &random;
    deps.encrypt = std::move(encrypt);
    deps.decrypt = decrypt;
    deps.watchKeys = watchKeys;
    state = ChatRoomState::create(kRoom, std::move(deps));
    return state;
  }
  void seed(qint64 from, qint64 to) {
    for (qint64 s = from; s <= to; ++s) server.messages.append(serverMessage(s, QStringLiteral("text %1").arg(s)));
  }
  static QList<qint64> seqs(const QList<ChatMessage>& ms) {
    QList<qint64> out;
    for (const ChatMessage& m : ms) out.append(m.seq);
    return out;
  }

  FakeRoom server;
  RoomDecryptor decrypt;
  RoomKeysWatch watchKeys;
  std::optional<ChatRoom> list;
  platform::FakeClock clock;
  CountingRandom random;
  std::shared_ptr<ChatRoomState> state;
};

}  // namespace

TEST_F(RoomStateTest, FirstPageOlderPagesAndMarks) {
  seed(1, 120);
  make(listRoom(90));
  runTask(state->loadInitial());
  EXPECT_TRUE(state->loaded());
  EXPECT_FALSE(state->loading());
  EXPECT_TRUE(state->hasOlder());
  EXPECT_EQ(state->lastReadSeqAtOpen(), 90);
  EXPECT_EQ(state->seqAtOpen(), 120);
  EXPECT_EQ(seqs(state->messages()).first(), 71);
  // Read up to the newest; the room list follows.
  EXPECT_EQ(server.readMarks, QList<qint64>{120});
  EXPECT_EQ(list->myLastReadSeq, 120);
  EXPECT_EQ(list->unread, 0);

  runTask(state->loadOlder());
  EXPECT_EQ(server.pageCalls.last(), (Call{std::nullopt, 71}));
  runTask(state->loadOlder());
  EXPECT_FALSE(state->hasOlder());
  const QList<qint64> all = seqs(state->messages());
  EXPECT_EQ(all.size(), 120);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

  // A read mark the list already holds is not sent; a failed delivered mark is not repeated.
  runTask(state->markRead());
  EXPECT_EQ(server.readMarks.size(), 1);
  EXPECT_EQ(server.deliveredMarks, QList<qint64>{120});
}

// An older page goes in front of the loaded messages, in order and without repeats, whether it
// lies wholly before them or reaches into them; only the messages a merge brought change their
// revision, so the list can keep the rows of the others.
TEST_F(RoomStateTest, OlderPagesGoInFrontAndChangeOnlyTheRevisionsOfWhatTheyBrought) {
  seed(1, 120);
  make(listRoom(120));
  runTask(state->loadInitial());
  const quint64 newest = state->revisionOf(QStringLiteral("m120"));
  EXPECT_NE(newest, 0u);
  EXPECT_EQ(state->revisionOf(QStringLiteral("m70")), 0u);  // not loaded
  runTask(state->loadOlder());
  QList<qint64> want;
  for (qint64 s = 21; s <= 120; ++s) want.append(s);
  EXPECT_EQ(seqs(state->messages()), want);
  EXPECT_EQ(state->revisionOf(QStringLiteral("m120")), newest);
  EXPECT_GT(state->revisionOf(QStringLiteral("m21")), newest);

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
    const quint64 kept = state->revisionOf(QStringLiteral("m100"));
    for (const ChatMessage& m : c.page) state->upsertMessage(m);
    EXPECT_EQ(seqs(state->messages()), seqs(mergeMessages(before, c.page)));
    EXPECT_EQ(seqs(state->messages()).mid(0, 4), c.front);
    EXPECT_EQ(state->revisionOf(QStringLiteral("m100")), kept);
    for (const ChatMessage& m : c.page) EXPECT_GT(state->revisionOf(m.id), kept) << m.seq;
  }
  // An edit changes its own revision only.
  ChatMessage edited = state->messages().at(50);
  edited.body = QStringLiteral("edited");
  edited.version = 1;
  const quint64 neighbour = state->revisionOf(state->messages().at(51).id);
  const quint64 was = state->revisionOf(edited.id);
  state->upsertMessage(edited);
  EXPECT_GT(state->revisionOf(edited.id), was);
  EXPECT_EQ(state->revisionOf(state->messages().at(51).id), neighbour);
  EXPECT_EQ(state->messages().at(50).body, "edited");
}

TEST_F(RoomStateTest, EmptyRoomAndRoomOutsideTheList) {
  make();
  runTask(state->loadInitial());
  EXPECT_TRUE(state->loaded());
  EXPECT_EQ(state->seqAtOpen(), 0);
  EXPECT_FALSE(state->lastReadSeqAtOpen());
  EXPECT_TRUE(server.readMarks.isEmpty());  // nothing to mark at seq 0
  server.messages.append(serverMessage(1, "first"));
  runTask(state->fetchNewer());
  EXPECT_EQ(server.readMarks, QList<qint64>{1});  // sent although the list lacks the room
  EXPECT_FALSE(list);
}

TEST_F(RoomStateTest, ACatchUpAskedForWhileOneRunsReturnsWithWhatCameMeanwhile) {
  seed(1, 10);
  make();
  runTask(state->loadInitial());
  server.holdNewestPage.emplace();
  QCoro::Task<void> running = state->fetchNewer();  // its newest page was read before 11 came
  server.messages.append(serverMessage(11, "came meanwhile"));
  QCoro::Task<void> asked = state->fetchNewer();
  server.holdNewestPage->resolve();
  runTask(std::move(asked));
  EXPECT_TRUE(seqs(state->messages()).contains(11));
  EXPECT_FALSE(state->fetchingNewer());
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
  ASSERT_TRUE(waitUntil([&] { return state->loaded() && asked.size() == 2; }));
  EXPECT_EQ(state->plaintextOf("m1"), QStringLiteral("text of cipher-1"));
  EXPECT_FALSE(state->plaintextOf("m2"));
  EXPECT_FALSE(state->plaintextOf("m3"));
  EXPECT_EQ(asked, (QStringList{"m1", "m2"}));

  // Loading again, or keys of another room, do not ask again.
  runTask(state->fetchNewer());
  ASSERT_TRUE(newKeys);
  newKeys(QStringLiteral("another-room"));
  test::spin();
  EXPECT_EQ(asked.size(), 2);

  // The room's keys came: the unread row is tried again and shows its text.
  readable.insert("cipher-2");
  newKeys(kRoom);
  ASSERT_TRUE(waitUntil([&] { return state->plaintextOf("m2").has_value(); }));
  EXPECT_EQ(state->plaintextOf("m2"), QStringLiteral("text of cipher-2"));
  EXPECT_EQ(asked, (QStringList{"m1", "m2", "m2"}));
  state->dispose();
  EXPECT_FALSE(newKeys);
}

TEST_F(RoomStateTest, CatchUpAndRepageAreBounded) {
  seed(1, 10);
  make();
  runTask(state->loadInitial());
  server.alwaysMore = true;  // a server that never says "no more"
  seed(11, 2000);
  server.pageCalls.clear();
  runTask(state->fetchNewer());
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
    runTask(state->loadInitial());
    server.pageCalls.clear();
    runTask(state->resync());
    ASSERT_FALSE(server.pageCalls.isEmpty());
    EXPECT_EQ(server.pageCalls.first(), (Call{c.start, std::nullopt})) << c.lowest;
  }
}

TEST_F(RoomStateTest, EventsOfTheRoomCatchUp) {
  seed(1, 3);
  make();
  state->open();
  ASSERT_TRUE(waitUntil([&] { return state->loaded(); }));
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

TEST_F(RoomStateTest, SendsShowAtOnceGoInOrderAndLeaveNoDuplicates) {
  seed(1, 5);
  make(listRoom(5, false));
  runTask(state->loadInitial());
  server.holdSend.emplace();
  EXPECT_FALSE(state->sendComposer(QStringLiteral("   ")));
  EXPECT_FALSE(state->sendComposer(QString(kMaxSendBytes + 1, u'x')));
  ASSERT_TRUE(state->sendComposer(QStringLiteral(" same ")));
  ASSERT_TRUE(state->sendComposer(QStringLiteral(" same ")));

  // Both show at once, in written order, after every server message; two ids.
  const QList<ChatMessage> shown = state->visibleMessages();
  ASSERT_EQ(shown.size(), 7);
  EXPECT_EQ(shown[5].seq, kLocalSeqOffset);
  EXPECT_EQ(shown[6].seq, kLocalSeqOffset + 1);
  EXPECT_TRUE(isLocalId(shown[5].id));
  EXPECT_NE(shown[5].id, shown[6].id);
  EXPECT_EQ(shown[5].body, QStringLiteral(" same "));  // as typed
  EXPECT_EQ(shown[5].senderUserId, kMe);
  // One delivery at a time.
  test::spin();
  EXPECT_EQ(server.sends.size(), 1);

  server.holdSend->resolve();
  runTask(state->deliveriesDone());
  ASSERT_EQ(server.sends.size(), 2);
  EXPECT_EQ(QStringLiteral("local:") + *server.sends[0].clientId, shown[5].id);
  EXPECT_EQ(QStringLiteral("local:") + *server.sends[1].clientId, shown[6].id);
  EXPECT_TRUE(state->pending().isEmpty());
  EXPECT_EQ(seqs(state->visibleMessages()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));

  // The same copies arriving again through loading change nothing.
  runTask(state->fetchNewer());
  EXPECT_EQ(seqs(state->visibleMessages()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(RoomStateTest, AnEchoLoadedBeforeAFailedReplyLeavesNoFailedMessage) {
  seed(1, 2);
  make(listRoom(2, false));
  runTask(state->loadInitial());
  server.holdSend.emplace();
  ASSERT_TRUE(state->sendComposer(QStringLiteral("hello")));
  test::spin();
  ASSERT_EQ(server.sends.size(), 1);
  // The server took it, but its reply is lost; the copy comes in through a catch-up.
  server.accept(QStringLiteral("hello"), false);
  runTask(state->fetchNewer());
  EXPECT_EQ(seqs(state->visibleMessages()), (QList<qint64>{1, 2, 3}));  // the pending one is hidden
  server.sendFails = true;
  server.holdSend->resolve();
  runTask(state->deliveriesDone());
  EXPECT_TRUE(state->pending().isEmpty());
  EXPECT_EQ(seqs(state->visibleMessages()), (QList<qint64>{1, 2, 3}));

  // Without such a copy the message stays, failed, and a retry sends the same client id.
  ASSERT_TRUE(state->sendComposer(QStringLiteral("again")));
  runTask(state->deliveriesDone());
  ASSERT_EQ(state->pending().size(), 1);
  EXPECT_TRUE(state->pending()[0].failed);
  EXPECT_TRUE(state->lastSendError().has_value());
  server.sendFails = false;
  server.holdSend.reset();
  state->retryPending(state->pending()[0].clientId);
  runTask(state->deliveriesDone());
  EXPECT_TRUE(state->pending().isEmpty());
  ASSERT_EQ(server.sends.size(), 3);
  EXPECT_EQ(server.sends[1].clientId, server.sends[2].clientId);
}

TEST_F(RoomStateTest, NothingLeavesBeforeTheRoomsEncryptionIsKnown) {
  seed(1, 2);
  const ChatMessage target = serverMessage(2, "question");

  // Unknown (no flag in the list) and the detail cannot be had: nothing is sent.
  make(listRoom(2));
  runTask(state->loadInitial());
  EXPECT_FALSE(state->e2eEnabled());
  ASSERT_TRUE(state->sendComposer(QStringLiteral("secret")));
  runTask(state->deliveriesDone());
  EXPECT_TRUE(server.sends.isEmpty());
  ASSERT_EQ(state->pending().size(), 1);
  EXPECT_TRUE(state->pending()[0].failed);

  // The detail is on its way: the send waits for it and then goes out encrypted.
  server.detail = detailWith(true);
  server.holdDetail.emplace();
  QList<QString> plaintexts;
  make(listRoom(2), [&](QString, QString plaintext) -> QCoro::Task<std::optional<QString>> {
    plaintexts.append(plaintext);
    co_return QStringLiteral("Y2lwaGVy");
  });
  runTask(state->loadInitial());
  ASSERT_TRUE(state->sendComposer(QStringLiteral("secret"), target));
  test::spin();
  EXPECT_TRUE(server.sends.isEmpty());
  server.holdDetail->resolve();
  runTask(state->deliveriesDone());
  ASSERT_EQ(server.sends.size(), 1);
  EXPECT_TRUE(server.sends[0].encrypted);
  EXPECT_EQ(server.sends[0].body, QStringLiteral("Y2lwaGVy"));
  EXPECT_FALSE(server.sends[0].parentId);  // the reply travels inside the envelope
  ASSERT_EQ(plaintexts.size(), 1);
  EXPECT_EQ(unwrapE2eText(plaintexts[0]).reply->id, target.id);
  EXPECT_EQ(state->plaintextOf(state->messages().last().id), QStringLiteral("secret"));

  // An encrypted room on a device without a session: fails without a request.
  server.sends.clear();
  server.holdDetail.reset();
  make(listRoom(2, true));
  runTask(state->loadInitial());
  ASSERT_TRUE(state->sendComposer(QStringLiteral("secret")));
  runTask(state->deliveriesDone());
  EXPECT_TRUE(server.sends.isEmpty());
  EXPECT_TRUE(state->pending()[0].failed);

  // A room the list knows as plain sends at once, with its reply id, without asking the detail.
  server.detailLoads = 0;
  make(listRoom(2, false));
  runTask(state->loadInitial());
  ASSERT_TRUE(state->sendComposer(QStringLiteral("plain"), target));
  runTask(state->deliveriesDone());
  ASSERT_EQ(server.sends.size(), 1);
  EXPECT_FALSE(server.sends[0].encrypted);
  EXPECT_EQ(server.sends[0].parentId, target.id);
  EXPECT_EQ(server.detailLoads, 0);
}

TEST_F(RoomStateTest, FromTheMomentTheRoomIsEncryptedNothingLeavesInTheClear) {
  seed(1, 2);
  const ChatMessage target = serverMessage(2, "question");
  const ChatMessage mine = serverMessage(1, "typo", kMe);

  // Either copy of the room may be the newer: on in either is on.
  server.detail = detailWith(true);
  make(listRoom(2, false));
  runTask(state->loadDetail());
  EXPECT_EQ(state->e2eEnabled(), true);

  // Open while plain, with a send that failed.
  server.detail = detailWith(false);
  QList<QString> plaintexts;
  make(listRoom(2, false), [&](QString, QString plaintext) -> QCoro::Task<std::optional<QString>> {
    plaintexts.append(plaintext);
    co_return QStringLiteral("Y2lwaGVy");
  });
  runTask(state->loadInitial());
  runTask(state->loadDetail());
  server.sendFails = true;
  ASSERT_TRUE(state->sendComposer(QStringLiteral("written before")));
  runTask(state->deliveriesDone());
  ASSERT_EQ(state->pending().size(), 1);
  ASSERT_TRUE(state->pending()[0].failed);
  server.sendFails = false;
  server.sends.clear();

  // Turned on: the list has it, the detail read at opening still says plain.
  list = listRoom(2, true);
  EXPECT_EQ(state->e2eEnabled(), true);
  ASSERT_TRUE(state->sendComposer(QStringLiteral("Secret hello"), target));
  state->retryPending(state->pending()[0].clientId);
  runTask(state->deliveriesDone());
  ASSERT_EQ(server.sends.size(), 2);
  for (const SendMessageRequest& sent : server.sends) {
    EXPECT_TRUE(sent.encrypted);
    EXPECT_EQ(sent.body, QStringLiteral("Y2lwaGVy"));
    EXPECT_FALSE(sent.parentId);
  }
  ASSERT_EQ(plaintexts.size(), 2);
  EXPECT_EQ(unwrapE2eText(plaintexts[0]).text, QStringLiteral("Secret hello"));
  EXPECT_EQ(unwrapE2eText(plaintexts[0]).reply->id, target.id);  // the reply rides in the envelope
  EXPECT_EQ(unwrapE2eText(plaintexts[1]).text, QStringLiteral("written before"));
  EXPECT_FALSE(unwrapE2eText(plaintexts[1]).reply);

  // An edit would go as plain text: refused without a request.
  runTask(state->editMessage(mine, QStringLiteral("fixed")));
  EXPECT_TRUE(server.edits.isEmpty());
  EXPECT_TRUE(state->lastSendError());

  // In a plain room the same edit goes.
  list = listRoom(2, false);
  make(listRoom(2, false));
  runTask(state->loadDetail());
  runTask(state->editMessage(mine, QStringLiteral("fixed")));
  EXPECT_EQ(server.edits, QList<QString>{QStringLiteral("fixed")});
  EXPECT_FALSE(state->lastSendError());
}

TEST(ClientIds, SameDraftSameIdUntilReset) {
  class Fixed : public platform::RandomSource {
   public:
    QByteArray bytes(qsizetype count) override { return QByteArray(count, char(n_++)); }
    int n_ = 0;
  } random;
  ClientIdSource ids(random);
  const QString a = ids.idFor("r1", "loc|1|2|");
  EXPECT_EQ(a.size(), 32);
  EXPECT_EQ(a, a.toLower());
  EXPECT_EQ(ids.idFor("r1", "loc|1|2|"), a);
  EXPECT_NE(ids.idFor("r2", "loc|1|2|"), a);
  ids.reset();
  EXPECT_NE(ids.idFor("r1", "loc|1|2|"), a);
  EXPECT_EQ(composerDraftKey(QStringLiteral("m1"), {"u1", "u2"}, "hi"), QStringLiteral("m1|u1,u2|null|false|hi"));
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
