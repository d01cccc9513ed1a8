#pragma once
// E2eMessageCipher: the texts of a room's messages through this device's end-to-end session
// (E2eSession::cipher()): encrypting a text to send and decrypting a message, each kept
// (E2eKeptTexts).
// Threading: event loop only; a part of its session, whose running tasks keep the session alive.

#include "app/platform/async/promise.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <utility>

namespace tarn::chat {

class E2eSession;

class E2eMessageCipher {
 public:
  explicit E2eMessageCipher(E2eSession& session) : session_(session) {}
  E2eMessageCipher(const E2eMessageCipher&) = delete;
  E2eMessageCipher& operator=(const E2eMessageCipher&) = delete;

  // The base64 ciphertext, or none (no group, no device, a failure): nothing is sent then.
  QCoro::Task<std::optional<QString>> encryptText(QString roomId, QString text);
  // The text of one of the room's messages, or none when this device cannot read it (yet). Two
  // asks for the same message share one decryption (the library reads each message once).
  // With the message's named sender, the text is given only when a device of that user signed
  // it; otherwise the message counts as a sender mismatch from then on (senderMismatch).
  QCoro::Task<std::optional<QString>> decryptMessage(QString roomId, QString ciphertextBase64, QString messageId,
                                                     std::optional<QString> senderUserId = std::nullopt);
  bool senderMismatch(const QString& roomId, const QString& messageId) const;

 private:
  QCoro::Task<std::optional<QString>> decryptOnce(QString roomId, QString ciphertextBase64, QString messageId,
                                                  std::optional<QString> senderUserId);

  E2eSession& session_;
  std::map<QString, platform::Promise<std::optional<QString>>> decrypting_;  // room + message id
  QHash<QString, QSet<QString>> mismatched_;  // room: messages signed by another user's device
  // room: message id to its text and signing device, read while the binding could not be checked
  QHash<QString, QHash<QString, std::pair<QString, QString>>> unbound_;
};

}  // namespace tarn::chat
