/*
 * Sorts a room's encrypted messages into read, unreadable for now and signed by the wrong user,
 * and sends own texts encrypted. decryptSoon() starts a single loop that tries every loaded
 * message found in none of the three groups. New keys empty only the unreadable group and start
 * the loop again. Sending puts the text straight into the read group, so an own message need not
 * be decrypted.
 */
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_log.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/model/message_list.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/e2e_envelope.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_messages_api.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLoggingCategory>

namespace tarn::chat {

void RoomEncryptedTexts::watchKeys() {
  // A second call while the subscription is active does nothing, so the room has one listener at
  // most.
  if (!room_.deps_.watchKeys || keysSubscription_.isActive()) return;
  // The room owns this subscription; a strong pointer in the listener would keep the room alive
  // through its own member.
  std::weak_ptr<ChatRoomState> weak = room_.weak_from_this();
  keysSubscription_ = room_.deps_.watchKeys([weak](const QString& roomId) {
    const std::shared_ptr<ChatRoomState> self = weak.lock();
    if (!self || roomId != self->roomId()) return;
    RoomEncryptedTexts& texts = self->encryptedTexts();
    // Counted as well as cleared: a decryption now running began with the old keys, and
    // decryptRows() compares this count to notice.
    ++texts.keysSeen_;
    texts.undecryptable_.clear();
    texts.decryptSoon();
  });
}

// Both failures to encrypt throw before sendEncrypted() is called, so the plaintext never goes out
// in its place.
QCoro::Task<ChatMessage> RoomEncryptedTexts::send(PendingChatMessage p) {
  if (!room_.deps_.encrypt) throw ChatError{};
  const QString plaintext = wrapE2eText(E2eText{p.body, p.replyRef});
  QCoro::Task<std::optional<QString>> encrypting = room_.deps_.encrypt(room_.roomId_, plaintext);
  const std::optional<QString> ciphertext = co_await std::move(encrypting);
  if (!ciphertext) throw ChatError{};
  QCoro::Task<ChatMessage> sending = room_.deps_.calls->sendEncrypted(room_.roomId_, *ciphertext, p.clientId);
  ChatMessage copy = co_await std::move(sending);
  // The copy may have been merged and decrypted while the send was awaited; then its text is
  // already here and the content has not changed.
  if (!plaintexts_.contains(copy.id)) {
    plaintexts_.insert(copy.id, p.body);
    room_.history().contentChanged();
  }
  // An offline stand-in has no server id yet; its copy is found by its ciphertext later.
  if (room_.deps_.remember && !copy.id.startsWith(u"pending:")) {
    QCoro::Task<void> remembering = room_.deps_.remember(room_.roomId_, copy.id, plaintext);
    co_await std::move(remembering);
  }
  co_return copy;
}

void RoomEncryptedTexts::decryptSoon() {
  if (!room_.deps_.decrypt || room_.disposed_) return;
  // With a loop already running, the flag asks it for another round, so two loops never try the
  // same message.
  if (decrypting_) {
    decryptAgain_ = true;
    return;
  }
  decrypting_ = true;
  platform::detach(decryptRows(), QStringLiteral("chat room decryption"));
}

QCoro::Task<void> RoomEncryptedTexts::decryptRows() {
  auto self = room_.shared_from_this();
  do {
    decryptAgain_ = false;
    // A copy: each decryption runs the event loop, and the list may change meanwhile.
    QList<ChatMessage> unread;
    for (const ChatMessage& m : room_.messages()) {
      if (m.encrypted != true || m.isDeleted() || isLocalId(m.id) || isPendingId(m.id)) continue;
      if (!plaintexts_.contains(m.id) && !undecryptable_.contains(m.id) && !mismatched_.contains(m.id))
        unread.append(m);
    }
    for (const ChatMessage& row : unread) {
      if (room_.disposed_) break;
      // Example: the count is 2 here. If it is still 2 after a failed try, the message is marked
      // unreadable; if it is 3, the message is left unmarked and another round tries it with the
      // new keys.
      const int keysBefore = keysSeen_;
      QCoro::Task<platform::Outcome<RoomReading>> decryptedTask =
          platform::outcomeOf([&] { return room_.deps_.decrypt(room_.roomId_, row.body, row.id, row.senderUserId); });
      platform::Outcome<RoomReading> decrypted = co_await std::move(decryptedTask);
      if (!decrypted)
        qCDebug(lcRoom).noquote() << "message not decrypted:" << platform::describeError(decrypted.failure());
      // A failure is treated as an empty reading, so it too waits for new keys and is not retried
      // in a tight loop.
      const RoomReading read = decrypted ? std::move(decrypted).value() : RoomReading{};
      if (room_.disposed_) break;
      // Tested before the text, so a mismatched message never enters plaintexts_ even when it
      // could be decrypted.
      if (read.senderMismatch) {
        mismatched_.insert(row.id);
        room_.history().contentChanged();
        room_.changed();
      } else if (read.wrapped) {
        plaintexts_.insert(row.id, unwrapE2eText(*read.wrapped).text);
        room_.history().contentChanged();
        room_.changed();
      } else if (keysSeen_ == keysBefore) {
        undecryptable_.insert(row.id);
      } else {
        decryptAgain_ = true;  // new keys came while it was tried with the old ones
      }
    }
  } while (decryptAgain_ && !room_.disposed_);
  // Nothing suspends between the loop's last test and this line, so a decryptSoon() call is either
  // seen by that test or finds the flag cleared and starts a new loop.
  decrypting_ = false;
}

std::optional<QString> RoomEncryptedTexts::plaintextOf(const QString& messageId) const {
  const auto it = plaintexts_.constFind(messageId);
  return it == plaintexts_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

}  // namespace tarn::chat
