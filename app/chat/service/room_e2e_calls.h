#pragma once
// The calls an open room makes into the device's end-to-end session: encrypting a text, keeping
// the wrapped text of an own message, reading one, finding a kept one, and hearing when the
// session may read more of a room. The providers take them from the account's session.

#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::chat {

// Encrypts a wrapped text for a room with the device's session: the base64 ciphertext, or none
// when this device cannot (no group for the room, no device, a failure, no session).
using RoomEncryptor = std::function<QCoro::Task<std::optional<QString>>(QString roomId, QString plaintext)>;
// The account's end-to-end session's encryptor.
extern const platform::Provider<RoomEncryptor> roomEncryptorProvider;
// Keeps the wrapped text of an own encrypted message under the id the server gave it.
using PlaintextKeeper = std::function<QCoro::Task<void>(QString roomId, QString messageId, QString plaintext)>;
extern const platform::Provider<PlaintextKeeper> plaintextKeeperProvider;

// One encrypted message as the device's session reads it: the wrapped text, or none when this
// device cannot read it (yet) or has no session, or a device of another user than its named
// sender signed it.
struct RoomReading {
  std::optional<QString> wrapped;
  bool senderMismatch = false;
};
using RoomDecryptor = std::function<QCoro::Task<RoomReading>(QString roomId, QString ciphertext, QString messageId,
                                                             std::optional<QString> senderUserId)>;
extern const platform::Provider<RoomDecryptor> roomDecryptorProvider;
// The text of one of a room's encrypted messages as this device holds it (sent or read here),
// unwrapped, or none; never decrypts.
using KeptPlaintext = std::function<QCoro::Task<std::optional<QString>>(QString roomId, QString messageId)>;
extern const platform::Provider<KeptPlaintext> keptPlaintextProvider;
// Tells the listener a room's id whenever the device's session may read more of it (a commit or a
// welcome came in); ends with the subscription.
using RoomKeysWatch = std::function<platform::Subscription(std::function<void(const QString& roomId)> listener)>;
extern const platform::Provider<RoomKeysWatch> roomKeysWatchProvider;

}  // namespace tarn::chat
