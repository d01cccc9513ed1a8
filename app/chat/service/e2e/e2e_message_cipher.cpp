// The end-to-end session's message texts: encrypting a text to send, decrypting a room's message.
#include "app/chat/service/e2e/e2e_message_cipher.h"
#include "app/chat/service/e2e/e2e_kept_texts.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_session_parts.h"

#include <QtCore/QStringDecoder>

namespace tarn::chat {

using namespace detail;

QCoro::Task<std::optional<QString>> E2eMessageCipher::encryptText(QString roomId, QString text) {
  auto self = session_.shared_from_this();
  auto encrypting = [this, roomId, text]() -> QCoro::Task<std::optional<QString>> {
    QCoro::Task<void> restoring = session_.restore();
    co_await std::move(restoring);
    const std::optional<QByteArray> group = session_.groups().groupOf(roomId);
    if (!group || !session_.device_) co_return std::nullopt;
    const MlsDevice device = *session_.device_;
    QCoro::Task<FfiEncryptedState> encrypting = device.encryptAndExport(*group, text.toUtf8());
    FfiEncryptedState made = co_await std::move(encrypting);
    const QString ciphertext = b64(made.ciphertext);
    if (made.state)
      session_.exported_ = E2eSession::ExportedState{device.address(), made.version, std::move(*made.state)};
    const bool full = session_.texts().keepOwn(roomId, ciphertext, text);
    QCoro::Task<bool> saving = session_.saveWith(full);
    if (!co_await std::move(saving)) {
      // The device moved on without its state on disk: nothing goes out that a restart could
      // encrypt again under the same key.
      co_return std::nullopt;
    }
    co_return ciphertext;
  };
  QCoro::Task<platform::Outcome<std::optional<QString>>> madeTask = platform::outcomeOf(std::move(encrypting));
  platform::Outcome<std::optional<QString>> made = co_await std::move(madeTask);
  if (made) co_return std::move(made).value();
  qCWarning(lcE2e).noquote() << "text not encrypted:" << platform::describeError(made.failure());
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> E2eMessageCipher::decryptMessage(QString roomId, QString ciphertextBase64,
                                                                     QString messageId,
                                                                     std::optional<QString> senderUserId) {
  auto self = session_.shared_from_this();
  const QString key = roomId + u'\n' + messageId;
  std::optional<QString> text;
  if (const auto running = decrypting_.find(key); running != decrypting_.end()) {
    const platform::Promise<std::optional<QString>> shared = running->second;
    text = co_await shared;
  } else {
    platform::Promise<std::optional<QString>> done;
    decrypting_.emplace(key, done);
    QCoro::Task<std::optional<QString>> decrypting = decryptOnce(roomId, ciphertextBase64, messageId, senderUserId);
    text = co_await std::move(decrypting);
    decrypting_.erase(key);
    done.resolve(text);
  }
  co_return text;
}

bool E2eMessageCipher::senderMismatch(const QString& roomId, const QString& messageId) const {
  const auto it = mismatched_.constFind(roomId);
  return it != mismatched_.constEnd() && it->contains(messageId);
}

QCoro::Task<std::optional<QString>> E2eMessageCipher::decryptOnce(QString roomId, QString ciphertextBase64,
                                                                  QString messageId,
                                                                  std::optional<QString> senderUserId) {
  // Every local is made before the first co_return and none returns from a try or catch block:
  // GCC 12 destroyed locals a return had skipped, and locals of a handler twice.
  auto self = session_.shared_from_this();
  E2eKeptTexts& kept = session_.texts();
  QMap<QString, QString>* cache = nullptr;
  std::optional<QString> known;
  bool own = false;
  std::optional<QByteArray> group;
  std::optional<QByteArray> ciphertext;
  std::optional<QByteArray> plain;
  QString text;
  bool decoded = false;
  QCoro::Task<bool> reading = stepDone(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<void> restoring = session_.restore();
        co_await std::move(restoring);
        QCoro::Task<QMap<QString, QString>*> loading = kept.cacheFor(roomId);
        cache = co_await std::move(loading);
        if (const auto it = cache->constFind(messageId); it != cache->constEnd()) {
          known = *it;
        } else if (const std::optional<QString> mine = kept.ownText(roomId, ciphertextBase64)) {
          // One of this device's own texts whose message id was never named to the session.
          known = *mine;
          own = true;
        }
        if (own) {
          QCoro::Task<void> remembering = kept.rememberPlaintext(roomId, messageId, *known);
          co_await std::move(remembering);
        }
      },
      "plaintext cache not read:");
  co_await std::move(reading);
  const bool mismatch = senderMismatch(roomId, messageId);
  std::optional<std::pair<QString, QString>> held;  // text and signing device, binding unchecked
  if (const auto it = unbound_.value(roomId).constFind(messageId); it != unbound_.value(roomId).constEnd()) held = *it;
  if (!known && !mismatch && !held) {
    group = session_.groups().groupOf(roomId);
    ciphertext = unb64(ciphertextBase64);
    std::optional<FfiGroupMember> signer;
    if (group && session_.device_ && cache && ciphertext) {
      QCoro::Task<bool> decrypting = stepDone(
          [&]() -> QCoro::Task<void> {
            QCoro::Task<FfiDecrypted> running = session_.device_->decryptWithSender(*group, *ciphertext);
            FfiDecrypted read = co_await std::move(running);
            plain = std::move(read.plaintext);
            signer = std::move(read.sender);
          },
          "message not decrypted:");
      co_await std::move(decrypting);
    }
    if (plain) {
      QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      text = strict(*plain);
      decoded = !strict.hasError();
    }
    // A library that cannot name the sender gives the text unbound.
    if (decoded && senderUserId && signer) held = std::pair<QString, QString>(text, deviceIdOf(*signer));
  }
  std::optional<bool> bound;
  if (held && senderUserId) {
    QCoro::Task<std::optional<bool>> checking = session_.peers().signedByUser(roomId, held->second, *senderUserId);
    bound = co_await std::move(checking);
    if (!bound) {
      unbound_[roomId].insert(messageId, *held);  // asked again later; the library reads it only once
    } else {
      unbound_[roomId].remove(messageId);
      text = held->first;
      decoded = *bound;
      if (!*bound) {
        qCWarning(lcE2e).noquote() << "message" << messageId << "of room" << roomId
                                   << "is signed by a device of another user than its sender";
        mismatched_[roomId].insert(messageId);
      }
    }
  }
  // Kept in the cache found again: the pointer taken before the waits may point into storage
  // that has moved since.
  if (!known && !mismatch && decoded && (!held || bound == true) && cache && kept.keepRead(roomId, messageId, text))
    known = text;
  co_return known;
}

}  // namespace tarn::chat
