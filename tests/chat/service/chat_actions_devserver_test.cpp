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
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_list_actions.h"
#include "app/chat/service/share_delivery.h"
#include "app/chat/service/thread_state.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/chat/service/chat_actions_fixture.h"
#include "tests/chat/service/chat_session_support.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::chat::test::answering;
using tarn::chat::test::bodyOf;
using tarn::chat::test::ChatActionsOnServer;
using tarn::chat::test::ChatSession;
using tarn::chat::test::emojiList;
using tarn::chat::test::kLast;
using tarn::chat::test::kRoom;
using tarn::chat::test::loggedRequests;
using tarn::chat::test::loggedWrites;
using tarn::chat::test::messageIn;
using tarn::test::runTask;
using tarn::test::waitUntil;

// Phone and laptop are two sessions of one user, so a reaction set on the phone counts as the
// user's own on the laptop. The test relies on this twice: both lists must show the same text, and
// a tap on the laptop removes what the phone added.
TEST_F(ChatActionsOnServer, ReactionsReachTheServerAndTheOtherDevice) {
  auto mine = open(*phone, kRoom);
  auto other = open(*laptop, kRoom);
  bothListening();
  MessageActions actions = actionsOn(*phone, mine);
  const QString heart = quickReactions().at(1);
  // Opening the rooms makes requests of its own. The log is emptied here so that the count of
  // POSTs below covers the tap alone.
  server.clearRequests();

  ActionNotice n = runTask(actions.toggleReaction(*messageIn(*mine, kLast), heart));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  // No wait on the acting side: the task may not finish before its own list holds the reaction.
  // The other session learns of it through the server, so its check polls.
  EXPECT_EQ(emojiList(messageIn(*mine, kLast)), heart + QStringLiteral("x1*"));
  const QList<QJsonObject> posts = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(posts[0]["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-ops/messages/room-ops.m40/reactions"));
  EXPECT_EQ(bodyOf(posts[0]), (QJsonObject{{"emoji", heart}}));  // with its variation selector
  EXPECT_TRUE(waitUntil([&] { return emojiList(messageIn(*other, kLast)) == heart + QStringLiteral("x1*"); }))
      << emojiList(messageIn(*other, kLast)).toStdString();

  // Who reacted, from the other device.
  MessageActions fromLaptop = actionsOn(*laptop, other);
  // An absent cursor asks for the first page. One person reacted, so that page also has to be the
  // last and carry no next cursor.
  const ReactorsPage who =
      runTask(laptop->container->read(collabServiceProvider)->reactorsPage(kRoom, kLast, heart, std::nullopt));
  ASSERT_EQ(who.items.size(), 1);
  EXPECT_EQ(who.items[0].displayName, QStringLiteral("Demo User"));
  EXPECT_FALSE(who.nextCursor);

  // Mine already: the same tap removes it, the emoji going as the query value.
  server.clearRequests();
  // Add or remove is decided by whether the reaction is already the user's own, so this step needs
  // the laptop's list to have caught up in the wait above. With a stale list the same call would
  // add instead.
  n = runTask(fromLaptop.toggleReaction(*messageIn(*other, kLast), heart));
  EXPECT_EQ(emojiList(messageIn(*other, kLast)), QString());
  const QList<QJsonObject> deletes = loggedWrites(server, QStringLiteral("DELETE"));
  ASSERT_EQ(deletes.size(), 1);
  // FullyDecoded undoes any percent-encoding left in the query, so the comparison is with the
  // plain emoji text.
  EXPECT_EQ(QUrlQuery(deletes[0]["query"].toString()).queryItemValue("emoji", QUrl::FullyDecoded), heart);
  EXPECT_TRUE(deletes[0]["body_text"].toString().isEmpty());
  EXPECT_TRUE(waitUntil([&] { return emojiList(messageIn(*mine, kLast)).isEmpty(); }));
}

// Each kind of change that takes a message away has its own target: m39 is deleted and m38 hidden,
// while m40 (kLast) stays in the list for saving, pinning and the refused deletes. Reusing one
// message would make a later step depend on an earlier one.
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
  // The message is looked up again for every action, because the earlier copy does not follow
  // changes in the list and would still say it is not saved.
  n = runTask(actions.setStarred(*messageIn(*mine, kLast), false));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.unsaved_toast"));
  EXPECT_NE(messageIn(*mine, kLast)->starred, true);

  // Pinning: the room's detail comes again with the pin, on both devices.
  n = runTask(actions.setPinned(kLast, true));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  // Checked without waiting, so setPinned has to bring the room's new detail into the acting
  // session before its task ends. Only the laptop may lag behind.
  EXPECT_EQ(mine->detail()->room.pinnedMessageId, kLast);
  EXPECT_TRUE(waitUntil([&] { return other->detail()->room.pinnedMessageId == kLast; }));

  // Deleting someone else's message as the room's owner: the reply's copy replaces it.
  const QString theirs = QStringLiteral("room-ops.m39");
  // Guards the premise of this step: if the fixture made m39 the user's own message, the delete
  // would pass without showing what an owner may do to the messages of others.
  ASSERT_NE(messageIn(*mine, theirs)->senderUserId, phone->me);
  QList<ConfirmRequest> asked;
  // The bool says whether a hold applies, and the last argument stands in for the confirmation
  // dialog: it answers yes and records what it was asked, so the test can check that one question
  // was put and with which button text.
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, theirs), false, answering(true, &asked)));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].confirmKey, QStringLiteral("app.chat_extras.delete"));
  // A message deleted for everyone stays in the list, marked as deleted. Hiding, further down,
  // takes the row out altogether.
  EXPECT_TRUE(messageIn(*mine, theirs)->isDeleted());
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, theirs)->isDeleted(); }));

  // Not confirmed, or under a hold: nothing is sent.
  server.clearRequests();
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, kLast), false, answering(false)));
  EXPECT_TRUE(n.cancelled);
  // The answer here would be yes, so it is the hold alone that stops the delete. The notice asks
  // for the hold dialog instead of reporting an error.
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, kLast), true, answering(true)));
  EXPECT_TRUE(n.holdDialog);
  // Without a method the helper is asked for writes in general, so this one check covers both
  // refused attempts since the log was emptied.
  EXPECT_TRUE(loggedWrites(server).isEmpty());

  // Hiding for me: gone from this list, and from the other device's next load.
  const QString hidden = QStringLiteral("room-ops.m38");
  n = runTask(actions.hideMessage(*messageIn(*mine, hidden), answering(true)));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  EXPECT_FALSE(messageIn(*mine, hidden));
  ASSERT_EQ(loggedWrites(server).size(), 1);
  EXPECT_TRUE(loggedWrites(server)[0]["path"].toString().endsWith("/messages/room-ops.m38/hide"));
  // The laptop is made to load its list afresh, since hiding is not expected to reach it as a live
  // update. The server has to leave the message out of what it returns.
  runTask(other->history().loadInitial());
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
  // The message has sequence 40. Ann's mark of 40 reaches it, so her line says read and comes
  // first; Bob's mark of 38 falls short, and his line is the not-delivered one. The signed-in
  // user, whose id is passed in, gets no row.
  EXPECT_EQ(lines, (QStringList{"u-ann:app.chat_extras.receipt_read", "u-bob:app.chat_extras.receipt_not_delivered"}));
  QStringList receiptQueries;
  for (const QJsonObject& req : loggedRequests(server, QStringLiteral("GET")))
    if (req["path"].toString().endsWith("/receipts")) receiptQueries.append(req["query"].toString());
  // The log was not emptied in this test, so equality with a single entry also means that opening
  // the room asked for no receipts; they are fetched when the list is shown.
  EXPECT_EQ(receiptQueries, QStringList{"seq=40"});

  // With a count of 1 the fault answers one matching request and is then used up, so later
  // requests to the same path get through again.
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/chat/rooms/room-ops/receipts"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  const MessageActions::Receipts failed = runTask(actions.showReceipts(*messageIn(*mine, kLast), phone->me));
  // Rows are absent, not empty, after a failure. An empty list would read as a message nobody else
  // has to see.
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
  // The 403 is turned into the kind "forbidden" and the number itself is left out of the notice,
  // so code that shows this error has to go by the kind.
  EXPECT_FALSE(n.error->status);
  EXPECT_TRUE(messageIn(*mine, kLast)->reactions.isEmpty());

  // A server without per-message pins: the room's single pin instead, with If-Match "*".
  server.addFault(QJsonObject{{"method", "PUT"},
                              {"path", "/api/v1/chat/rooms/room-ops/pins/room-ops.m40"},
                              {"mode", "fail"},
                              {"status", 404},
                              {"count", 1}});
  server.clearRequests();
  // One call makes two requests here. The per-message PUT meets the 404, which is taken as a
  // missing route and not as an error, and a second PUT goes to the room's single pin with the
  // message id in the body.
  n = runTask(actions.setPinned(kLast, true));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  const QList<QJsonObject> puts = loggedWrites(server, QStringLiteral("PUT"));
  // The first entry is the refused per-message request, which the server logs too, so the fallback
  // is the second.
  ASSERT_EQ(puts.size(), 2);
  EXPECT_EQ(puts[1]["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-ops/pin"));
  EXPECT_EQ(bodyOf(puts[1]), (QJsonObject{{"message_id", kLast}}));
  EXPECT_EQ(puts[1]["headers"].toObject()["if-match"].toString(), QStringLiteral("*"));
  EXPECT_EQ(mine->detail()->room.pinnedMessageId, kLast);

  // Deleting a message that is gone answers with the server's code, for a toast.
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, kLast), false, answering(true)));
  ASSERT_EQ(n.report, ActionNotice::Report::none);
  // A different message is used for the failing delete because m40 has just been deleted
  // successfully, and the last check needs one that is still intact.
  server.addFault(QJsonObject{{"method", "DELETE"},
                              {"path", "/api/v1/chat/rooms/room-ops/messages/room-ops.m39"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  n = runTask(actions.deleteForEveryone(*messageIn(*mine, QStringLiteral("room-ops.m39")), false, answering(true)));
  EXPECT_EQ(n.report, ActionNotice::Report::actionError);
  // The row may be marked as deleted only on the server's word. After the 500 it has to look as it
  // did before the tap.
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
  // The provider keeps the list it has read, so every read first invalidates it. Without that the
  // later calls would return the first list and never meet the faults set up for them.
  const auto readPins = [&] {
    c.invalidate(pinnedIdsProvider(kRoom));
    return runTask(c.future(pinnedIdsProvider(kRoom)));
  };
  // The pin set last stands first: m38 was pinned by the phone, then m40 by the laptop. The phone
  // sees both because it asks the server and does not rely on its own actions.
  EXPECT_EQ(readPins(), (QStringList{kLast, older}));

  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/chat/rooms/room-ops/pins"},
                              {"mode", "fail"},
                              {"status", 404},
                              {"count", 1}});
  // Only the 404 leads to the single pin, which is m40 because that was pinned after m38. The list
  // shrinks to one entry although the server still holds two pins.
  EXPECT_EQ(readPins(), QStringList{kLast});

  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/chat/rooms/room-ops/pins"},
                              {"mode", "fail"},
                              {"status", 503},
                              {"count", 1}});
  // A 503 must not take the same way as the 404, or a passing outage would look like a room with
  // just one pin.
  EXPECT_THROW(readPins(), core::ApiFailure);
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
  // The same form object is used for both tries, since the client id is tied to an unchanged
  // question. A fresh id for each try could leave two polls if the first request had been stored
  // and only its reply lost.
  const MessageActions::PollForm form{
      QStringLiteral("Lunch?"), {QStringLiteral("Pizza"), QStringLiteral("Soup")}, false, false, std::nullopt};
  ActionNotice n = runTask(actions.createPoll(form));
  EXPECT_EQ(n.report, ActionNotice::Report::actionErrorToast);
  n = runTask(actions.createPoll(form));
  EXPECT_EQ(n.report, ActionNotice::Report::none);
  const QList<QJsonObject> polls = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(polls.size(), 2);
  EXPECT_EQ(bodyOf(polls[0])["client_id"], bodyOf(polls[1])["client_id"]);
  // No closing time was given in the form, and the field is sent as an explicit null, not left
  // out.
  EXPECT_EQ(bodyOf(polls[1])["closes_at"], QJsonValue(QJsonValue::Null));
  // This is a copy and goes stale with the first vote, so from here on only its id is used and the
  // poll's state is read from the list.
  const ChatMessage pollMessage = mine->messages().last();
  ASSERT_TRUE(pollMessage.poll);
  EXPECT_EQ(pollMessage.poll->question, QStringLiteral("Lunch?"));
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, pollMessage.id).has_value(); }));

  // Voting: the tapped option, then the same tap withdraws it; the other device follows.
  n = runTask(actions.votePoll(*messageIn(*mine, pollMessage.id), 1));
  // Options are counted from zero, so 1 is "Soup". The request carries the whole set of chosen
  // options: [1] for the vote, and an empty list, still by PUT, when the second tap withdraws it.
  EXPECT_EQ(messageIn(*mine, pollMessage.id)->poll->myVotes, QList<qint64>{1});
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("PUT")).last()), (QJsonObject{{"options", QJsonArray{1}}}));
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, pollMessage.id)->poll->options[1].votes == 1; }));
  n = runTask(actions.votePoll(*messageIn(*mine, pollMessage.id), 1));
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("PUT")).last()), (QJsonObject{{"options", QJsonArray{}}}));
  EXPECT_TRUE(messageIn(*mine, pollMessage.id)->poll->myVotes.isEmpty());

  // Closed: a vote is refused with the server's code and the card stays closed.
  n = runTask(actions.closePoll(*messageIn(*mine, pollMessage.id)));
  EXPECT_TRUE(messageIn(*mine, pollMessage.id)->poll->closed);
  // Option 0 was not chosen before, so a vote wrongly kept after the refusal would show up in
  // myVotes below.
  n = runTask(actions.votePoll(*messageIn(*mine, pollMessage.id), 0));
  ASSERT_EQ(n.report, ActionNotice::Report::actionErrorToast);
  EXPECT_EQ(n.error->code, QStringLiteral("VELK-CHAT-POLL-CLOSED"));
  EXPECT_TRUE(messageIn(*mine, pollMessage.id)->poll->myVotes.isEmpty());
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, pollMessage.id)->poll->closed; }));

  // A task from a message: the title as typed (blank goes as null), the task on the message.
  QString offeredTitle;
  // This lambda is a coroutine, and its captures live in the closure object, not in the
  // coroutine's frame. It is therefore a named local that outlives each runTask call; a temporary
  // destroyed while the coroutine was suspended would leave a dangling reference.
  auto taskForm = [&offeredTitle](QList<QString>,
                                  QString title) -> QCoro::Task<std::optional<MessageActions::TaskForm>> {
    offeredTitle = title;
    // The spaces are deliberate: " 555 " has to reach the server as "555", and a title of blanks
    // only as null.
    co_return MessageActions::TaskForm{QStringLiteral(" 555 "), QStringLiteral("jira"), QStringLiteral("   ")};
  };
  n = runTask(actions.createTask(*messageIn(*mine, kLast), {QStringLiteral("jira")}, taskForm));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.task_done"));
  // The form is handed a suggested title, taken from the message, before the user types anything.
  // The blank title returned by the form does not fall back to it in the request.
  EXPECT_EQ(offeredTitle, QStringLiteral("Pager is quiet"));
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()),
            (QJsonObject{{"contact_number", "555"}, {"provider", "jira"}, {"title", QJsonValue::Null}}));
  ASSERT_TRUE(messageIn(*mine, kLast)->tasks);
  EXPECT_EQ(messageIn(*mine, kLast)->tasks->size(), 1);
  EXPECT_TRUE(waitUntil([&] { return messageIn(*other, kLast)->tasks.has_value(); }));
  // With an empty list of providers the outcome is the "unavailable" toast, even though the form
  // passed in would have returned a complete answer.
  n = runTask(actions.createTask(*messageIn(*mine, kLast), {}, taskForm));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.err_task_unavailable"));

  // A reminder in 20 minutes: the server's due time comes back for the toast.
  n = runTask(actions.remindMessage(*messageIn(*mine, kLast), ReminderTime{std::nullopt, 20}));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.reminder_set"));
  ASSERT_TRUE(n.remindAt);
  // Twenty minutes were asked for and the check wants more than nineteen, which leaves a minute
  // for the time the request takes and for rounding of the due time.
  EXPECT_GT(n.remindAt->dateTime(), QDateTime::currentDateTimeUtc().addSecs(19 * 60));
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()),
            (QJsonObject{{"at", QJsonValue::Null}, {"in_minutes", 20}}));
  // A reminder has either a fixed time or a number of minutes, with the other one absent. This one
  // uses the fixed time, sixty seconds in the past, which the server has to refuse.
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
  // Both threads must have finished their first load before the reply is sent. Otherwise the
  // laptop could pick the reply up in that load, and the test would pass without any live update.
  ASSERT_TRUE(waitUntil([&] { return mine->loaded() && other->loaded(); }));
  ASSERT_TRUE(mine->root());
  EXPECT_TRUE(mine->replies().isEmpty());
  server.clearRequests();

  // Blank text sends nothing; a reply also into the room carries its parent and the flag.
  EXPECT_FALSE(runTask(mine->sendReply(QStringLiteral("   "))));
  mine->setAlsoInChat(true);
  // The "@here" typed in the text also has to become the request's mention_scope, while the body
  // keeps it as typed. Having replied, the user follows the thread without asking to.
  EXPECT_TRUE(runTask(mine->sendReply(QStringLiteral("on it @here"))));
  ASSERT_EQ(mine->replies().size(), 1);
  EXPECT_TRUE(mine->following());
  const QList<QJsonObject> sends = loggedWrites(server, QStringLiteral("POST"));
  // At least one, because sending may be followed by other POSTs. The reply has to be the first of
  // them, which also shows that the blank text before it sent nothing.
  ASSERT_GE(sends.size(), 1);
  const QJsonObject body = bodyOf(sends[0]);
  EXPECT_EQ(body["parent_id"].toString(), kLast);
  EXPECT_EQ(body["also_send_to_chat"], QJsonValue(true));
  EXPECT_EQ(body["mention_scope"].toString(), QStringLiteral("here"));
  EXPECT_EQ(mine->replies()[0].alsoInChat, true);

  // The other device's open thread reloads on the new message, and its root counts the reply.
  EXPECT_TRUE(waitUntil([&] { return other->replies().size() == 1; }));
  // Not waited for separately: once the reply is visible, the root's count must already be right,
  // so a change that updates the two at different moments would make this check unstable.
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
  // load() is awaited directly and the thread is never opened, so the failure is settled when the
  // task ends and nothing has to be polled.
  runTask(missing->load());
  EXPECT_TRUE(missing->failed());
  // The two threads that were opened are disposed of here, while the sessions whose containers
  // they were created from still exist.
  mine->dispose();
  other->dispose();
}

// Two kinds of failure are told apart: a server error gives an empty list from the service,
// whereas a reply of the wrong shape throws. The shared provider turns the second into an empty
// list as well, so its readers see no error.
TEST_F(ChatActionsOnServer, TaskProvidersOrNoneWhenTheServerFails) {
  const std::shared_ptr<ChatCollabService> collab = phone->container->read(collabServiceProvider);
  EXPECT_EQ(runTask(collab->taskProviders()), (QList<QString>{"jira", "crm"}));
  platform::AsyncValue<QList<QString>> shared = phone->container->read(taskProvidersProvider);
  // The shared value is loaded asynchronously and the first read may find it still loading, so it
  // is read again until it has a value.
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
  // Drops the good list of two read earlier; without this the provider would go on returning it
  // and the wait below would run out.
  phone->container->invalidate(taskProvidersProvider);
  EXPECT_TRUE(waitUntil([&] {
    shared = phone->container->read(taskProvidersProvider);
    // Loading is ruled out explicitly, so that the check looks at the outcome of the new read and
    // not at a state in between.
    return !shared.isLoading() && shared.hasValue() && shared.value().isEmpty();
  }));
}

// Another member reads on: the server announces the moved mark and the open room reads its
// detail again, so the receipts of own messages follow without waiting for a poll.
TEST(ChatRoomOnServer, AnotherMembersReadReachesTheOpenRoom) {
  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}};
  // Alex's mark is set to 1 before the session starts, so the room opens with a known value and
  // the later move to 3 is a visible change.
  server.control("POST", QStringLiteral("chat/members/u-alex"), QJsonObject{{"last_read_seq", 1}});
  ChatSession phone(server, QStringLiteral("a1"));
  phone.rooms();
  auto room = ChatRoomState::create(QStringLiteral("room-dm-alex"),
                                    chatRoomDepsFrom(*phone.container, phone.me, platform::systemClock()));
  room->open();
  // A shared_ptr runs its deleter even for a null pointer, which a unique_ptr would not. The room
  // is thus disposed of on every way out, including a failed ASSERT, and before the session and
  // the server, which were declared earlier and so are destroyed later.
  const std::shared_ptr<void> closing(nullptr, [&](void*) { room->dispose(); });
  // The socket has to be open before Alex reads on; an announcement made earlier could be missed,
  // and the wait at the end would then depend on something else refreshing the detail.
  ASSERT_TRUE(chat::test::chatSocketsOpen(server, 1));
  ASSERT_TRUE(waitUntil([&] { return room->history().loaded() && room->detail().has_value(); }));
  // Looks into the room's current detail at every call, so it sees a detail that has been
  // replaced. The -1 for a missing member matches neither expected mark.
  const auto alexsMark = [&] {
    for (const ChatMember& m : room->detail()->members)
      if (m.userId == u"u-alex") return m.lastReadSeq;
    return qint64(-1);
  };
  ASSERT_EQ(alexsMark(), 1);

  // Alex needs no client session of his own: a plain request with his sign-in is enough, so the
  // change can reach the open room only from the server.
  const QByteArray alex = server.signIn(QStringLiteral("alex@example.com"), QStringLiteral("alex"));
  ASSERT_EQ(server.plain("POST", QStringLiteral("/api/v1/chat/rooms/room-dm-alex/read"), R"({"seq":3})", alex).status,
            200);
  EXPECT_TRUE(waitUntil([&] { return alexsMark() == 3; })) << alexsMark();
}
