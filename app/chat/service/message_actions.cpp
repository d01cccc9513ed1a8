/*
 * Holds the rules for what a user may do with a chat message and carries those actions out. The
 * free functions call no server: they decide permissions, order receipts, work out votes and
 * reminder times, and suggest task titles. The MessageActions methods mostly follow one path: keep
 * the services alive in the coroutine, ask the server, and, if the room is still shown, put the
 * answer into its loaded copy of the message. A ChatError comes back inside an ActionNotice that
 * tells the caller how to report it. Other exceptions pass through to the caller, except in
 * showReceipts(), which turns any failure into a notice.
 */
#include "app/chat/service/message_actions.h"

#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/support/text_cut.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/state/provider.h"

#include <algorithm>

namespace tarn::chat {

// The heart carries U+FE0F, which asks for its emoji form. toggleReaction() compares emoji texts
// exactly, so a heart without it would count as a different reaction.
const QList<QString>& quickReactions() {
  static const QList<QString> list{QStringLiteral(u"\U0001F44D"), QStringLiteral(u"\u2764\uFE0F"),
                                   QStringLiteral(u"\U0001F602"), QStringLiteral(u"\U0001F389"),
                                   QStringLiteral(u"\U0001F62E"), QStringLiteral(u"\U0001F64F")};
  return list;
}

// Roles and canManage count only in a group; in a room of any other kind even an owner gets false.
bool isRoomAdmin(const ChatRoom& room) {
  if (room.kind != u"group") return false;
  return room.myRole == u"owner" || room.myRole == u"admin" || room.canManage;
}

// In a direct room either side may pin, which has to be tested separately because isRoomAdmin() is
// false there.
bool canPinIn(const ChatRoom& room) { return room.kind == u"direct" || isRoomAdmin(room); }

// The order of the tests matters. A deleted message is refused even to a moderator, and a
// moderator is then free of both the sender and the age limit. Others need to be the sender of a
// message that no bot wrote.
bool canDeleteForEveryone(const ChatMessage& message, const QString& myUserId, bool moderator, const QDateTime& now,
                          int windowHours) {
  if (message.deletedAt) return false;
  if (moderator) return true;
  if (message.bot || message.senderUserId != myUserId) return false;
  const qint64 ageMicros = now.toMSecsSinceEpoch() * 1000 - message.createdAt.micros();
  // The limit is inclusive: with 24 hours it is 86,400,000,000 microseconds, and a message exactly
  // that old may still be deleted. That number doesn't fit in 32 bits, hence the cast before
  // multiplying. A message dated ahead of the local clock has a negative age and passes.
  return ageMicros <= qint64(windowHours) * 3600 * 1'000'000;
}

// A retention state that is not known counts as no hold; the room's own flag is enough by itself.
bool holdInForce(const ChatRoom& room, std::optional<bool> retentionOnHold) {
  return room.legalHold || retentionOnHold.value_or(false);
}

// Builds one row for each reader but the user, choosing the text and the rank separately. The rank
// lives in a helper struct, so it orders the rows without reaching the caller.
QList<ReceiptRow> receiptRows(const QList<ReadReceipt>& receipts, const QString& myUserId) {
  struct Ranked {
    int rank;
    ReceiptRow row;
  };
  QList<Ranked> ranked;
  for (const ReadReceipt& r : receipts) {
    if (r.userId == myUserId) continue;
    ReceiptRow row{r.userId, r.displayName, {}, std::nullopt};
    // Tested first, so a reader with receipts hidden gets this line and no time, whatever else the
    // receipt carries.
    if (r.hidden.value_or(false)) {
      row.lineKey = QStringLiteral("app.chat_collab.receipts_off");
    } else if (r.read) {
      // The key with a time is used only when there is one, so the text never waits for a value
      // that row.at lacks.
      row.lineKey =
          r.readAt ? QStringLiteral("app.chat_extras.receipt_read_at") : QStringLiteral("app.chat_extras.receipt_read");
      row.at = r.readAt;
    } else if (!r.delivered.value_or(false)) {
      row.lineKey = QStringLiteral("app.chat_extras.receipt_not_delivered");
    } else {
      row.lineKey = r.deliveredAt ? QStringLiteral("app.chat_extras.receipt_delivered_at")
                                  : QStringLiteral("app.chat_collab.receipt_delivered");
      row.at = r.deliveredAt;
    }
    // Read comes first, then delivered, then the rest. For A delivered, B read, C neither and D
    // read, the ranks are 1, 0, 2, 0 and the rows come out as B, D, A, C.
    const int rank = r.read ? 0 : r.delivered.value_or(false) ? 1 : 2;
    ranked.append({rank, row});
  }
  // A stable sort keeps the server's order among readers of equal rank.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
  QList<ReceiptRow> out;
  for (const Ranked& r : ranked) out.append(r.row);
  return out;
}

// Returns the whole selection to send, not the change. With a single choice, votes {2} and a tap
// on 2 give {}, which withdraws the vote, while a tap on 1 gives {1}. With several choices, {0, 3}
// and a tap on 3 give {0}, and a tap on 1 gives {0, 1, 3}.
QList<qint64> pollVoteAfterTap(const ChatPoll& poll, qint64 index) {
  if (!poll.multiple) return poll.myVotes == QList<qint64>{index} ? QList<qint64>() : QList<qint64>{index};
  QList<qint64> votes = poll.myVotes;
  if (votes.contains(index))
    votes.removeAll(index);
  else
    votes.append(index);
  std::sort(votes.begin(), votes.end());
  return votes;
}

// A result has exactly one of its two fields set: a point in time or a number of minutes. None
// means that there is no usable time.
std::optional<ReminderTime> reminderTime(types::RemindChoice choice, const QDateTime& now,
                                         const std::optional<QDateTime>& picked) {
  using types::RemindChoice;
  switch (choice) {
    case RemindChoice::minutes20:
      return ReminderTime{std::nullopt, 20};
    case RemindChoice::hour1:
      return ReminderTime{std::nullopt, 60};
    case RemindChoice::tomorrow: {
      // The day is counted in local time: at 23:30 on the 4th this gives 09:00 on the 5th, but at
      // 00:10 on the 5th it gives 09:00 on the 6th.
      const QDateTime local = now.toLocalTime();
      return ReminderTime{QDateTime(local.date().addDays(1), QTime(9, 0)), std::nullopt};
    }
    case RemindChoice::custom:
      // The picked time must be strictly later than now; an equal or missing one gives no
      // reminder.
      if (picked && *picked > now) return ReminderTime{picked, std::nullopt};
      return std::nullopt;
  }
  return std::nullopt;
}

QString taskDefaultTitle(const ChatMessage& message) {
  // Nothing of an encrypted message, not even its file name or poll question, gets into the
  // suggested title.
  if (message.encrypted.value_or(false)) return {};
  // simplified() trims the ends and folds inner white space, so a body of blanks counts as empty
  // and falls through to the file name, then to the poll question.
  QString text = message.body.simplified();
  if (text.isEmpty() && message.attachment) text = message.attachment->fileName;
  if (text.isEmpty() && message.poll) text = message.poll->question;
  return core::cutOnGraphemes(text, 120);
}

MessageActions::MessageActions(std::shared_ptr<ChatRoomState> room, std::shared_ptr<ChatRoomsService> rooms,
                               std::shared_ptr<ChatCollabService> collab)
    : room_(std::move(room)),
      rooms_(std::move(rooms)),
      collab_(std::move(collab)),
      pollIds_(std::make_unique<ClientIdSource>(platform::RandomSource::secure())) {}

MessageActions::~MessageActions() = default;
MessageActions::MessageActions(MessageActions&&) noexcept = default;

MessageActions MessageActions::forRoom(platform::ProviderContainer& container, std::shared_ptr<ChatRoomState> room) {
  return MessageActions(std::move(room), container.read(roomServiceProvider), container.read(collabServiceProvider));
}

// Asked again after a wait, since the room may have been disposed meanwhile and must then not be
// written to.
bool MessageActions::shown() const { return room_ && !room_->disposed(); }

namespace {

// The room's loaded copy of the message when it has one (a newer state than the caller's).
ChatMessage loadedCopy(const ChatRoomState& room, const ChatMessage& message) {
  // An answer replaces only one part of a message. Starting from the loaded copy keeps edits that
  // arrived during the wait; the caller's copy serves only when the message isn't loaded.
  for (const ChatMessage& m : room.messages())
    if (m.id == message.id) return m;
  return message;
}

}  // namespace

QCoro::Task<ActionNotice> MessageActions::toggleReaction(ChatMessage message, QString emoji) {
  // These copies live in the coroutine's frame and keep the room state and the service alive
  // across the wait.
  auto room = room_;
  auto rooms = rooms_;
  // The request names the wanted state, not a flip: if the user's own reaction is already there,
  // !mine sends false and removes it.
  const bool mine = std::any_of(message.reactions.cbegin(), message.reactions.cend(),
                                [&](const ChatReaction& r) { return r.emoji == emoji && r.mine; });
  ActionNotice notice;
  try {
    QCoro::Task<QList<ChatReaction>> setting = rooms->messages().setReaction(room->roomId(), message.id, emoji, !mine);
    const QList<ChatReaction> reactions = co_await std::move(setting);
    if (!shown()) co_return notice;
    ChatMessage updated = loadedCopy(*room, message);
    // The server's list replaces the old one whole, so no counts are worked out here.
    updated.reactions = reactions;
    room->upsertMessage(updated);
  } catch (const ChatError& e) {
    // Only the kind is passed on, so the generic report shows no other detail of the error.
    ChatError kindOnly;
    kindOnly.kind = e.kind;
    notice.report = ActionNotice::Report::actionError;
    notice.error = kindOnly;
  }
  co_return notice;
}

QCoro::Task<ActionNotice> MessageActions::setStarred(ChatMessage message, bool starred) {
  auto room = room_;
  auto collab = collab_;
  ActionNotice notice;
  try {
    QCoro::Task<bool> setting = collab->setStar(room->roomId(), message.id, starred);
    const bool now = co_await std::move(setting);
    // The toast follows the state the server answered, not the one asked for, and is set before
    // the room test so that the user is told even after leaving the room.
    notice.toastKey =
        now ? QStringLiteral("app.chat_collab.saved_toast") : QStringLiteral("app.chat_collab.unsaved_toast");
    if (!shown()) co_return notice;
    ChatMessage updated = loadedCopy(*room, message);
    updated.starred = now;
    room->upsertMessage(updated);
  } catch (const ChatError& e) {
    notice.report = ActionNotice::Report::actionErrorToast;
    notice.error = e;
  }
  co_return notice;
}

QCoro::Task<ActionNotice> MessageActions::setPinned(QString messageId, bool pinned) {
  auto room = room_;
  auto rooms = rooms_;
  ActionNotice notice;
  // C++ allows no co_await inside a catch block, so the error is carried out here and the second
  // attempt runs after it.
  std::optional<ChatError> failure;
  try {
    QCoro::Task<void> pinning = rooms->messages().setMessagePinned(room->roomId(), messageId, pinned);
    co_await std::move(pinning);
  } catch (const ChatError& e) {
    failure = e;
  }
  // An outdated error means trying the older pin call. The first failure is cleared beforehand, so
  // only the second call's result is reported.
  if (failure && failure->outdated) {
    failure.reset();
    try {
      // The older call takes a target instead of a flag: the message id to pin, or none to unpin.
      const std::optional<QString> target = pinned ? std::optional<QString>(messageId) : std::nullopt;
      QCoro::Task<void> legacy = rooms->messages().setLegacyPin(room->roomId(), target);
      co_await std::move(legacy);
    } catch (const ChatError& e) {
      failure = e;
    }
  }
  if (failure) {
    notice.report = ActionNotice::Report::errorToast;
    notice.error = failure;
    co_return notice;
  }
  // The pinned ids come with the room's detail.
  if (shown()) {
    QCoro::Task<void> reloading = room->loadDetail();
    co_await std::move(reloading);
  }
  co_return notice;
}

QCoro::Task<ActionNotice> MessageActions::hideMessage(ChatMessage message, ConfirmAsk confirm) {
  auto room = room_;
  auto rooms = rooms_;
  ActionNotice notice;
  const ConfirmRequest question{QStringLiteral("app.chat_x.delete_for_me_title"),
                                QStringLiteral("app.chat_x.delete_for_me_body"),
                                QStringLiteral("app.chat_x.delete_for_me")};
  QCoro::Task<bool> asking = confirm(question);
  // A refusal is marked as cancelled, and nothing is sent.
  if (!co_await std::move(asking)) {
    notice.cancelled = true;
    co_return notice;
  }
  try {
    QCoro::Task<void> hiding = rooms->messages().hideMessage(room->roomId(), message.id);
    co_await std::move(hiding);
    // The message leaves the list only after the server has accepted, so a failed call leaves it
    // in view.
    if (shown()) room->removeMessage(message.id);
  } catch (const ChatError& e) {
    notice.report = ActionNotice::Report::errorToast;
    notice.error = e;
  }
  co_return notice;
}

QCoro::Task<ActionNotice> MessageActions::deleteForEveryone(ChatMessage message, bool holdInForce, ConfirmAsk confirm) {
  auto room = room_;
  auto rooms = rooms_;
  ActionNotice notice;
  // Under a hold the user is neither asked nor is a request made; the caller shows the hold dialog
  // instead.
  if (holdInForce) {
    notice.holdDialog = true;
    co_return notice;
  }
  const ConfirmRequest question{QStringLiteral("app.chat_extras.delete_title"),
                                QStringLiteral("app.chat_extras.delete_body"),
                                QStringLiteral("app.chat_extras.delete")};
  QCoro::Task<bool> asking = confirm(question);
  if (!co_await std::move(asking)) {
    notice.cancelled = true;
    co_return notice;
  }
  try {
    QCoro::Task<ChatMessage> deleting = rooms->messages().deleteForEveryone(room->roomId(), message.id);
    const ChatMessage deleted = co_await std::move(deleting);
    // The answer is a complete message, so it goes in as it is, without being merged into the
    // loaded copy.
    if (shown()) room->upsertMessage(deleted);
  } catch (const ChatError& e) {
    // An error with a code is passed on whole for its own text; one without is cut down to its
    // kind for the generic report.
    if (e.code) {
      notice.report = ActionNotice::Report::errorToast;
      notice.error = e;
    } else {
      ChatError kindOnly;
      kindOnly.kind = e.kind;
      notice.report = ActionNotice::Report::actionError;
      notice.error = kindOnly;
    }
  }
  co_return notice;
}

QCoro::Task<MessageActions::Receipts> MessageActions::showReceipts(ChatMessage message, QString myUserId) {
  auto room = room_;
  auto rooms = rooms_;
  Receipts out;
  // outcomeOf() catches failures of every type, not just ChatError. The rows are filled only after
  // loading has succeeded, so they stay empty on failure. The captured references hold because the
  // attempt is awaited before this coroutine ends.
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QList<ReadReceipt>> loading = rooms->messages().receipts(room->roomId(), message.seq);
    const QList<ReadReceipt> receipts = co_await std::move(loading);
    out.rows = receiptRows(receipts, myUserId);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.service", "the receipts were not read; the action error is shown",
                                 ran.failure());
    // Any failure shows the generic error and no sheet.
    out.notice.report = ActionNotice::Report::actionError;
    out.notice.error = ChatError{};
  }
  co_return out;
}

QCoro::Task<ActionNotice> MessageActions::createPoll(PollForm form) {
  auto room = room_;
  auto collab = collab_;
  ActionNotice notice;
  PollCreateRequest request;
  request.question = form.question;
  request.options = form.options;
  request.multiple = form.multiple;
  request.anonymous = form.anonymous;
  if (form.closesAt) request.closesAt = ChatTime::fromDateTime(*form.closesAt);
  // The id is asked for by room and question. reset() follows only a successful creation, so a
  // failed try leaves the source as it was for the next one.
  request.clientId = pollIds_->idFor(room->roomId(), QStringLiteral("poll|") + form.question);
  try {
    QCoro::Task<ChatMessage> creating = collab->createPoll(room->roomId(), request);
    const ChatMessage created = co_await std::move(creating);
    pollIds_->reset();
    if (shown()) room->upsertMessage(created);
  } catch (const ChatError& e) {
    notice.report = ActionNotice::Report::actionErrorToast;
    notice.error = e;
  }
  co_return notice;
}

QCoro::Task<ActionNotice> MessageActions::votePoll(ChatMessage message, qint64 optionIndex) {
  auto room = room_;
  auto collab = collab_;
  ActionNotice notice;
  // A message without a poll gives an empty notice: no request, no report.
  if (!message.poll) co_return notice;
  // The selection is worked out from the caller's copy, so it builds on the votes the user saw
  // when tapping.
  const QList<qint64> options = pollVoteAfterTap(*message.poll, optionIndex);
  try {
    QCoro::Task<ChatPoll> voting = collab->votePoll(room->roomId(), message.poll->id, options);
    const ChatPoll poll = co_await std::move(voting);
    if (!shown()) co_return notice;
    ChatMessage updated = loadedCopy(*room, message);
    updated.poll = poll;
    room->upsertMessage(updated);
  } catch (const ChatError& e) {
    notice.report = ActionNotice::Report::actionErrorToast;
    notice.error = e;
  }
  co_return notice;
}

QCoro::Task<ActionNotice> MessageActions::closePoll(ChatMessage message) {
  auto room = room_;
  auto collab = collab_;
  ActionNotice notice;
  if (!message.poll) co_return notice;
  try {
    QCoro::Task<ChatPoll> closing = collab->closePoll(room->roomId(), message.poll->id);
    const ChatPoll poll = co_await std::move(closing);
    if (!shown()) co_return notice;
    ChatMessage updated = loadedCopy(*room, message);
    // Only the poll is replaced, so the message's other parts keep their loaded state.
    updated.poll = poll;
    room->upsertMessage(updated);
  } catch (const ChatError& e) {
    notice.report = ActionNotice::Report::actionErrorToast;
    notice.error = e;
  }
  co_return notice;
}

QCoro::Task<ActionNotice> MessageActions::createTask(ChatMessage message, QList<QString> providers, TaskFormAsk ask) {
  auto room = room_;
  auto collab = collab_;
  ActionNotice notice;
  // Without a provider the form is never opened; the toast says why.
  if (providers.isEmpty()) {
    notice.toastKey = QStringLiteral("app.chat_collab.err_task_unavailable");
    co_return notice;
  }
  QCoro::Task<std::optional<TaskForm>> asking = ask(providers, taskDefaultTitle(message));
  const std::optional<TaskForm> form = co_await std::move(asking);
  // The form can stay open for long. If the room has gone by the time it is confirmed, the task is
  // not created and the action counts as cancelled.
  if (!form || !shown()) {
    notice.cancelled = true;
    co_return notice;
  }
  try {
    QCoro::Task<ChatTask> creating =
        collab->createTask(room->roomId(), message.id, form->contactNumber, form->provider, form->title);
    const ChatTask task = co_await std::move(creating);
    notice.toastKey = QStringLiteral("app.chat_collab.task_done");
    if (!shown()) co_return notice;
    ChatMessage updated = loadedCopy(*room, message);
    // A message without a task list is treated as having an empty one. Appending to the loaded
    // copy keeps tasks that were added while the request ran.
    QList<ChatTask> tasks = updated.tasks.value_or(QList<ChatTask>());
    tasks.append(task);
    updated.tasks = tasks;
    room->upsertMessage(updated);
  } catch (const ChatError& e) {
    notice.report = ActionNotice::Report::actionErrorToast;
    notice.error = e;
  }
  co_return notice;
}

QCoro::Task<ActionNotice> MessageActions::remindMessage(ChatMessage message, ReminderTime when) {
  auto room = room_;
  auto collab = collab_;
  ActionNotice notice;
  try {
    QCoro::Task<Reminder> setting = collab->remindMessage(room->roomId(), message.id, when.at, when.inMinutes);
    const Reminder reminder = co_await std::move(setting);
    notice.toastKey = QStringLiteral("app.chat_collab.reminder_set");
    // The time comes from the server's answer, so a reminder set as "in 20 minutes" can be shown
    // with its actual time too.
    notice.remindAt = reminder.remindAt;
  } catch (const ChatError& e) {
    notice.report = ActionNotice::Report::actionErrorToast;
    notice.error = e;
  }
  co_return notice;
}

QCoro::Task<ActionNotice> MessageActions::sendLater(QString text, QDateTime sendAt, std::optional<QString> parentId,
                                                    QList<QString> mentionIds) {
  auto room = room_;
  auto collab = collab_;
  ActionNotice notice;
  // Checked before the encryption test, so an empty text gets its own toast and is not marked as
  // cancelled.
  if (!isSendableText(text)) {
    notice.toastKey = QStringLiteral("app.chat_collab.later_empty");
    co_return notice;
  }
  // Only a plain false lets the message be scheduled; any other state refuses it before its text
  // is sent.
  if (room->e2eEnabled() != false) {
    notice.toastKey = QStringLiteral("app.chat_collab.later_encrypted");
    notice.cancelled = true;
    co_return notice;
  }
  try {
    QCoro::Task<ScheduledMessage> scheduling =
        collab->scheduleMessage(room->roomId(), text, mentionIds, parentId, sendAt);
    (void)co_await std::move(scheduling);
    // The scheduled message is not put into the room's list; only the toast shows that it was
    // taken.
    notice.toastKey = QStringLiteral("app.chat_collab.later_set");
  } catch (const ChatError& e) {
    notice.report = ActionNotice::Report::actionErrorToast;
    notice.error = e;
  }
  co_return notice;
}

}  // namespace tarn::chat
