#pragma once
// RoomEncryptedTexts: the texts of an open room's encrypted messages (ChatRoomState::
// encryptedTexts()): read through the device's session as they load, and kept as sent for the
// room's own messages, which leave only through the device's encryptor.
// - Messages are decrypted one after another; one that cannot be read yet is tried again when
//   the session reports new keys for the room (a commit or welcome came in), never before.
// - A text signed by a device of another user than the message's sender is never shown
//   (senderMismatch).
// - Without an encryptor (or when it cannot), an encrypted room's text fails unsent.
// Threading: event loop only; a part of its room, whose running tasks keep the room alive.

#include "app/chat/model/chat_message.h"
#include "app/chat/service/room_pending_message.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRoomState;

class RoomEncryptedTexts {
 public:
  explicit RoomEncryptedTexts(ChatRoomState& room) : room_(room) {}
  RoomEncryptedTexts(const RoomEncryptedTexts&) = delete;
  RoomEncryptedTexts& operator=(const RoomEncryptedTexts&) = delete;

  // Hears the session's new keys for the room (the room opens), until stop() (it closes).
  void watchKeys();
  void stop() { keysSubscription_.cancel(); }
  // Decrypts the loaded messages not read yet; after each merge.
  void decryptSoon();
  // Sends a pending message encrypted and keeps its text: the server's copy. A ChatError when
  // this device cannot encrypt for the room.
  QCoro::Task<ChatMessage> send(PendingChatMessage message);

  std::optional<QString> plaintextOf(const QString& messageId) const;
  // An encrypted message this device tried and cannot read with the keys it has now.
  bool unreadable(const QString& messageId) const { return undecryptable_.contains(messageId); }
  // An encrypted message that reads, but not as from its named sender: shown as a warning only.
  bool senderMismatch(const QString& messageId) const { return mismatched_.contains(messageId); }

 private:
  QCoro::Task<void> decryptRows();

  ChatRoomState& room_;
  QHash<QString, QString> plaintexts_;  // encrypted messages' texts by server id
  QSet<QString> undecryptable_;         // not readable with the keys the device has now
  QSet<QString> mismatched_;            // signed by a device of another user than the sender
  platform::Subscription keysSubscription_;
  bool decrypting_ = false;
  bool decryptAgain_ = false;
  int keysSeen_ = 0;
};

}  // namespace tarn::chat
