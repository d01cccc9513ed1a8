// An open room's send road against an in-memory room: composer sends and their echoes (no
// duplicates, in written order), failures that pair with a loaded copy, the client ids of drafts,
// and the rules that nothing leaves for a room whose end-to-end state is not known, nor in the
// clear once the room is encrypted.
#include "app/chat/service/room_outgoing.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_history.h"

#include "app/chat/model/message_list.h"
#include "tests/chat/service/room_state_support.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::fakes;
using tarn::test::runTask;
using tarn::test::waitUntil;

TEST_F(RoomStateTest, SendsShowAtOnceGoInOrderAndLeaveNoDuplicates) {
  seed(1, 5);
  make(listRoom(5, false));
  runTask(state->history().loadInitial());
  server.holdSend.emplace();
  EXPECT_FALSE(state->outgoing().sendComposer(QStringLiteral("   ")));
  EXPECT_FALSE(state->outgoing().sendComposer(QString(kMaxSendBytes + 1, u'x')));
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral(" same ")));
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral(" same ")));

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
  runTask(state->outgoing().deliveriesDone());
  ASSERT_EQ(server.sends.size(), 2);
  EXPECT_EQ(QStringLiteral("local:") + *server.sends[0].clientId, shown[5].id);
  EXPECT_EQ(QStringLiteral("local:") + *server.sends[1].clientId, shown[6].id);
  EXPECT_TRUE(state->outgoing().pending().isEmpty());
  EXPECT_EQ(seqs(state->visibleMessages()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));

  // The same copies arriving again through loading change nothing.
  runTask(state->history().fetchNewer());
  EXPECT_EQ(seqs(state->visibleMessages()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(RoomStateTest, AnEchoLoadedBeforeAFailedReplyLeavesNoFailedMessage) {
  seed(1, 2);
  make(listRoom(2, false));
  runTask(state->history().loadInitial());
  server.holdSend.emplace();
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral("hello")));
  test::spin();
  ASSERT_EQ(server.sends.size(), 1);
  // The server took it, but its reply is lost; the copy comes in through a catch-up.
  server.accept(QStringLiteral("hello"), false);
  runTask(state->history().fetchNewer());
  EXPECT_EQ(seqs(state->visibleMessages()), (QList<qint64>{1, 2, 3}));  // the pending one is hidden
  server.sendFails = true;
  server.holdSend->resolve();
  runTask(state->outgoing().deliveriesDone());
  EXPECT_TRUE(state->outgoing().pending().isEmpty());
  EXPECT_EQ(seqs(state->visibleMessages()), (QList<qint64>{1, 2, 3}));

  // Without such a copy the message stays, failed, and a retry sends the same client id.
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral("again")));
  runTask(state->outgoing().deliveriesDone());
  ASSERT_EQ(state->outgoing().pending().size(), 1);
  EXPECT_TRUE(state->outgoing().pending()[0].failed);
  EXPECT_TRUE(state->outgoing().lastSendError().has_value());
  server.sendFails = false;
  server.holdSend.reset();
  state->outgoing().retryPending(state->outgoing().pending()[0].clientId);
  runTask(state->outgoing().deliveriesDone());
  EXPECT_TRUE(state->outgoing().pending().isEmpty());
  ASSERT_EQ(server.sends.size(), 3);
  EXPECT_EQ(server.sends[1].clientId, server.sends[2].clientId);
}

TEST_F(RoomStateTest, NothingLeavesBeforeTheRoomsEncryptionIsKnown) {
  seed(1, 2);
  const ChatMessage target = serverMessage(2, "question");

  // Unknown (no flag in the list) and the detail cannot be had: nothing is sent.
  make(listRoom(2));
  runTask(state->history().loadInitial());
  EXPECT_FALSE(state->e2eEnabled());
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral("secret")));
  runTask(state->outgoing().deliveriesDone());
  EXPECT_TRUE(server.sends.isEmpty());
  ASSERT_EQ(state->outgoing().pending().size(), 1);
  EXPECT_TRUE(state->outgoing().pending()[0].failed);

  // The detail is on its way: the send waits for it and then goes out encrypted.
  server.detail = detailWith(true);
  server.holdDetail.emplace();
  QList<QString> plaintexts;
  make(listRoom(2), [&](QString, QString plaintext) -> QCoro::Task<std::optional<QString>> {
    plaintexts.append(plaintext);
    co_return QStringLiteral("Y2lwaGVy");
  });
  runTask(state->history().loadInitial());
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral("secret"), target));
  test::spin();
  EXPECT_TRUE(server.sends.isEmpty());
  server.holdDetail->resolve();
  runTask(state->outgoing().deliveriesDone());
  ASSERT_EQ(server.sends.size(), 1);
  EXPECT_TRUE(server.sends[0].encrypted);
  EXPECT_EQ(server.sends[0].body, QStringLiteral("Y2lwaGVy"));
  EXPECT_FALSE(server.sends[0].parentId);  // the reply travels inside the envelope
  ASSERT_EQ(plaintexts.size(), 1);
  EXPECT_EQ(unwrapE2eText(plaintexts[0]).reply->id, target.id);
  EXPECT_EQ(state->encryptedTexts().plaintextOf(state->messages().last().id), QStringLiteral("secret"));

  // An encrypted room on a device without a session: fails without a request.
  server.sends.clear();
  server.holdDetail.reset();
  make(listRoom(2, true));
  runTask(state->history().loadInitial());
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral("secret")));
  runTask(state->outgoing().deliveriesDone());
  EXPECT_TRUE(server.sends.isEmpty());
  EXPECT_TRUE(state->outgoing().pending()[0].failed);

  // A room the list knows as plain sends at once, with its reply id, without asking the detail.
  server.detailLoads = 0;
  make(listRoom(2, false));
  runTask(state->history().loadInitial());
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral("plain"), target));
  runTask(state->outgoing().deliveriesDone());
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
  runTask(state->history().loadInitial());
  runTask(state->loadDetail());
  server.sendFails = true;
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral("written before")));
  runTask(state->outgoing().deliveriesDone());
  ASSERT_EQ(state->outgoing().pending().size(), 1);
  ASSERT_TRUE(state->outgoing().pending()[0].failed);
  server.sendFails = false;
  server.sends.clear();

  // Turned on: the list has it, the detail read at opening still says plain.
  list = listRoom(2, true);
  EXPECT_EQ(state->e2eEnabled(), true);
  ASSERT_TRUE(state->outgoing().sendComposer(QStringLiteral("Secret hello"), target));
  state->outgoing().retryPending(state->outgoing().pending()[0].clientId);
  runTask(state->outgoing().deliveriesDone());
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
  runTask(state->outgoing().editMessage(mine, QStringLiteral("fixed")));
  EXPECT_TRUE(server.edits.isEmpty());
  EXPECT_TRUE(state->outgoing().lastSendError());

  // In a plain room the same edit goes.
  list = listRoom(2, false);
  make(listRoom(2, false));
  runTask(state->loadDetail());
  runTask(state->outgoing().editMessage(mine, QStringLiteral("fixed")));
  EXPECT_EQ(server.edits, QList<QString>{QStringLiteral("fixed")});
  EXPECT_FALSE(state->outgoing().lastSendError());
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
