// The end-to-end session's texts: encrypting, decrypting, the kept plaintexts, refusals and problems.
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/e2e/e2e_session_parts.h"

#include <QtCore/QStringDecoder>

#include <algorithm>

namespace tarn::chat {

using namespace detail;

namespace {

// The cache key of a text this device encrypted, before the server names its message.
QString ciphertextKey(const QString& ciphertextBase64) {
  return QStringLiteral("c:") + QString::fromLatin1(platform::sha256(ciphertextBase64.toUtf8()).toHex());
}

}  // namespace

// --- texts ---------------------------------------------------------------------------------

QMap<QString, QString>* E2eSession::loadedCache(const QString& roomId) {
  const auto it = caches_.find(roomId);
  return it == caches_.end() ? nullptr : &*it;
}

QCoro::Task<QMap<QString, QString>*> E2eSession::cacheFor(QString roomId) {
  if (QMap<QString, QString>* loaded = loadedCache(roomId)) co_return loaded;
  QCoro::Task<QMap<QString, QString>> loading = store_->loadPlaintexts(roomId);
  QMap<QString, QString> texts = co_await std::move(loading);
  // A load that raced another one keeps the first.
  if (QMap<QString, QString>* loaded = loadedCache(roomId)) co_return loaded;
  cacheOrder_.insert(roomId, texts.keys());
  co_return &caches_.insert(roomId, std::move(texts)).value();
}

QCoro::Task<QMap<QString, QString>> E2eSession::roomCache(QString roomId) {
  auto self = shared_from_this();
  QCoro::Task<QMap<QString, QString>*> loading = cacheFor(roomId);
  QMap<QString, QString>* cache = co_await std::move(loading);
  QMap<QString, QString> copy = *cache;
  co_return copy;
}

QCoro::Task<std::optional<QString>> E2eSession::keptText(QString roomId, QString messageId) {
  auto self = shared_from_this();
  QCoro::Task<QMap<QString, QString>*> loading = cacheFor(roomId);
  const QMap<QString, QString>* cache = co_await std::move(loading);
  const auto it = cache->constFind(messageId);
  co_return it == cache->constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<std::optional<QString>> E2eSession::encryptText(QString roomId, QString text) {
  auto self = shared_from_this();
  auto encrypting = [this, roomId, text]() -> QCoro::Task<std::optional<QString>> {
    QCoro::Task<void> restoring = restore();
    co_await std::move(restoring);
    const std::optional<QByteArray> group = groupOf(roomId);
    if (!group || !device_) co_return std::nullopt;
    const MlsDevice device = *device_;
    QCoro::Task<FfiEncryptedState> encrypting = device.encryptAndExport(*group, text.toUtf8());
    FfiEncryptedState made = co_await std::move(encrypting);
    const QString ciphertext = b64(made.ciphertext);
    if (made.state) exported_ = ExportedState{device.address(), made.version, std::move(*made.state)};
    // Kept with the device state (a small map), not in the room's cache, so a send writes
    // little; it moves to the cache once the message is named.
    QMap<QString, QString>& own = ownTexts_[roomId];
    own.insert(ciphertextKey(ciphertext), text);
    while (own.size() > kOwnTextLimit) {
      // A named text dropped here must reach the disk through its room's cache first.
      if (namedOwn_[roomId].remove(own.firstKey())) dirtyRooms_.insert(roomId);
      own.erase(own.begin());
    }
    // The room's cache is written too once enough named texts wait in the device state.
    QCoro::Task<bool> saving = saveWith(namedOwn_.value(roomId).size() >= kOwnTextLimit / 4);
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

QCoro::Task<void> E2eSession::rememberPlaintext(QString roomId, QString messageId, QString text) {
  auto self = shared_from_this();
  QCoro::Task<QMap<QString, QString>*> loading = cacheFor(roomId);
  QMap<QString, QString>* cache = co_await std::move(loading);
  // The digest entry stays until the cache holding the named text is written (saveBody).
  const QMap<QString, QString>& own = ownTexts_[roomId];
  QSet<QString>& named = namedOwn_[roomId];
  std::optional<QString> digest;
  for (auto it = own.begin(); it != own.end(); ++it) {
    if (*it == text && !named.contains(it.key())) {
      digest = it.key();
      break;
    }
  }
  if (digest) named.insert(*digest);
  if (cache->contains(messageId) && cache->value(messageId) == text) {
    if (digest) renamedRooms_.insert(roomId);
    saveSoon();
    co_return;
  }
  cache->insert(messageId, text);
  cacheOrder_[roomId].append(messageId);
  // A text this device holds nowhere else is written before the next device state.
  if (digest)
    renamedRooms_.insert(roomId);
  else
    dirtyRooms_.insert(roomId);
  saveSoon();
}

QCoro::Task<std::optional<QString>> E2eSession::decryptMessage(QString roomId, QString ciphertextBase64,
                                                               QString messageId, std::optional<QString> senderUserId) {
  auto self = shared_from_this();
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

platform::Subscription E2eSession::onRoomKeys(std::function<void(const QString& roomId)> listener) {
  const int id = nextKeyListener_++;
  keyListeners_.emplace(id, std::move(listener));
  std::weak_ptr<E2eSession> weak = weak_from_this();
  return platform::Subscription([weak, id] {
    if (const std::shared_ptr<E2eSession> self = weak.lock()) self->keyListeners_.erase(id);
  });
}

void E2eSession::roomKeysChanged(const QString& roomId) {
  // A copy: a listener may subscribe or cancel while it is told.
  const std::map<int, std::function<void(const QString&)>> listeners = keyListeners_;
  for (const auto& entry : listeners)
    if (keyListeners_.count(entry.first)) entry.second(roomId);
}

bool E2eSession::senderMismatch(const QString& roomId, const QString& messageId) const {
  const auto it = mismatched_.constFind(roomId);
  return it != mismatched_.constEnd() && it->contains(messageId);
}

QCoro::Task<std::optional<bool>> E2eSession::signedByUser(QString roomId, QString deviceId, QString userId) {
  std::optional<bool> bound;
  if (const auto known = deviceUsers_.value(roomId).constFind(deviceId); known != deviceUsers_.value(roomId).constEnd())
    bound = *known == userId;
  if (!bound) {
    // A device not listed yet (a new one, or a run that has not read the room): read the list.
    QCoro::Task<platform::Outcome<QList<KeyPackageEntry>>> entriesTask =
        platform::outcomeOf([&] { return relay_->keyPackages(roomId); });
    const platform::Outcome<QList<KeyPackageEntry>> entries = co_await std::move(entriesTask);
    if (!entries) qCDebug(lcE2e).noquote() << "room devices not read:" << platform::describeError(entries.failure());
    if (entries) {
      QHash<QString, QString>& users = deviceUsers_[roomId];
      for (const KeyPackageEntry& e : entries.value()) users.insert(e.deviceId, e.userId);
      bound = users.value(deviceId) == userId;
    }
  }
  co_return bound;
}

QCoro::Task<std::optional<QString>> E2eSession::decryptOnce(QString roomId, QString ciphertextBase64, QString messageId,
                                                            std::optional<QString> senderUserId) {
  // Every local is made before the first co_return and none returns from a try or catch block:
  // GCC 12 destroyed locals a return had skipped, and locals of a handler twice.
  auto self = shared_from_this();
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
        QCoro::Task<void> restoring = restore();
        co_await std::move(restoring);
        QCoro::Task<QMap<QString, QString>*> loading = cacheFor(roomId);
        cache = co_await std::move(loading);
        if (const auto it = cache->constFind(messageId); it != cache->constEnd()) {
          known = *it;
        } else {
          // One of this device's own texts whose message id was never named to the session.
          const QMap<QString, QString> ownTexts = ownTexts_.value(roomId);
          if (const auto mine = ownTexts.constFind(ciphertextKey(ciphertextBase64)); mine != ownTexts.constEnd()) {
            known = *mine;
            own = true;
          }
        }
        if (own) {
          QCoro::Task<void> remembering = rememberPlaintext(roomId, messageId, *known);
          co_await std::move(remembering);
        }
      },
      "plaintext cache not read:");
  co_await std::move(reading);
  const bool mismatch = senderMismatch(roomId, messageId);
  std::optional<std::pair<QString, QString>> held;  // text and signing device, binding unchecked
  if (const auto it = unbound_.value(roomId).constFind(messageId); it != unbound_.value(roomId).constEnd()) held = *it;
  if (!known && !mismatch && !held) {
    group = groupOf(roomId);
    ciphertext = unb64(ciphertextBase64);
    std::optional<FfiGroupMember> signer;
    if (group && device_ && cache && ciphertext) {
      QCoro::Task<bool> decrypting = stepDone(
          [&]() -> QCoro::Task<void> {
            QCoro::Task<FfiDecrypted> running = device_->decryptWithSender(*group, *ciphertext);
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
    QCoro::Task<std::optional<bool>> checking = signedByUser(roomId, held->second, *senderUserId);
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
  // Found again: the pointer taken before the waits may point into storage that has moved since.
  QMap<QString, QString>* texts = cache ? loadedCache(roomId) : nullptr;
  if (!known && !mismatch && decoded && (!held || bound == true) && texts) {
    texts->insert(messageId, text);
    cacheOrder_[roomId].append(messageId);
    dirtyRooms_.insert(roomId);
    saveSoon();
    known = text;
  }
  co_return known;
}

}  // namespace tarn::chat
