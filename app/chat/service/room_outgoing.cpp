/*
 * Takes a message from the composer to the server and keeps it visible as a pending entry
 * meanwhile. sendComposer appends the entry and startDelivery queues deliverPending, which either
 * settles the entry with the server's copy or marks it failed for retryPending or deletePending.
 * Edits and deletions skip that queue but report through the same lastSendError_. Whatever runs
 * across a suspension holds the room by shared_from_this and checks disposed_ again before it
 * changes state. Entries are found by client id each time, because pending_ can change during a
 * wait.
 */
#include "app/chat/service/room_outgoing.h"
#include "app/chat/service/room_log.h"

#include "app/chat/model/message_list.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_marks.h"
#include "app/chat/service/room_messages_api.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QLoggingCategory>

#include <exception>

namespace tarn::chat {

namespace {

// What an edit or a deletion shows: its own chat error, else the generic one (the cause noted).
std::optional<ChatError> sendErrorOf(const platform::Outcome<void>& done, const char* outcome) {
  if (done) return std::nullopt;
  // A ChatError is shown as it is and not noted; only other causes are written down before the
  // generic error replaces them.
  if (const auto* e = platform::errorAs<ChatError>(done.failure())) return *e;
  platform::noteHandledFailure("chat.service", outcome, done.failure());
  return ChatError{};
}

}  // namespace

RoomOutgoing::RoomOutgoing(ChatRoomState& room)
    : room_(room),
      clientIds_(std::make_unique<ClientIdSource>(room.deps_.random ? *room.deps_.random
                                                                    : platform::RandomSource::secure())) {}

// Defined here because unique_ptr needs the complete ClientIdSource to delete it.
RoomOutgoing::~RoomOutgoing() = default;

// The answer has three states: true, false, and empty when loading the detail did not settle it.
// Callers must treat empty as possibly encrypted and send nothing in plain text.
QCoro::Task<std::optional<bool>> RoomOutgoing::knownE2e() {
  // One named result returned at the end: the compiler mishandles early returns of a value here.
  std::optional<bool> known = room_.e2eEnabled();
  if (!known) {
    QCoro::Task<void> loading = room_.loadDetail();
    co_await std::move(loading);
    known = room_.e2eEnabled();
  }
  co_return known;
}

// Returns without waiting for the server: true means the entry is pending, not that it was
// delivered. False means nothing was queued.
bool RoomOutgoing::sendComposer(const QString& text, const std::optional<ChatMessage>& replyTarget,
                                const QList<QString>& mentionIds, const std::optional<QString>& mentionScope) {
  if (room_.disposed_ || !isSendableText(text)) return false;
  const std::optional<bool> encrypted = room_.e2eEnabled();
  const std::optional<QString> replyId = replyTarget ? std::optional<QString>(replyTarget->id) : std::nullopt;
  const QString clientId = clientIds_->idFor(room_.roomId_, composerDraftKey(replyId, mentionIds, text));
  clientIds_->reset();

  PendingChatMessage p;
  p.clientId = clientId;
  p.body = text;
  // The newest confirmed seq at the time of writing. With a base of 41, an equal message of one's
  // own at seq 41 or below is older and cannot be this one's echo; one at 42 can.
  p.seqBase = highestConfirmedSeq(room_.messages());
  p.createdAt = room_.deps_.clock->now();
  p.encrypted = encrypted;
  // Both ways of naming the reply are kept until the delivery knows which one the room takes.
  if (replyTarget) {
    p.replyRef = E2eReplyRef{replyTarget->id, replyTarget->seq, replyTarget->senderUserId,
                             replyTarget->body.left(kE2eQuoteMaxCodePoints)};
  }
  // True for an unknown state as well as for a room known to be unencrypted.
  if (encrypted != true) {
    // Kept until the delivery reads the room's state; an encrypted room drops them there.
    p.parentId = replyId;
    p.mentionIds = mentionIds;
    p.mentionScope = mentionScope;
  }
  lastSendError_.reset();
  pending_.append(p);
  room_.changed();
  // Must come after the append, since deliverPending looks the entry up and returns at once when
  // it is not there.
  startDelivery(clientId);
  return true;
}

void RoomOutgoing::startDelivery(const QString& clientId) {
  auto self = room_.shared_from_this();
  // Counts waiting deliveries as well as the one at work. It drops again after failed ones too,
  // because deliverPending turns a failed send into state instead of throwing.
  ++deliveriesRunning_;
  QCoro::Task<void> queued = deliveries_.run([self, clientId]() -> QCoro::Task<void> {
    QCoro::Task<void> delivering = self->outgoing().deliverPending(clientId);
    co_await std::move(delivering);
    --self->outgoing().deliveriesRunning_;
  });
  platform::detach(std::move(queued), QStringLiteral("chat send"));
}

// Queues an empty task behind the deliveries already waiting and awaits it. Messages sent after
// this call are not waited for.
QCoro::Task<void> RoomOutgoing::deliveriesDone() {
  auto self = room_.shared_from_this();
  QCoro::Task<void> last = deliveries_.run([]() -> QCoro::Task<void> { co_return; });
  co_await std::move(last);
}

// The pointer is good only until pending_ changes, so never keep it across a co_await; look the
// entry up again.
PendingChatMessage* RoomOutgoing::pendingById(const QString& clientId) {
  for (PendingChatMessage& p : pending_)
    if (p.clientId == clientId) return &p;
  return nullptr;
}

QCoro::Task<void> RoomOutgoing::deliverPending(QString clientId) {
  auto self = room_.shared_from_this();
  if (room_.disposed_ || !pendingById(clientId)) co_return;
  // The inner coroutine uses this frame's locals by reference, which holds because the frame
  // awaits it below. Its exceptions become the outcome.
  QCoro::Task<platform::Outcome<void>> sentTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    // Read again at delivery: a room turned encrypted since the message was written (or since its
    // failed try) takes it encrypted.
    if (pendingById(clientId)->encrypted != true) {
      QCoro::Task<std::optional<bool>> asking = knownE2e();
      const std::optional<bool> known = co_await std::move(asking);
      // Looked up afresh: while the room's state was loading, the entry may have gone or the list
      // may have moved in memory.
      PendingChatMessage* p = pendingById(clientId);
      if (room_.disposed_ || !p) co_return;
      // Unknown even now: nothing may go out, it could be plaintext into an encrypted room.
      if (!known) throw ChatError{};
      p->encrypted = known;
      // Drops the fields of the mode not taken. An encrypted message keeps replyRef and loses its
      // parent and mentions; a plain one keeps those and loses replyRef.
      if (*known) {
        p->parentId.reset();
        p->mentionIds.clear();
        p->mentionScope.reset();
      } else {
        p->replyRef.reset();
      }
    }
    // A copy, because pending_ may change while the send is under way. encrypted has a value here:
    // it was either true already or has just been set.
    const PendingChatMessage p = *pendingById(clientId);
    ChatMessage copy;
    if (*p.encrypted) {
      QCoro::Task<ChatMessage> sending = room_.encryptedTexts().send(p);
      copy = co_await std::move(sending);
    } else {
      QCoro::Task<ChatMessage> sending =
          room_.deps_.calls->sendText(room_.roomId_, p.body, p.clientId, p.parentId, p.mentionIds, p.mentionScope);
      copy = co_await std::move(sending);
    }
    if (room_.disposed_) co_return;
    // Settling comes before markRead, which takes the highest confirmed seq among the loaded
    // messages and so covers the copy just merged.
    settlePending(clientId, copy);
    if (room_.deps_.refreshHead) room_.deps_.refreshHead();
    QCoro::Task<void> marking = room_.marks().markRead();
    co_await std::move(marking);
  });
  const platform::Outcome<void> sent = co_await std::move(sentTask);
  if (sent || room_.disposed_) co_return;
  const std::exception_ptr& failure = sent.failure();
  // Only a ChatError is kept for showing; any other cause goes to the log. The entry is marked
  // failed in both cases.
  if (const auto* e = platform::errorAs<ChatError>(failure))
    lastSendError_ = *e;
  else
    qCWarning(lcRoom) << "a send failed:" << platform::describeError(failure);
  markPendingFailed(clientId);
}

void RoomOutgoing::settlePending(const QString& clientId, const ChatMessage& copy) {
  pending_.removeIf([&](const PendingChatMessage& p) { return p.clientId == clientId; });
  // Claimed so that no other entry can pair with this message. With two pending messages "ok", the
  // first one's copy cannot later count as the second one's echo.
  claimed_.insert(copy.id);
  room_.history().merge({copy});
  if (room_.deps_.settled && !room_.disposed_) room_.deps_.settled(clientId, copy.id);
  room_.changed();
}

// An error does not prove that the message was not stored: its copy may have been loaded by a
// history page meanwhile. If one pairs with the entry, the entry is removed as delivered;
// otherwise it is marked failed.
void RoomOutgoing::markPendingFailed(const QString& clientId) {
  PendingChatMessage* p = pendingById(clientId);
  if (!p) return;
  const QHash<QString, QString> paired = matchPendingEchoes();
  if (const auto it = paired.constFind(clientId); it != paired.constEnd()) {
    pending_.removeIf([&](const PendingChatMessage& q) { return q.clientId == clientId; });
    claimed_.insert(*it);
  } else {
    p->failed = true;
  }
  room_.changed();
}

void RoomOutgoing::retryPending(const QString& clientId) {
  PendingChatMessage* p = pendingById(clientId);
  // Only a failed entry may start again, so a second call while the first retry is queued does
  // nothing.
  if (!p || !p->failed || room_.disposed_) return;
  p->failed = false;
  lastSendError_.reset();
  room_.changed();
  startDelivery(clientId);  // the same client id: the server drops a repeat
}

void RoomOutgoing::deletePending(const QString& clientId) {
  // An entry still waiting or being sent is left alone, and the room is told of a change only if
  // something was removed.
  if (pending_.removeIf([&](const PendingChatMessage& p) { return p.clientId == clientId && p.failed; }) > 0)
    room_.changed();
}

// Pairs pending entries with loaded copies in list order, each entry taking the first match. Two
// entries "ok" with base 10 and loaded copies at 11 and 12 pair as first with 11 and second with
// 12. It changes no state; the caller decides what to do with the pairs.
QHash<QString, QString> RoomOutgoing::matchPendingEchoes() const {
  QHash<QString, QString> paired;
  // Starts from the messages already settled and grows with each pair, so one message never
  // answers for two entries.
  QSet<QString> taken = claimed_;
  for (const PendingChatMessage& p : pending_) {
    for (const ChatMessage& m : room_.messages()) {
      if (taken.contains(m.id) || isPendingId(m.id) || isLocalId(m.id)) continue;
      if (m.senderUserId != room_.deps_.myUserId || m.seq <= p.seqBase || m.parentId != p.parentId) continue;
      // Bodies are compared only for unencrypted entries. For an encrypted one it is enough that
      // the loaded message is encrypted too and passed the sender, seq and parent tests above.
      const bool same = p.encrypted == true ? m.encrypted == true : m.body == p.body;
      if (!same) continue;
      paired.insert(p.clientId, m.id);
      taken.insert(m.id);
      break;
    }
  }
  return paired;
}

QCoro::Task<void> RoomOutgoing::editMessage(ChatMessage target, QString text) {
  // An unchanged text ends here without a call, and without clearing an earlier error.
  if (text == target.body || room_.disposed_) co_return;
  auto self = room_.shared_from_this();
  busy_ = true;
  lastSendError_.reset();
  room_.changed();
  QCoro::Task<platform::Outcome<void>> editedTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    // An edit goes as plain text: none for a room that is (or may be) encrypted.
    QCoro::Task<std::optional<bool>> asking = knownE2e();
    const std::optional<bool> encrypted = co_await std::move(asking);
    if (room_.disposed_) co_return;
    // An empty state differs from false as well, so an unknown room is refused along with an
    // encrypted one.
    if (encrypted != false || target.encrypted == true) throw ChatError{};
    QCoro::Task<ChatMessage> editing = room_.deps_.calls->editMessage(room_.roomId_, target.id, text);
    const ChatMessage copy = co_await std::move(editing);
    if (room_.disposed_) co_return;
    // Merging the returned copy shows the new text without another fetch.
    room_.history().merge({copy});
  });
  const platform::Outcome<void> edited = co_await std::move(editedTask);
  // Worked out before the disposed check, so an unexpected cause is noted even when the room has
  // closed.
  const std::optional<ChatError> failure =
      sendErrorOf(edited, "the message was not edited; the room shows the send error");
  if (room_.disposed_) co_return;
  busy_ = false;
  // Empty after a success, which clears the error; busy_ is released on either result.
  lastSendError_ = failure;
  room_.changed();
}

QCoro::Task<void> RoomOutgoing::deleteMessage(QString messageId) {
  if (room_.disposed_) co_return;
  auto self = room_.shared_from_this();
  QCoro::Task<platform::Outcome<void>> deletedTask =
      platform::outcomeOf([&] { return room_.deps_.calls->deleteMessage(room_.roomId_, messageId); });
  const platform::Outcome<void> deleted = co_await std::move(deletedTask);
  const std::optional<ChatError> failure =
      sendErrorOf(deleted, "the message was not deleted; the room shows the send error");
  if (room_.disposed_) co_return;
  // Set on success too, so a deletion that worked clears an older send error.
  lastSendError_ = failure;
  room_.changed();
  if (!failure) {
    // The server's copy of the deletion (a higher version) replaces the loaded one.
    QCoro::Task<void> paging = room_.history().resync();
    co_await std::move(paging);
  }
}

}  // namespace tarn::chat
