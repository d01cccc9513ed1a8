// Actions on messages and rooms against the stand-in server, with two signed-in sessions of the
// same user (two devices): each action's request as the server logged it, its effect on the
// acting session's lists, and what the other session shows after the server's realtime update;
// and an open room following another member's read.
#include "app/ai/room/room_ai.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/forwarding.h"
#include "app/chat/service/google_chat_service.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/notification_reply.h"
#include "app/chat/service/room_directory_state.h"
#include "app/chat/service/room_list_actions.h"
#include "app/chat/service/share_delivery.h"
#include "app/chat/service/thread_state.h"
#include "app/core/http/cursor_page.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/chat/service/chat_session_support.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::chat::test::bodyOf;
using tarn::chat::test::ChatSession;
using tarn::chat::test::loggedRequests;
using tarn::chat::test::loggedWrites;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kRoom = QStringLiteral("room-ops");
const QString kLast = QStringLiteral("room-ops.m40");

ConfirmAsk answering(bool yes, QList<ConfirmRequest>* asked = nullptr) {
  return [yes, asked](ConfirmRequest q) -> QCoro::Task<bool> {
    if (asked) asked->append(q);
    co_return yes;
  };
}

std::optional<ChatMessage> messageIn(const ChatRoomState& room, const QString& id) {
  for (const ChatMessage& m : room.messages())
    if (m.id == id) return m;
  return std::nullopt;
}

QString emojiList(const std::optional<ChatMessage>& m) {
  if (!m) return QStringLiteral("<missing>");
  QStringList out;
  for (const ChatReaction& r : m->reactions)
    out.append(QStringLiteral("%1x%2%3").arg(r.emoji).arg(r.count).arg(r.mine ? "*" : ""));
  return out.join(u',');
}

class ChatActionsOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    phone = std::make_unique<ChatSession>(server, QStringLiteral("a1"));
    laptop = std::make_unique<ChatSession>(server, QStringLiteral("a1"));
  }
  void TearDown() override {
    for (auto& r : opened) r->dispose();
    // A room list page may still be on its way: it ends while both sessions are whole.
    platform::endRequestsInFlight();
  }
  std::shared_ptr<ChatRoomState> open(ChatSession& s, const QString& roomId) {
    s.rooms();  // the room list starts, and with it the session's events socket
    auto state = ChatRoomState::create(roomId, chatRoomDepsFrom(*s.container, s.me, platform::systemClock()));
    state->open();
    opened.append(state);
    EXPECT_TRUE(waitUntil([&] { return state->loaded() && state->detail().has_value(); }));
    return state;
  }
  MessageActions actionsOn(ChatSession& s, std::shared_ptr<ChatRoomState> room) {
    return MessageActions(std::move(room), s.container->read(roomServiceProvider),
                          s.container->read(collabServiceProvider));
  }
  // Both sessions listen to the chat topic before the first action.
  void bothListening() { ASSERT_TRUE(chat::test::chatSocketsOpen(server, 2)); }

  tarn::test::DevServerProcess server;
  std::unique_ptr<ChatSession> phone;
  std::unique_ptr<ChatSession> laptop;
  QList<std::shared_ptr<ChatRoomState>> opened;
};

}  // namespace

TEST_F(ChatActionsOnServer, ReactionsReachTheServerAndTheOtherDevice) {
  auto mine = open(*phone, kRoom);
  auto other = open(*laptop, kRoom);
  bothListening();
  MessageActions actions = actionsOn(*phone, mine);
  const QString heart = quickReactions().at(1);
  server.clearRequests();

  ActionNotice n = runTask(actions.toggleReaction(*messageIn(*mine, kLast), heart));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  EXPECT_EQ(emojiList(messageIn(*mine, kLast)), heart + QStringLiteral("x1*"));
  const QList<QJsonObject> posts = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(posts[0]["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-ops/messages/room-ops.m40/reactions"));
  EXPECT_EQ(bodyOf(posts[0]), (QJsonObject{{"emoji", heart}}));  // with its variation selector
  EXPECT_TRUE(waitUntil([&] { return emojiList(messageIn(*other, kLast)) == heart + QStringLiteral("x1*"); }))
      << emojiList(messageIn(*other, kLast)).toStdString();

  // Who reacted, from the other device.
  MessageActions fromLaptop = actionsOn(*laptop, other);
  const ReactorsPage who =
      runTask(laptop->container->read(collabServiceProvider)->reactorsPage(kRoom, kLast, heart, std::nullopt));
  ASSERT_EQ(who.items.size(), 1);
  EXPECT_EQ(who.items[0].displayName, QStringLiteral("Demo User"));
  EXPECT_FALSE(who.nextCursor);

  // Mine already: the same tap removes it, the emoji going as the query value.
  server.clearRequests();
  n = runTask(fromLaptop.toggleReaction(*messageIn(*other, kLast), heart));
  EXPECT_EQ(emojiList(messageIn(*other, kLast)), QString());
  const QList<QJsonObject> deletes = loggedWrites(server, QStringLiteral("DELETE"));
  ASSERT_EQ(deletes.size(), 1);
  EXPECT_EQ(QUrlQuery(deletes[0]["query"].toString()).queryItemValue("emoji", QUrl::FullyDecoded), heart);
  EXPECT_TRUE(deletes[0]["body_text"].toString().isEmpty());
  EXPECT_TRUE(waitUntil([&] { return emojiList(messageIn(*mine, kLast)).isEmpty(); }));
}

TEST_F(ChatActionsOnServer, SavingPinningDeletingAndHiding) {
  auto mine = open(*phone, kRoom);
  auto other = open(*laptop, kRoom);
  bothListening();
  MessageActions actions = actionsOn(*phone, mine);
  server.clearRequests();

  // Saving: PUT with If-Match "*", the toast follows the reply.
  ActionNotice n = runTask(actions.setStarred(*messageIn(*mine, kLast), true));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.saved_toast"));
  EXPECT_EQ(messageIn(*mine, kLast)->starred, true);
  QList<QJsonObject> puts = loggedWrites(server, QStringLiteral("PUT"));
  ASSERT_EQ(puts.size(), 1);
  EXPECT_TRUE(puts[0]["path"].toString().endsWith("/messages/room-ops.m40/star"));
  EXPECT_EQ(puts[0]["headers"].toObject()["if-match"].toString(), QStringLiteral("*"));
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, kLast)->starred == true; }));
  n = runTask(actions.setStarred(*messageIn(*mine, kLast), false));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.unsaved_toast"));
  EXPECT_NE(messageIn(*mine, kLast)->starred, true);

  // Pinning: the room's detail comes again with the pin, on both devices.
  n = runTask(actions.setPinned(kLast, true));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  EXPECT_EQ(mine->detail()->room.pinnedMessageId, kLast);
  EXPECT_TRUE(waitUntil([&] { return other->detail()->room.pinnedMessageId == kLast; }));

  // Deleting someone else's message as the room's owner: the reply's copy replaces it.
  const QString theirs = QStringLiteral("room-ops.m39");
  ASSERT_NE(messageIn(*mine, theirs)->senderUserId, phone->me);
  QList<ConfirmRequest> asked;
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, theirs), false, answering(true, &asked)));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].confirmKey, QStringLiteral("app.chat_extras.delete"));
  EXPECT_TRUE(messageIn(*mine, theirs)->isDeleted());
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, theirs)->isDeleted(); }));

  // Not confirmed, or under a hold: nothing is sent.
  server.clearRequests();
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, kLast), false, answering(false)));
  EXPECT_TRUE(n.cancelled);
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, kLast), true, answering(true)));
  EXPECT_TRUE(n.holdDialog);
  EXPECT_TRUE(loggedWrites(server).isEmpty());

  // Hiding for me: gone from this list, and from the other device's next load.
  const QString hidden = QStringLiteral("room-ops.m38");
  n = runTask(actions.hideMessage(*messageIn(*mine, hidden), answering(true)));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  EXPECT_FALSE(messageIn(*mine, hidden));
  ASSERT_EQ(loggedWrites(server).size(), 1);
  EXPECT_TRUE(loggedWrites(server)[0]["path"].toString().endsWith("/messages/room-ops.m38/hide"));
  runTask(other->loadInitial());
  EXPECT_FALSE(messageIn(*other, hidden));
}

TEST_F(ChatActionsOnServer, SeenByListsTheOthersReadFirst) {
  auto mine = open(*phone, kRoom);
  MessageActions actions = actionsOn(*phone, mine);
  // Ann read up to 40, Bob to 38.
  const MessageActions::Receipts seen = runTask(actions.showReceipts(*messageIn(*mine, kLast), phone->me));
  ASSERT_TRUE(seen.rows);
  QStringList lines;
  for (const ReceiptRow& r : *seen.rows) lines.append(r.userId + ":" + r.lineKey);
  EXPECT_EQ(lines, (QStringList{"u-ann:app.chat_extras.receipt_read", "u-bob:app.chat_extras.receipt_not_delivered"}));
  QStringList receiptQueries;
  for (const QJsonObject& req : loggedRequests(server, QStringLiteral("GET")))
    if (req["path"].toString().endsWith("/receipts")) receiptQueries.append(req["query"].toString());
  EXPECT_EQ(receiptQueries, QStringList{"seq=40"});

  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/chat/rooms/room-ops/receipts"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  const MessageActions::Receipts failed = runTask(actions.showReceipts(*messageIn(*mine, kLast), phone->me));
  EXPECT_FALSE(failed.rows);
  EXPECT_EQ(failed.notice.report, ActionNotice::Report::actionError);
  EXPECT_EQ(failed.notice.error->kind, ChatErrorKind::generic);
}

TEST_F(ChatActionsOnServer, FailuresLeaveTheListAsItWas) {
  auto mine = open(*phone, kRoom);
  MessageActions actions = actionsOn(*phone, mine);
  const QString thumbs = quickReactions().at(0);

  // A refused reaction shows on the screen (kind only) and changes nothing.
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/chat/rooms/room-ops/messages/room-ops.m40/reactions"},
                              {"mode", "fail"},
                              {"status", 403},
                              {"count", 1}});
  ActionNotice n = runTask(actions.toggleReaction(*messageIn(*mine, kLast), thumbs));
  EXPECT_EQ(n.report, ActionNotice::Report::actionError);
  EXPECT_EQ(n.error->kind, ChatErrorKind::forbidden);
  EXPECT_FALSE(n.error->status);
  EXPECT_TRUE(messageIn(*mine, kLast)->reactions.isEmpty());

  // A server without per-message pins: the room's single pin instead, with If-Match "*".
  server.addFault(QJsonObject{{"method", "PUT"},
                              {"path", "/api/v1/chat/rooms/room-ops/pins/room-ops.m40"},
                              {"mode", "fail"},
                              {"status", 404},
                              {"count", 1}});
  server.clearRequests();
  n = runTask(actions.setPinned(kLast, true));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  const QList<QJsonObject> puts = loggedWrites(server, QStringLiteral("PUT"));
  ASSERT_EQ(puts.size(), 2);
  EXPECT_EQ(puts[1]["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-ops/pin"));
  EXPECT_EQ(bodyOf(puts[1]), (QJsonObject{{"message_id", kLast}}));
  EXPECT_EQ(puts[1]["headers"].toObject()["if-match"].toString(), QStringLiteral("*"));
  EXPECT_EQ(mine->detail()->room.pinnedMessageId, kLast);

  // Deleting a message that is gone answers with the server's code, for a toast.
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, kLast), false, answering(true)));
  ASSERT_EQ(n.report, ActionNotice::Report::none);
  server.addFault(QJsonObject{{"method", "DELETE"},
                              {"path", "/api/v1/chat/rooms/room-ops/messages/room-ops.m39"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, QStringLiteral("room-ops.m39")), false, answering(true)));
  EXPECT_EQ(n.report, ActionNotice::Report::actionError);
  EXPECT_FALSE(messageIn(*mine, QStringLiteral("room-ops.m39"))->isDeleted());
}

// The room's pins come from the server in its order, pins of the other device included; a
// server without the pins route names the room's one pin; any other failure fails the read.
TEST_F(ChatActionsOnServer, PinnedIdsAreTheServersOrTheRoomsOnePin) {
  auto mine = open(*phone, kRoom);
  auto other = open(*laptop, kRoom);
  const QString older = QStringLiteral("room-ops.m38");
  ASSERT_EQ(runTask(actionsOn(*phone, mine).setPinned(older, true)).report, ActionNotice::Report::none);
  ASSERT_EQ(runTask(actionsOn(*laptop, other).setPinned(kLast, true)).report, ActionNotice::Report::none);
  platform::ProviderContainer& c = *phone->container;
  const auto readPins = [&] {
    c.invalidate(pinnedIdsProvider(kRoom));
    return runTask(c.future(pinnedIdsProvider(kRoom)));
  };
  EXPECT_EQ(readPins(), (QStringList{kLast, older}));

  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/chat/rooms/room-ops/pins"},
                              {"mode", "fail"},
                              {"status", 404},
                              {"count", 1}});
  EXPECT_EQ(readPins(), QStringList{kLast});

  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/chat/rooms/room-ops/pins"},
                              {"mode", "fail"},
                              {"status", 503},
                              {"count", 1}});
  EXPECT_THROW(readPins(), core::ApiFailure);
}

TEST_F(ChatActionsOnServer, RoomListActionsChangeBothDevicesLists) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded && laptop->rooms().loaded; }));
  bothListening();
  std::optional<MuteSheetResult> sheet;
  RoomListActions actions(RoomListActions::depsFrom(
      *phone->container, answering(true), [&sheet](ChatRoom, QDateTime) -> QCoro::Task<std::optional<MuteSheetResult>> {
        std::optional<MuteSheetResult> answer = sheet;  // co_return would move from the test's copy
        co_return answer;
      }));
  server.clearRequests();

  // Pin: only the pinned flag is set; the reply's room goes into the list.
  RoomActionResult r = runTask(actions.apply(*phone->room(kRoom), RoomAction::pin, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::changed);
  EXPECT_TRUE(phone->room(kRoom)->myPinnedAt);
  QList<QJsonObject> puts = loggedWrites(server, QStringLiteral("PUT"));
  ASSERT_EQ(puts.size(), 1);
  EXPECT_EQ(puts[0]["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-ops/prefs"));
  EXPECT_EQ(bodyOf(puts[0]), (QJsonObject{{"pinned", true}, {"archived", QJsonValue::Null}}));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->myPinnedAt.has_value(); }));

  // Mute for a week, then unmute.
  sheet = MuteSheetResult{MuteChoice::week, std::nullopt, false};
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::mute, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::changed);
  EXPECT_TRUE(phone->room(kRoom)->myMuted);
  EXPECT_TRUE(phone->room(kRoom)->myMutedUntil);
  puts = loggedWrites(server, QStringLiteral("PUT"));
  EXPECT_EQ(
      bodyOf(puts.last()),
      (QJsonObject{{"muted", true}, {"duration", "1w"}, {"mentions_notify", false}, {"until", QJsonValue::Null}}));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->myMuted; }));
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::unmute, phone->me));
  EXPECT_FALSE(phone->room(kRoom)->myMuted);
  EXPECT_FALSE(phone->room(kRoom)->myMutedUntil);
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("PUT")).last()),
            (QJsonObject{{"muted", false},
                         {"duration", QJsonValue::Null},
                         {"mentions_notify", QJsonValue::Null},
                         {"until", QJsonValue::Null}}));
  EXPECT_TRUE(waitUntil([&] { return !laptop->room(kRoom)->myMuted; }));

  // Until a chosen time: no duration, the end in UTC; the same answer again changes nothing.
  const QDateTime until = QDateTime::fromString("2031-06-02T09:30:00+02:00", Qt::ISODate);
  sheet = MuteSheetResult{MuteChoice::until, until, true};
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::mute, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::changed);
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("PUT")).last()),
            (QJsonObject{{"muted", true},
                         {"duration", QJsonValue::Null},
                         {"mentions_notify", true},
                         {"until", "2031-06-02T07:30:00.000Z"}}));
  ASSERT_TRUE(phone->room(kRoom)->myMutedUntil);
  EXPECT_EQ(phone->room(kRoom)->myMutedUntil->dateTime(), until);
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::mute, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::none);
  sheet.reset();  // dismissed
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::mute, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::none);
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::unmute, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::changed);

  // Clear: the counts go to 0 at once.
  ASSERT_GT(phone->room(kRoom)->unread, 0);
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::clear, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::cleared);
  EXPECT_EQ(phone->room(kRoom)->unread, 0);
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()), (QJsonObject{{"delete_chat", false}}));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->unread == 0; }));

  // Leave: gone from both lists.
  const QString dm = QStringLiteral("room-dm-ann");
  r = runTask(actions.apply(*phone->room(dm), RoomAction::leave, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::gone);
  EXPECT_FALSE(phone->room(dm));
  EXPECT_EQ(loggedWrites(server, QStringLiteral("DELETE")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/rooms/room-dm-ann/members/u-demo"));
  EXPECT_TRUE(waitUntil([&] { return !laptop->room(dm); }));

  // Delete the chat: out of this user's list on both devices.
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::deleteChat, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::gone);
  EXPECT_FALSE(phone->room(kRoom));
  EXPECT_TRUE(waitUntil([&] { return !laptop->room(kRoom); }));
}

TEST_F(ChatActionsOnServer, RoomListActionsRefusedOrNotConfirmed) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded; }));
  RoomListActions declining(RoomListActions::depsFrom(*phone->container, answering(false), {}));
  server.clearRequests();
  for (const RoomAction a : {RoomAction::clear, RoomAction::deleteChat, RoomAction::leave}) {
    const RoomActionResult r = runTask(declining.apply(*phone->room(kRoom), a, phone->me));
    EXPECT_EQ(r.outcome, RoomOutcome::none) << int(a);
  }
  EXPECT_TRUE(loggedWrites(server).isEmpty());

  RoomListActions actions(RoomListActions::depsFrom(*phone->container, answering(true), {}));
  // An own id that is not known yet never reaches the server.
  RoomActionResult r = runTask(actions.apply(*phone->room(kRoom), RoomAction::leave, QString()));
  EXPECT_EQ(r.outcome, RoomOutcome::none);
  ASSERT_TRUE(r.error);
  EXPECT_TRUE(loggedWrites(server).isEmpty());
  EXPECT_TRUE(phone->room(kRoom));

  // A server error is handed back for the toast; the list stays.
  server.addFault(QJsonObject{{"method", "PUT"},
                              {"path", "/api/v1/chat/rooms/room-ops/prefs"},
                              {"mode", "fail"},
                              {"status", 403},
                              {"count", 1}});
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::archive, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::none);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, ChatErrorKind::forbidden);
  EXPECT_FALSE(phone->room(kRoom)->myArchivedAt);
}

TEST_F(ChatActionsOnServer, PollsTasksAndReminders) {
  auto mine = open(*phone, kRoom);
  auto other = open(*laptop, kRoom);
  bothListening();
  MessageActions actions = MessageActions::forRoom(*phone->container, mine);
  server.clearRequests();

  // A refused poll keeps its client id: the second try of the same question sends it again.
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/chat/rooms/room-ops/polls"},
                              {"mode", "fail"},
                              {"status", 503},
                              {"count", 1}});
  const MessageActions::PollForm form{
      QStringLiteral("Lunch?"), {QStringLiteral("Pizza"), QStringLiteral("Soup")}, false, false, std::nullopt};
  ActionNotice n = runTask(actions.createPoll(form));
  EXPECT_EQ(n.report, ActionNotice::Report::actionErrorToast);
  n = runTask(actions.createPoll(form));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  const QList<QJsonObject> polls = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(polls.size(), 2);
  EXPECT_EQ(bodyOf(polls[0])["client_id"], bodyOf(polls[1])["client_id"]);
  EXPECT_EQ(bodyOf(polls[1])["closes_at"], QJsonValue(QJsonValue::Null));
  const ChatMessage pollMessage = mine->messages().last();
  ASSERT_TRUE(pollMessage.poll);
  EXPECT_EQ(pollMessage.poll->question, QStringLiteral("Lunch?"));
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, pollMessage.id).has_value(); }));

  // Voting: the tapped option, then the same tap withdraws it; the other device follows.
  n = runTask(actions.votePoll(*messageIn(*mine, pollMessage.id), 1));
  EXPECT_EQ(messageIn(*mine, pollMessage.id)->poll->myVotes, QList<qint64>{1});
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("PUT")).last()), (QJsonObject{{"options", QJsonArray{1}}}));
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, pollMessage.id)->poll->options[1].votes == 1; }));
  n = runTask(actions.votePoll(*messageIn(*mine, pollMessage.id), 1));
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("PUT")).last()), (QJsonObject{{"options", QJsonArray{}}}));
  EXPECT_TRUE(messageIn(*mine, pollMessage.id)->poll->myVotes.isEmpty());

  // Closed: a vote is refused with the server's code and the card stays closed.
  n = runTask(actions.closePoll(*messageIn(*mine, pollMessage.id)));
  EXPECT_TRUE(messageIn(*mine, pollMessage.id)->poll->closed);
  n = runTask(actions.votePoll(*messageIn(*mine, pollMessage.id), 0));
  ASSERT_EQ(n.report, ActionNotice::Report::actionErrorToast);
  EXPECT_EQ(n.error->code, QStringLiteral("VELK-CHAT-POLL-CLOSED"));
  EXPECT_TRUE(messageIn(*mine, pollMessage.id)->poll->myVotes.isEmpty());
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, pollMessage.id)->poll->closed; }));

  // A task from a message: the title as typed (blank goes as null), the task on the message.
  QString offeredTitle;
  auto taskForm = [&offeredTitle](QList<QString>,
                                  QString title) -> QCoro::Task<std::optional<MessageActions::TaskForm>> {
    offeredTitle = title;
    co_return MessageActions::TaskForm{QStringLiteral(" 555 "), QStringLiteral("jira"), QStringLiteral("   ")};
  };
  n = runTask(actions.createTask(*messageIn(*mine, kLast), {QStringLiteral("jira")}, taskForm));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.task_done"));
  EXPECT_EQ(offeredTitle, QStringLiteral("Pager is quiet"));
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()),
            (QJsonObject{{"contact_number", "555"}, {"provider", "jira"}, {"title", QJsonValue::Null}}));
  ASSERT_TRUE(messageIn(*mine, kLast)->tasks);
  EXPECT_EQ(messageIn(*mine, kLast)->tasks->size(), 1);
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, kLast)->tasks.has_value(); }));
  n = runTask(actions.createTask(*messageIn(*mine, kLast), {}, taskForm));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.err_task_unavailable"));

  // A reminder in 20 minutes: the server's due time comes back for the toast.
  n = runTask(actions.remindMessage(*messageIn(*mine, kLast), ReminderTime{std::nullopt, 20}));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.reminder_set"));
  ASSERT_TRUE(n.remindAt);
  EXPECT_GT(n.remindAt->dateTime(), QDateTime::currentDateTimeUtc().addSecs(19 * 60));
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()),
            (QJsonObject{{"at", QJsonValue::Null}, {"in_minutes", 20}}));
  n = runTask(actions.remindMessage(*messageIn(*mine, kLast),
                                    ReminderTime{QDateTime::currentDateTime().addSecs(-60), std::nullopt}));
  ASSERT_TRUE(n.error);
  EXPECT_EQ(n.error->code, QStringLiteral("VELK-CHAT-REMINDER-INVALID"));
}

TEST_F(ChatActionsOnServer, ThreadRepliesFollowingAndTheOtherDevice) {
  phone->rooms();
  laptop->rooms();
  bothListening();
  auto mine = ThreadState::create(*phone->container, kRoom, kLast);
  auto other = ThreadState::create(*laptop->container, kRoom, kLast);
  mine->open();
  other->open();
  ASSERT_TRUE(waitUntil([&] { return mine->loaded() && other->loaded(); }));
  ASSERT_TRUE(mine->root());
  EXPECT_TRUE(mine->replies().isEmpty());
  server.clearRequests();

  // Blank text sends nothing; a reply also into the room carries its parent and the flag.
  EXPECT_FALSE(runTask(mine->sendReply(QStringLiteral("   "))));
  mine->setAlsoInChat(true);
  EXPECT_TRUE(runTask(mine->sendReply(QStringLiteral("on it @here"))));
  ASSERT_EQ(mine->replies().size(), 1);
  EXPECT_TRUE(mine->following());
  const QList<QJsonObject> sends = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_GE(sends.size(), 1);
  const QJsonObject body = bodyOf(sends[0]);
  EXPECT_EQ(body["parent_id"].toString(), kLast);
  EXPECT_EQ(body["also_send_to_chat"], QJsonValue(true));
  EXPECT_EQ(body["mention_scope"].toString(), QStringLiteral("here"));
  EXPECT_EQ(mine->replies()[0].alsoInChat, true);

  // The other device's open thread reloads on the new message, and its root counts the reply.
  EXPECT_TRUE(waitUntil([&] { return other->replies().size() == 1; }));
  EXPECT_EQ(other->root()->replyCount, 1);
  EXPECT_EQ(other->replies()[0].body, QStringLiteral("on it @here"));

  // Unfollowing: DELETE with If-Match "*"; the reply's state wins.
  runTask(mine->toggleFollow());
  EXPECT_FALSE(mine->following());
  const QList<QJsonObject> deletes = loggedWrites(server, QStringLiteral("DELETE"));
  ASSERT_EQ(deletes.size(), 1);
  EXPECT_EQ(deletes[0]["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-ops/threads/room-ops.m40/follow"));
  EXPECT_EQ(deletes[0]["headers"].toObject()["if-match"].toString(), QStringLiteral("*"));

  // A thread that is not there shows the error view.
  auto missing = ThreadState::create(*phone->container, kRoom, QStringLiteral("room-ops.m999"));
  runTask(missing->load());
  EXPECT_TRUE(missing->failed());
  mine->dispose();
  other->dispose();
}

TEST(MentionScope, AllBeforeHere) {
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@all, lunch")), QStringLiteral("all"));
  EXPECT_EQ(mentionScopeOf(QStringLiteral("hi @here.")), QStringLiteral("here"));
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@here and @all")), QStringLiteral("all"));
  EXPECT_EQ(mentionScopeOf(QStringLiteral("mail@all.example")), std::nullopt);
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@allison")), std::nullopt);
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@ALL now")), QStringLiteral("all"));
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@Here!")), QStringLiteral("here"));
}

TEST(MentionScope, CandidatesByTheStartOfANameOrWord) {
  QList<ChatMember> members;
  for (const char* name : {"Anna Berg", "Joan Andersen", "Diane", "Me Myself", "Bo", "Cy", "Di", "Ed", "Flo", "Gus"}) {
    ChatMember m;
    m.userId = QStringLiteral("u-") + QString::fromLatin1(name).section(u' ', 0, 0).toLower();
    m.displayName = QString::fromLatin1(name);
    members.append(m);
  }
  const auto ids = [&](const QString& query) {
    QStringList out;
    for (const ChatMember& m : mentionCandidates(members, query, QStringLiteral("u-me"))) out.append(m.userId);
    return out;
  };
  EXPECT_EQ(ids(QStringLiteral("an")), (QStringList{"u-anna", "u-joan"}));
  EXPECT_EQ(ids(QStringLiteral(" AN ")), (QStringList{"u-anna", "u-joan"}));
  EXPECT_EQ(ids(QStringLiteral("anna b")), QStringList{"u-anna"});
  EXPECT_EQ(ids(QStringLiteral("my")), QStringList{});  // the user is never offered
  EXPECT_EQ(ids({}), (QStringList{"u-anna", "u-joan", "u-diane", "u-bo", "u-cy", "u-di"}));  // at most 6

  struct Case {
    const char* query;
    bool allowed;
    QStringList scopes;
  };
  for (const Case& c : {Case{"", true, {"all", "here"}}, Case{"a", true, {"all"}}, Case{"HE", true, {"here"}},
                        Case{"x", true, {}}, Case{"", false, {}}})
    EXPECT_EQ(scopeCandidates(QString::fromLatin1(c.query), c.allowed), c.scopes) << c.query << c.allowed;
}

TEST_F(ChatActionsOnServer, DirectoryJoinRequestAndWithdraw) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded && laptop->rooms().loaded; }));
  bothListening();
  platform::FakeClock clock{QDateTime::currentDateTime()};
  RoomDirectoryState::Deps deps = RoomDirectoryState::depsFrom(*phone->container);
  deps.timers = &clock;
  QStringList opened;
  deps.openRoom = [&opened](const QString& id) { opened.append(id); };
  std::optional<QString> note = QStringLiteral("   ");
  deps.askNote = [&note]() -> QCoro::Task<std::optional<QString>> { co_return note; };
  auto directory = RoomDirectoryState::create(std::move(deps));
  server.clearRequests();

  // Typing waits for a pause; a blank query sends no q.
  for (const char* typed : {" ", "  ", "   "}) {
    directory->setQuery(QString::fromLatin1(typed));
    clock.advance(std::chrono::milliseconds(100));
  }
  clock.advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(waitUntil([&] { return directory->rooms().has_value(); }));
  QList<QJsonObject> gets;
  for (const QJsonObject& r : loggedRequests(server, QStringLiteral("GET")))
    if (r["path"].toString() == u"/api/v1/chat/directory") gets.append(r);
  ASSERT_EQ(gets.size(), 1);
  EXPECT_EQ(gets[0]["query"].toString(), QStringLiteral("limit=100"));
  QHash<QString, DirectoryRoom> rows;
  for (const DirectoryRoom& r : *directory->rooms()) rows.insert(r.roomId, r);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(directory->actionFor(rows["room-town"]), DirectoryRowAction::join);
  EXPECT_EQ(directory->actionFor(rows["room-lab"]), DirectoryRowAction::requestJoin);

  // Joining a public room: into both devices' lists, and the directory hands the room over.
  ASSERT_FALSE(phone->room("room-town"));
  runTask(directory->join(rows["room-town"]));
  EXPECT_EQ(opened, QStringList{"room-town"});
  EXPECT_TRUE(phone->room("room-town"));
  EXPECT_TRUE(waitUntil([&] { return laptop->room("room-town").has_value(); }));

  // Asking to join with a blank note sends null; the row turns pending without a reload.
  runTask(directory->requestJoin(rows["room-lab"]));
  EXPECT_FALSE(directory->actionError());
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()), (QJsonObject{{"note", QJsonValue::Null}}));
  EXPECT_EQ(directory->actionFor(rows["room-lab"]), DirectoryRowAction::cancelRequest);
  runTask(directory->load());
  EXPECT_TRUE(std::any_of(directory->rooms()->cbegin(), directory->rooms()->cend(),
                          [](const DirectoryRoom& r) { return r.roomId == u"room-lab" && r.requestPending; }));
  runTask(directory->cancelRequest(rows["room-lab"]));
  EXPECT_EQ(directory->actionFor(rows["room-lab"]), DirectoryRowAction::requestJoin);
  EXPECT_EQ(loggedWrites(server, QStringLiteral("DELETE")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/rooms/room-lab/join-requests"));

  // A cancelled note sends nothing; joining a room that only takes requests is refused.
  note.reset();
  const qsizetype writes = loggedWrites(server).size();
  runTask(directory->requestJoin(rows["room-lab"]));
  EXPECT_EQ(loggedWrites(server).size(), writes);
  runTask(directory->join(rows["room-lab"]));
  ASSERT_TRUE(directory->actionError());
  EXPECT_EQ(directory->actionError()->code, QStringLiteral("VELK-CHAT-JOIN-NOT-ALLOWED"));
  EXPECT_FALSE(directory->busyRoomId());
  directory->setQuery(QStringLiteral(" town "));
  clock.advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(waitUntil([&] { return directory->rooms()->size() == 1; }));
  EXPECT_EQ(directory->rooms()->at(0).roomId, QStringLiteral("room-town"));
  EXPECT_TRUE(directory->rooms()->at(0).joined);
}

TEST_F(ChatActionsOnServer, SearchInOneRoomGoesByPagesOf30) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded; }));
  // In one room, by pages of 30.
  const ChatSearchPage first =
      runTask(phone->container->read(roomServiceProvider)->searchChatMessages(QStringLiteral("message"), kRoom));
  EXPECT_EQ(first.items.size(), 30);
  ASSERT_TRUE(first.nextCursor);
  const ChatSearchPage second = runTask(phone->container->read(roomServiceProvider)
                                            ->searchChatMessages(QStringLiteral("message"), kRoom, first.nextCursor));
  EXPECT_EQ(second.items.size(), 9);
  EXPECT_FALSE(second.nextCursor);
}

TEST_F(ChatActionsOnServer, RoomAdministrationReachesTheOtherDevice) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded && laptop->rooms().loaded; }));
  bothListening();
  const std::shared_ptr<ChatRoomsService> rooms = phone->container->read(roomServiceProvider);
  server.clearRequests();

  // A rename sends every key of the patch, the others null.
  const ChatRoomDetail renamed = runTask(rooms->renameRoom(kRoom, QStringLiteral("Ops at night")));
  EXPECT_EQ(renamed.room.name, QStringLiteral("Ops at night"));
  const QJsonObject patch = loggedWrites(server, QStringLiteral("PATCH")).last();
  EXPECT_EQ(bodyOf(patch), (QJsonObject{{"category", QJsonValue::Null},
                                        {"description", QJsonValue::Null},
                                        {"join_requests", QJsonValue::Null},
                                        {"name", "Ops at night"},
                                        {"visibility", QJsonValue::Null}}));
  EXPECT_EQ(patch["headers"].toObject()["if-match"].toString(), QStringLiteral("*"));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->name == u"Ops at night"; }));

  // Members and roles.
  const ChatRoomDetail grown = runTask(rooms->addRoomMembers(kRoom, {QStringLiteral("u-cat")}));
  EXPECT_EQ(grown.members.size(), 4);
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->memberCount == 4; }));
  const ChatRoomSummary promoted =
      runTask(rooms->setMemberRole(kRoom, QStringLiteral("u-ann"), QStringLiteral("admin")));
  EXPECT_EQ(promoted.memberCount, 4);
  EXPECT_EQ(loggedWrites(server, QStringLiteral("PUT")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/rooms/room-ops/members/u-ann/role"));
  runTask(rooms->leaveRoom(kRoom, QStringLiteral("u-cat")));  // removing a member
  EXPECT_EQ(runTask(rooms->loadRoom(kRoom)).members.size(), 3);

  // Type and mention policy; the policy goes against the settings' version.
  EXPECT_EQ(runTask(rooms->setRoomType(kRoom, QStringLiteral("announcement"))).roomType,
            QStringLiteral("announcement"));
  const qint64 version = runTask(rooms->loadRoom(kRoom)).room.version;
  EXPECT_EQ(runTask(rooms->setMentionPolicy(kRoom, std::nullopt)), std::nullopt);
  const QJsonObject policy = loggedWrites(server, QStringLiteral("PUT")).last();
  EXPECT_EQ(policy["headers"].toObject()["if-match"].toString(), QStringLiteral("\"v%1\"").arg(version));
  EXPECT_EQ(bodyOf(policy), (QJsonObject{{"policy", QJsonValue::Null}}));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->roomType == u"announcement"; }));

  // The photo: raw bytes, and the room says it has one.
  EXPECT_TRUE(runTask(rooms->roomAvatar(kRoom)).isEmpty());  // none yet: 404, no error
  runTask(rooms->uploadRoomAvatar(kRoom, QByteArray("\x89PNG-bytes", 10)));
  EXPECT_EQ(runTask(rooms->roomAvatar(kRoom)), QByteArray("\x89PNG-bytes", 10));
  const QJsonObject avatar = loggedWrites(server, QStringLiteral("PUT")).last();
  EXPECT_EQ(avatar["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-ops/avatar"));
  EXPECT_EQ(QByteArray::fromBase64(avatar["body_base64"].toString().toLatin1()), QByteArray("\x89PNG-bytes", 10));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->hasAvatar == true; }));

  // Archiving, then handing the room over: the owner is an admin afterwards, and no longer
  // allowed what only owners and admins may do once demoted.
  EXPECT_TRUE(runTask(rooms->setArchived(kRoom, true)).room.archivedAt);
  EXPECT_FALSE(runTask(rooms->setArchived(kRoom, false)).room.archivedAt);
  const ChatRoomDetail handed = runTask(rooms->transferOwner(kRoom, QStringLiteral("u-bob")));
  QHash<QString, QString> roles;
  for (const ChatMember& m : handed.members) roles.insert(m.userId, m.role);
  EXPECT_EQ(roles.value("u-bob"), QStringLiteral("owner"));
  EXPECT_EQ(roles.value("u-demo"), QStringLiteral("admin"));
  runTask(rooms->blockUser(QStringLiteral("u-bob")));
  runTask(rooms->unblockUser(QStringLiteral("u-bob")));
  EXPECT_EQ(loggedWrites(server, QStringLiteral("DELETE")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/blocks/u-bob"));

  // Refused: the server's code comes back as a ChatError.
  try {
    runTask(rooms->renameRoom(QStringLiteral("room-dm-ann"), QStringLiteral("x")));
    ADD_FAILURE() << "a member renamed a room";
  } catch (const ChatError& e) {
    EXPECT_EQ(e.code, QStringLiteral("VELK-CHAT-NOT-ADMIN"));
    EXPECT_EQ(e.kind, ChatErrorKind::forbidden);
  }
}

// The user's Drive searched through the server: all files for a blank text, a name matched
// ignoring case, a pasted link finding its one file; an unlinked account fails with the
// connect problem.
TEST_F(ChatActionsOnServer, DriveFilesSearchedByNameOrLink) {
  const std::shared_ptr<GoogleChatService> google = phone->container->read(googleChatServiceProvider);
  const auto ids = [&](const QString& query) {
    QStringList out;
    for (const DriveFile& f : runTask(google->driveFiles(query))) out.append(f.id);
    return out;
  };
  EXPECT_EQ(ids(QString()), (QStringList{"f-plan", "f-budget", "f-deck", "f-scan", "f-notes"}));
  EXPECT_EQ(ids(QStringLiteral("  BUDGET ")), QStringList{"f-budget"});
  EXPECT_EQ(ids(QStringLiteral("https://drive.google.com/file/d/f-deck/view?usp=sharing")), QStringList{"f-deck"});
  const QList<DriveFile> one = runTask(google->driveFiles(QStringLiteral("plan")));
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0].domain, QStringLiteral("example.com"));
  EXPECT_EQ(one[0].kind, QStringLiteral("document"));
  // The query goes out trimmed, and not at all when blank.
  server.clearRequests();
  (void)ids(QStringLiteral(" plan "));
  (void)ids(QStringLiteral("   "));
  QStringList queries;
  for (const QJsonValue& r : server.requests())
    if (r.toObject().value("path").toString() == u"/api/v1/chat/google/drive/files")
      queries.append(r.toObject().value("query").toString());
  EXPECT_EQ(queries, (QStringList{"q=plan", ""}));

  // An item without its keys is skipped; the rest of the reply is kept.
  server.setState(QJsonObject{{"google.drive_files", QJsonArray{QJsonObject{{"id", "broken"}},
                                                                QJsonObject{{"access", "anyone"},
                                                                            {"id", "f-ok"},
                                                                            {"kind", "pdf"},
                                                                            {"link", "https://drive.google.com/x"},
                                                                            {"mime_type", "application/pdf"},
                                                                            {"name", "Fine"}}}}});
  EXPECT_EQ(ids(QString()), QStringList{"f-ok"});

  server.setState(QJsonObject{{"google.status", QJsonObject{{"available", true}, {"connected", false}}}});
  try {
    (void)runTask(google->driveFiles(QString()));
    ADD_FAILURE() << "an unlinked account searched its Drive";
  } catch (const core::GoogleIntegrationError& e) {
    EXPECT_EQ(e.problem, core::GoogleProblem::connect);
  }
}

// The server's AI: a draft about one message or the room, a translation, and the refusal of an
// AI that is off, read as its code.
TEST_F(ChatActionsOnServer, AiDraftAndTranslationAndTheAiOff) {
  const std::shared_ptr<core::ApiClient> api = phone->container->read(core::apiClientProvider);
  server.clearRequests();
  const ai::AiText draft = runTask(ai::aiDraft(api, QStringLiteral("room-ops"), QStringLiteral("de-AT"), kLast));
  EXPECT_TRUE(draft.aiGenerated);
  EXPECT_FALSE(draft.text.isEmpty());
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()),
            (QJsonObject{{"instruction", QJsonValue::Null}, {"language", "de-AT"}, {"message_id", kLast}}));
  (void)runTask(ai::aiDraft(api, QStringLiteral("room-ops"), QStringLiteral("en"), std::nullopt));
  EXPECT_TRUE(bodyOf(loggedWrites(server, QStringLiteral("POST")).last())["message_id"].isNull());

  const ai::AiText translated = runTask(ai::aiTranslate(api, QStringLiteral("room-ops"), kLast, QStringLiteral("fr")));
  EXPECT_FALSE(translated.text.isEmpty());
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()), (QJsonObject{{"to", "fr"}}));

  server.setState(QJsonObject{{"chat.ai_off", true}});
  try {
    (void)runTask(ai::aiTranslate(api, QStringLiteral("room-ops"), kLast, QStringLiteral("fr")));
    ADD_FAILURE() << "an AI that is off translated";
  } catch (const ChatError& e) {
    EXPECT_EQ(e.code, QStringLiteral("VELK-CHAT-AI-OFF"));
    EXPECT_EQ(chatActionErrorKey(e), QStringLiteral("app.chat_collab.err_ai_off"));
  }
}

TEST_F(ChatActionsOnServer, GoogleSignInAddressAndMessageEmail) {
  const std::shared_ptr<GoogleChatService> google = phone->container->read(googleChatServiceProvider);
  const GoogleIntegrationStatus status = runTask(google->status());
  ASSERT_TRUE(status.installId);
  EXPECT_EQ(runTask(google->authorizationUrl(*status.installId)).host(), QStringLiteral("accounts.google.com"));

  // A country form of the sign-in host is the provider's own.
  server.setState(QJsonObject{{"google.authorization_url", "https://accounts.google.co.uk/o/oauth2"}});
  EXPECT_EQ(runTask(google->authorizationUrl(*status.installId)).host(), QStringLiteral("accounts.google.co.uk"));
  // Anything but the provider's own sign-in host over https is refused and never opened.
  for (const char* url : {"http://accounts.google.com/o/oauth2", "https://accounts.google.com.evil.example/",
                          "https://accounts.google.co.evil/", "https://user@accounts.google.com/",
                          "https://accounts.google.com:8443/", "https://evil.example/"}) {
    server.setState(QJsonObject{{"google.authorization_url", url}});
    try {
      (void)runTask(google->authorizationUrl(*status.installId));
      ADD_FAILURE() << url;
    } catch (const core::GoogleIntegrationError& e) {
      EXPECT_EQ(e.problem, core::GoogleProblem::generic) << url;
    }
  }

  // E-mailing a message: the fields split, the note trimmed or null.
  auto room = open(*phone, kRoom);
  server.clearRequests();
  const qint64 sent = runTask(google->emailMessage(
      *messageIn(*room, kLast),
      MessageEmail{"ann@example.com, bob@example.com;cat@example.com", " ,, ", " Pager ", "  ", true}));
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()),
            (QJsonObject{{"to", QJsonArray{"ann@example.com", "bob@example.com", "cat@example.com"}},
                         {"cc", QJsonArray{}},
                         {"subject", "Pager"},
                         {"note", QJsonValue::Null},
                         {"thread", false}}));

  // An encrypted message's text never goes out by mail: refused before any request.
  ChatMessage sealed = *messageIn(*room, kLast);
  sealed.encrypted = true;
  const qsizetype writes = loggedWrites(server).size();
  EXPECT_THROW(runTask(google->emailMessage(sealed, MessageEmail{"ann@example.com", {}, "x", {}, false})),
               core::GoogleIntegrationError);
  EXPECT_EQ(loggedWrites(server).size(), writes);
}

TEST_F(ChatActionsOnServer, PreviewImagesComeFromTheServerOncePerRoom) {
  const auto service = phone->container->read(chatImagesServiceProvider);
  LinkPreviewImages images(service);
  QByteArray first;
  QByteArray second;
  // Two previews with the same id: one request, both get the image.
  auto a = [&]() -> QCoro::Task<void> {
    QCoro::Task<QByteArray> t = images.image(QStringLiteral("lp-1"));
    first = co_await std::move(t);
  };
  auto b = [&]() -> QCoro::Task<void> {
    QCoro::Task<QByteArray> t = images.image(QStringLiteral("lp-1"));
    second = co_await std::move(t);
  };
  QCoro::Task<void> ta = a();
  QCoro::Task<void> tb = b();
  runTask(std::move(ta));
  runTask(std::move(tb));
  EXPECT_FALSE(first.isEmpty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(images.requested(), 1);
  EXPECT_EQ(server.state()["chat.preview_image_requests"].toInt(), 1);
  // A missing image is no error, just no bytes.
  EXPECT_TRUE(runTask(images.image(QStringLiteral("gone/../x"))).isEmpty());
  EXPECT_EQ(loggedRequests(server, QStringLiteral("GET")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/link-previews/gone%2F..%2Fx/image"));

  EXPECT_TRUE(runTask(service->stickerImage(QStringLiteral("st-1"))).has_value());
  EXPECT_FALSE(runTask(service->stickerImage(QStringLiteral("st-empty"))).has_value());
}

TEST_F(ChatActionsOnServer, SharingIntoRoomsAndPeopleSendsOnlyWhatFailedAgain) {
  ShareDelivery delivery = ShareDelivery::from(*phone->container);
  const SharedPayload payload{QStringLiteral("look at these"),
                              {{"a.txt", "one"}, {"b.txt", "two"}, {"c.txt", "three"}}};
  QList<QString> created;
  server.clearRequests();

  // File 0 fails the first time (the short text rides on file 1 as its caption); the second
  // attempt sends only file 0, without the text.
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/chat/rooms/room-ops/attachments"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  const ShareTarget ops{QStringLiteral("room:room-ops"), 0, kRoom, std::nullopt};
  // The first upload (file 0) would meet the fault: send the text and files in order.
  ShareOutcome first = runTask(delivery.deliverToTarget(ops, std::nullopt, payload, &created));
  ASSERT_TRUE(first.selection);
  EXPECT_FALSE(first.selection->textFailed);
  EXPECT_EQ(first.selection->failed, QSet<int>{0});
  EXPECT_EQ(first.selection->sent, (QSet<int>{1, 2}));
  ShareOutcome second = runTask(delivery.deliverToTarget(ops, first, payload, &created));
  EXPECT_TRUE(second.selection->complete());
  EXPECT_EQ(second.selection->sent, (QSet<int>{0, 1, 2}));
  int texts = 0;
  QList<bool> captioned;
  for (const QJsonObject& r : loggedWrites(server, QStringLiteral("POST"))) {
    texts += r["path"].toString() == u"/api/v1/chat/rooms/room-ops/messages";
    if (r["path"].toString() == u"/api/v1/chat/rooms/room-ops/attachments")
      captioned.append(QUrlQuery(r["query"].toString()).queryItemValue("caption", QUrl::FullyDecoded) ==
                       u"look at these");
  }
  EXPECT_EQ(texts, 0);
  EXPECT_EQ(captioned, (QList<bool>{true, true, false, false}));  // kept past the failed upload only
  EXPECT_EQ(created.size(), 3);

  // A long text is a message of its own; a caption that no file took counts as a failed text,
  // so the next attempt sends everything (nothing had arrived).
  server.clearRequests();
  const SharedPayload longText{QString(1001, u'w'), {{"d.txt", "four"}}};
  const ShareOutcome own = runTask(delivery.deliverToTarget(ops, std::nullopt, longText, &created));
  EXPECT_TRUE(own.selection->complete());
  EXPECT_EQ(loggedWrites(server, QStringLiteral("POST")).size(), 2);
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/chat/rooms/room-ops/attachments"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  const SharedPayload oneFile{QStringLiteral("caption"), {{"e.txt", "five"}}};
  const ShareOutcome lost = runTask(delivery.deliverToTarget(ops, std::nullopt, oneFile, &created));
  EXPECT_TRUE(lost.selection->textFailed);
  EXPECT_TRUE(lost.selection->sent.isEmpty());

  // A person without a room: their direct room is made first.
  const ShareTarget bob{QStringLiteral("person:u-bob"), 1, std::nullopt, QStringLiteral("u-bob")};
  const ShareOutcome toBob = runTask(delivery.deliverToTarget(bob, std::nullopt, {QStringLiteral("hi"), {}}, &created));
  ASSERT_TRUE(toBob.roomId);
  EXPECT_TRUE(toBob.selection->complete());
  EXPECT_EQ(runTask(phone->container->read(roomServiceProvider)->fetchMessages(*toBob.roomId)).items.last().body,
            QStringLiteral("hi"));
  // One whose room cannot be opened fails, and nothing is sent.
  const qsizetype writes = loggedWrites(server).size();
  const ShareTarget self{QStringLiteral("person:u-demo"), 2, std::nullopt, QStringLiteral("u-demo")};
  const ShareOutcome none = runTask(delivery.deliverToTarget(self, std::nullopt, payload, &created));
  EXPECT_TRUE(none.failed);
  EXPECT_FALSE(none.selection);
  EXPECT_EQ(loggedWrites(server).size(), writes + 1);  // only the refused room creation
}

TEST_F(ChatActionsOnServer, SharingIntoAnEncryptedRoomNeverSendsPlaintext) {
  // The room turns encrypted; this device has no session for it.
  server.control("POST", "chat/rooms/room-dm-ann/e2e", QJsonObject{{"enabled", true}});
  ShareDelivery delivery = ShareDelivery::from(*phone->container);
  server.clearRequests();
  const ShareTarget ann{QStringLiteral("room:room-dm-ann"), 0, QStringLiteral("room-dm-ann"), std::nullopt};
  const ShareOutcome out =
      runTask(delivery.deliverToTarget(ann, std::nullopt, {QStringLiteral("secret"), {{"a.txt", "x"}}}, nullptr));
  ASSERT_TRUE(out.selection);
  EXPECT_TRUE(out.selection->textFailed);
  EXPECT_TRUE(loggedWrites(server).isEmpty());
}

TEST_F(ChatActionsOnServer, ForwardingPlainByIdAndDecryptedTextOnlyWhenAgreed) {
  auto source = open(*phone, kRoom);
  auto dm = open(*laptop, QStringLiteral("room-dm-ann"));
  bothListening();
  QList<ConfirmRequest> asked;
  bool agree = false;
  Forwarding forwarding = Forwarding::from(*phone->container, [&](ConfirmRequest q) -> QCoro::Task<bool> {
    asked.append(q);
    co_return agree;
  });
  server.clearRequests();

  // Plain messages go by id, in seq order; the server copies them into each target.
  const QList<ChatMessage> picked{*messageIn(*source, kLast), *messageIn(*source, QStringLiteral("room-ops.m39"))};
  ForwardReport report =
      runTask(forwarding.forward(kRoom, picked, {}, {QStringLiteral("room-dm-ann")}, {QStringLiteral("u-bob")}));
  EXPECT_EQ(report.reached, 2);
  EXPECT_EQ(report.failed, 0);
  const QList<QJsonObject> forwards = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(forwards.size(), 1);
  EXPECT_EQ(bodyOf(forwards[0]), (QJsonObject{{"message_ids", QJsonArray{"room-ops.m39", "room-ops.m40"}},
                                              {"room_id", "room-ops"},
                                              {"to_room_ids", QJsonArray{"room-dm-ann"}},
                                              {"to_user_ids", QJsonArray{"u-bob"}}}));
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_TRUE(waitUntil([&] { return dm->messages().last().body == u"Pager is quiet"; }));
  EXPECT_EQ(dm->messages().last().forwarded, true);

  // Decrypted text into a plain room: asked first; refused, nothing goes.
  ChatMessage sealed = *messageIn(*source, QStringLiteral("room-ops.m38"));
  sealed.encrypted = true;
  ChatMessage unreadable = *messageIn(*source, QStringLiteral("room-ops.m37"));
  unreadable.encrypted = true;
  const QHash<QString, QString> plaintexts{{sealed.id, QStringLiteral("the decrypted words")}};
  server.clearRequests();
  report = runTask(forwarding.forward(kRoom, {sealed, unreadable}, plaintexts, {QStringLiteral("room-dm-ann")}, {}));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].confirmKey, QStringLiteral("app.chat_collab.forward_plain_confirm"));
  EXPECT_EQ(report.reached, 0);
  EXPECT_EQ(report.failed, 1);
  EXPECT_EQ(report.skipped, 1);
  EXPECT_TRUE(loggedWrites(server, QStringLiteral("POST")).isEmpty());

  // Agreed: the text goes as a new message, and no forward request.
  agree = true;
  report = runTask(forwarding.forward(kRoom, {sealed}, plaintexts, {QStringLiteral("room-dm-ann")}, {}));
  EXPECT_EQ(report.reached, 1);
  const QList<QJsonObject> sends = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(sends.size(), 1);
  EXPECT_EQ(sends[0]["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-dm-ann/messages"));
  EXPECT_EQ(bodyOf(sends[0])["body"].toString(), QStringLiteral("the decrypted words"));
}

namespace {

// Makes the stand-in server report the room as end-to-end encrypted.
void markEncrypted(tarn::test::DevServerProcess& server, const QString& roomId) {
  server.control("POST", "chat/rooms/" + roomId + "/e2e", QJsonObject{{"enabled", true}});
}

}  // namespace

TEST_F(ChatActionsOnServer, SendLaterAndNotificationRepliesKeepEncryptedRoomsEncrypted) {
  auto plain = open(*phone, kRoom);
  MessageActions actions = MessageActions::forRoom(*phone->container, plain);
  server.clearRequests();
  const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
  ActionNotice n = runTask(actions.sendLater(QStringLiteral("  tomorrow  "), later, std::nullopt, {}));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.later_set"));
  const QJsonObject scheduled = bodyOf(loggedWrites(server, QStringLiteral("POST")).last());
  EXPECT_EQ(scheduled["body"].toString(), QStringLiteral("  tomorrow  "));
  EXPECT_EQ(scheduled["room_id"].toString(), kRoom);
  EXPECT_TRUE(scheduled["send_at"].toString().endsWith(u'Z'));
  EXPECT_EQ(runTask(actions.sendLater(QStringLiteral("   "), later, std::nullopt, {})).toastKey,
            QStringLiteral("app.chat_collab.later_empty"));

  const std::shared_ptr<ChatRoomsService> rooms = phone->container->read(roomServiceProvider);
  // A notification reply: its client id from the reply id, the same twice, posted once.
  EXPECT_TRUE(runTask(sendNotificationReply(rooms, {}, kRoom, QStringLiteral(" on my way "), QStringLiteral("r1"))));
  EXPECT_TRUE(runTask(sendNotificationReply(rooms, {}, kRoom, QStringLiteral(" on my way "), QStringLiteral("r1"))));
  QStringList ids;
  for (const QJsonObject& r : loggedWrites(server, QStringLiteral("POST")))
    if (r["path"].toString().endsWith("/messages")) ids.append(bodyOf(r)["client_id"].toString());
  EXPECT_EQ(ids, (QStringList{"notif-r1", "notif-r1"}));
  EXPECT_EQ(server.state()["chat.repeats"].toInt(), 1);
  EXPECT_FALSE(runTask(sendNotificationReply(rooms, {}, kRoom, QStringLiteral("   "), QStringLiteral("r2"))));

  // An encrypted room: neither goes out in plaintext.
  markEncrypted(server, QStringLiteral("room-dm-ann"));
  auto sealed = open(*phone, QStringLiteral("room-dm-ann"));
  ASSERT_EQ(sealed->e2eEnabled(), true);
  MessageActions sealedActions = MessageActions::forRoom(*phone->container, sealed);
  server.clearRequests();
  n = runTask(sealedActions.sendLater(QStringLiteral("secret"), later, std::nullopt, {}));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.later_encrypted"));
  EXPECT_FALSE(runTask(
      sendNotificationReply(rooms, {}, QStringLiteral("room-dm-ann"), QStringLiteral("secret"), QStringLiteral("r3"))));
  // With the device's encryptor, the reply goes as ciphertext.
  RoomEncryptor encryptor = [](QString, QString plaintext) -> QCoro::Task<std::optional<QString>> {
    co_return QString::fromLatin1(plaintext.toUtf8().toBase64());
  };
  EXPECT_TRUE(runTask(sendNotificationReply(rooms, encryptor, QStringLiteral("room-dm-ann"), QStringLiteral("secret"),
                                            QStringLiteral("r4"))));
  const QList<QJsonObject> posts = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(bodyOf(posts[0])["encrypted"], QJsonValue(true));
  EXPECT_FALSE(bodyOf(posts[0])["body"].toString().contains("secret"));
}

TEST_F(ChatActionsOnServer, SavedItemsListsAndTheirEdits) {
  auto room = open(*phone, kRoom);
  MessageActions actions = MessageActions::forRoom(*phone->container, room);
  const std::shared_ptr<ChatCollabService> collab = phone->container->read(collabServiceProvider);
  EXPECT_TRUE(runTask(collab->listStarred()).isEmpty());

  // Saved messages, gathered over pages of 50.
  for (int seq = 1; seq <= 40; ++seq)
    (void)runTask(collab->setStar(kRoom, QStringLiteral("room-ops.m%1").arg(seq), true));
  const QList<MessageRefItem> saved = runTask(collab->listStarred());
  EXPECT_EQ(saved.size(), 40);
  EXPECT_EQ(saved[0].roomName, QStringLiteral("Ops"));
  (void)runTask(collab->setStar(kRoom, kLast, false));
  EXPECT_EQ(runTask(collab->listStarred()).size(), 39);

  // Reminders and scheduled messages, changed against their versions.
  (void)runTask(actions.remindMessage(*messageIn(*room, kLast), ReminderTime{std::nullopt, 20}));
  const QList<Reminder> reminders = runTask(collab->listReminders());
  ASSERT_EQ(reminders.size(), 1);
  runTask(collab->deleteReminder(reminders[0].id));
  EXPECT_TRUE(runTask(collab->listReminders()).isEmpty());

  (void)runTask(
      actions.sendLater(QStringLiteral("later"), QDateTime::currentDateTime().addSecs(600), std::nullopt, {}));
  QList<ScheduledMessage> scheduled = runTask(collab->listScheduled());
  ASSERT_EQ(scheduled.size(), 1);
  server.clearRequests();
  const ScheduledMessage moved = runTask(collab->updateScheduled(
      scheduled[0].id, std::nullopt, QDateTime::currentDateTime().addSecs(1200), scheduled[0].version));
  EXPECT_EQ(moved.body, QStringLiteral("later"));
  const QJsonObject patch = loggedWrites(server, QStringLiteral("PATCH")).last();
  EXPECT_EQ(patch["headers"].toObject()["if-match"].toString(), QStringLiteral("\"v%1\"").arg(scheduled[0].version));
  EXPECT_EQ(bodyOf(patch)["body"], QJsonValue(QJsonValue::Null));
  // The old version is stale now.
  try {
    runTask(collab->deleteScheduled(scheduled[0].id, scheduled[0].version));
    ADD_FAILURE() << "a stale version deleted the message";
  } catch (const ChatError& e) {
    EXPECT_EQ(e.code, QStringLiteral("VELK-PRECONDITION-FAILED"));
  }
  runTask(collab->deleteScheduled(moved.id, moved.version));
  EXPECT_TRUE(runTask(collab->listScheduled()).isEmpty());

  // Followed threads.
  auto thread = ThreadState::create(*phone->container, kRoom, kLast);
  EXPECT_TRUE(runTask(thread->sendReply(QStringLiteral("a reply"))));
  const QList<ThreadListItem> threads = runTask(collab->listThreads());
  ASSERT_EQ(threads.size(), 1);
  EXPECT_EQ(threads[0].root.id, kLast);
}

TEST_F(ChatActionsOnServer, MentionCandidatesAndRoomCalls) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded && laptop->rooms().loaded; }));
  bothListening();
  const std::shared_ptr<ChatCollabService> collab = phone->container->read(collabServiceProvider);
  server.clearRequests();
  const MentionCandidates candidates = runTask(collab->mentionCandidates(kRoom));
  EXPECT_TRUE(candidates.allAllowed);
  QStringList names;
  for (const MentionCandidate& m : candidates.members) names.append(m.displayName);
  EXPECT_EQ(names, (QStringList{"Ann", "Bob"}));
  // Found by its path: the rooms the two devices listen to may ask for their pages meanwhile.
  QStringList mentionQueries;
  for (const QJsonObject& req : loggedRequests(server, QStringLiteral("GET")))
    if (req["path"].toString().endsWith("/mention-candidates")) mentionQueries.append(req["query"].toString());
  EXPECT_EQ(mentionQueries, QStringList{"q=&limit=8"});

  const CallTargets targets = runTask(phone->container->read(roomServiceProvider)->getCallTargets(kRoom));
  EXPECT_EQ(targets.members.size(), 2);
  ASSERT_TRUE(targets.conference);
  EXPECT_EQ(targets.conference->name, QStringLiteral("Ops"));

  // A call from the room: the other device's list shows the room's running call.
  const ChatCall call = runTask(collab->startRoomCall(kRoom, true));
  EXPECT_TRUE(call.video);
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()), (QJsonObject{{"video", true}}));
  EXPECT_EQ(runTask(collab->getChatCall(call.id)).id, call.id);
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->activeCallId == call.id; }));
}

TEST_F(ChatActionsOnServer, TaskProvidersOrNoneWhenTheServerFails) {
  const std::shared_ptr<ChatCollabService> collab = phone->container->read(collabServiceProvider);
  EXPECT_EQ(runTask(collab->taskProviders()), (QList<QString>{"jira", "crm"}));
  platform::AsyncValue<QList<QString>> shared = phone->container->read(taskProvidersProvider);
  ASSERT_TRUE(waitUntil([&] {
    shared = phone->container->read(taskProvidersProvider);
    return shared.hasValue();
  }));
  EXPECT_EQ(shared.value().size(), 2);
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/chat/task-providers"}, {"mode", "fail"}, {"status", 503}, {"count", 1}});
  EXPECT_TRUE(runTask(collab->taskProviders()).isEmpty());
  // A list holding anything but texts fails as a whole; the shared list is then empty.
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/chat/task-providers"},
                              {"status", 200},
                              {"body", QJsonObject{{"providers", QJsonArray{"jira", 7}}}},
                              {"count", 1000}});
  EXPECT_THROW(runTask(collab->taskProviders()), tarn::core::DecodeError);
  phone->container->invalidate(taskProvidersProvider);
  EXPECT_TRUE(waitUntil([&] {
    shared = phone->container->read(taskProvidersProvider);
    return !shared.isLoading() && shared.hasValue() && shared.value().isEmpty();
  }));
}

// Another member reads on: the server announces the moved mark and the open room reads its
// detail again, so the receipts of own messages follow without waiting for a poll.
TEST(ChatRoomOnServer, AnotherMembersReadReachesTheOpenRoom) {
  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}};
  server.control("POST", QStringLiteral("chat/members/u-alex"), QJsonObject{{"last_read_seq", 1}});
  ChatSession phone(server, QStringLiteral("a1"));
  phone.rooms();
  auto room = ChatRoomState::create(QStringLiteral("room-dm-alex"),
                                    chatRoomDepsFrom(*phone.container, phone.me, platform::systemClock()));
  room->open();
  const std::shared_ptr<void> closing(nullptr, [&](void*) { room->dispose(); });
  ASSERT_TRUE(chat::test::chatSocketsOpen(server, 1));
  ASSERT_TRUE(waitUntil([&] { return room->loaded() && room->detail().has_value(); }));
  const auto alexsMark = [&] {
    for (const ChatMember& m : room->detail()->members)
      if (m.userId == u"u-alex") return m.lastReadSeq;
    return qint64(-1);
  };
  ASSERT_EQ(alexsMark(), 1);

  const QByteArray alex = server.signIn(QStringLiteral("alex@example.com"), QStringLiteral("alex"));
  ASSERT_EQ(server.plain("POST", QStringLiteral("/api/v1/chat/rooms/room-dm-alex/read"), R"({"seq":3})", alex).status,
            200);
  EXPECT_TRUE(waitUntil([&] { return alexsMark() == 3; })) << alexsMark();
}
