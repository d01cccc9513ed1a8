// The end-to-end session's kept plaintexts: the rooms' caches, own texts under their digest, their writes.
#include "app/chat/service/e2e/e2e_kept_texts.h"
#include "app/chat/service/e2e/e2e_session_parts.h"

namespace tarn::chat {

using namespace detail;

namespace {

// The cache key of a text this device encrypted, before the server names its message.
QString ciphertextKey(const QString& ciphertextBase64) {
  return QStringLiteral("c:") + QString::fromLatin1(platform::sha256(ciphertextBase64.toUtf8()).toHex());
}

}  // namespace

QMap<QString, QString>* E2eKeptTexts::loadedCache(const QString& roomId) {
  const auto it = caches_.find(roomId);
  return it == caches_.end() ? nullptr : &*it;
}

QCoro::Task<QMap<QString, QString>*> E2eKeptTexts::cacheFor(QString roomId) {
  if (QMap<QString, QString>* loaded = loadedCache(roomId)) co_return loaded;
  QCoro::Task<QMap<QString, QString>> loading = session_.store_->loadPlaintexts(roomId);
  QMap<QString, QString> texts = co_await std::move(loading);
  // A load that raced another one keeps the first.
  if (QMap<QString, QString>* loaded = loadedCache(roomId)) co_return loaded;
  cacheOrder_.insert(roomId, texts.keys());
  co_return &caches_.insert(roomId, std::move(texts)).value();
}

QCoro::Task<QMap<QString, QString>> E2eKeptTexts::roomCache(QString roomId) {
  auto self = session_.shared_from_this();
  QCoro::Task<QMap<QString, QString>*> loading = cacheFor(roomId);
  QMap<QString, QString>* cache = co_await std::move(loading);
  QMap<QString, QString> copy = *cache;
  co_return copy;
}

QCoro::Task<std::optional<QString>> E2eKeptTexts::keptText(QString roomId, QString messageId) {
  auto self = session_.shared_from_this();
  QCoro::Task<QMap<QString, QString>*> loading = cacheFor(roomId);
  const QMap<QString, QString>* cache = co_await std::move(loading);
  const auto it = cache->constFind(messageId);
  co_return it == cache->constEnd() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> E2eKeptTexts::ownText(const QString& roomId, const QString& ciphertextBase64) const {
  const QMap<QString, QString> ownTexts = ownTexts_.value(roomId);
  const auto mine = ownTexts.constFind(ciphertextKey(ciphertextBase64));
  return mine == ownTexts.constEnd() ? std::nullopt : std::optional<QString>(*mine);
}

bool E2eKeptTexts::keepOwn(const QString& roomId, const QString& ciphertextBase64, const QString& text) {
  // Kept with the device state (a small map), not in the room's cache, so a send writes
  // little; it moves to the cache once the message is named.
  QMap<QString, QString>& own = ownTexts_[roomId];
  own.insert(ciphertextKey(ciphertextBase64), text);
  while (own.size() > kOwnTextLimit) {
    // A named text dropped here must reach the disk through its room's cache first.
    if (namedOwn_[roomId].remove(own.firstKey())) dirtyRooms_.insert(roomId);
    own.erase(own.begin());
  }
  // The room's cache is written too once enough named texts wait in the device state.
  return namedOwn_.value(roomId).size() >= kOwnTextLimit / 4;
}

bool E2eKeptTexts::keepRead(const QString& roomId, const QString& messageId, const QString& text) {
  QMap<QString, QString>* texts = loadedCache(roomId);
  if (!texts) return false;
  texts->insert(messageId, text);
  cacheOrder_[roomId].append(messageId);
  dirtyRooms_.insert(roomId);
  session_.saveSoon();
  return true;
}

QCoro::Task<void> E2eKeptTexts::rememberPlaintext(QString roomId, QString messageId, QString text) {
  auto self = session_.shared_from_this();
  QCoro::Task<QMap<QString, QString>*> loading = cacheFor(roomId);
  QMap<QString, QString>* cache = co_await std::move(loading);
  // The digest entry stays until the cache holding the named text is written (write).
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
    session_.saveSoon();
    co_return;
  }
  cache->insert(messageId, text);
  cacheOrder_[roomId].append(messageId);
  // A text this device holds nowhere else is written before the next device state.
  if (digest)
    renamedRooms_.insert(roomId);
  else
    dirtyRooms_.insert(roomId);
  session_.saveSoon();
}

QCoro::Task<void> E2eKeptTexts::write(bool full) {
  QSet<QString> rooms = dirtyRooms_;
  if (full) rooms.unite(renamedRooms_);
  for (const QString& room : rooms) {
    QMap<QString, QString>* cache = loadedCache(room);
    if (!cache) continue;
    QList<QString>& order = cacheOrder_[room];
    while (cache->size() > kE2eCacheLimit && !order.isEmpty()) cache->remove(order.takeFirst());
    // What changes while the write runs is written by the next save.
    const bool wasDirty = dirtyRooms_.remove(room);
    const bool wasRenamed = renamedRooms_.remove(room);
    const QSet<QString> named = namedOwn_.take(room);
    QCoro::Task<platform::Outcome<void>> writtenTask =
        platform::outcomeOf([&] { return session_.store_->savePlaintexts(room, *cache); });
    const platform::Outcome<void> written = co_await std::move(writtenTask);
    if (!written) {
      if (wasDirty) dirtyRooms_.insert(room);
      if (wasRenamed) renamedRooms_.insert(room);
      namedOwn_[room].unite(named);
      std::rethrow_exception(written.failure());
    }
    // Their named copies are on disk now: the digest entries go with this device state.
    if (!named.isEmpty()) {
      QMap<QString, QString>& own = ownTexts_[room];
      for (const QString& digest : named) own.remove(digest);
    }
  }
}

void E2eKeptTexts::restoreFrom(const QJsonObject& record) {
  const QJsonObject own = record.value(QStringLiteral("own")).toObject();
  for (auto it = own.begin(); it != own.end(); ++it) {
    QMap<QString, QString> texts;
    const QJsonObject inner = it.value().toObject();
    for (auto t = inner.begin(); t != inner.end(); ++t)
      if (t.value().isString()) texts.insert(t.key(), t.value().toString());
    if (!texts.isEmpty()) ownTexts_.insert(it.key(), texts);
  }
}

void E2eKeptTexts::writeTo(QJsonObject& record) const {
  QJsonObject own;
  for (auto it = ownTexts_.begin(); it != ownTexts_.end(); ++it) {
    if (it->isEmpty()) continue;
    QJsonObject texts;
    for (auto t = it->begin(); t != it->end(); ++t) texts.insert(t.key(), t.value());
    own.insert(it.key(), texts);
  }
  record.insert(QStringLiteral("own"), own);
}

}  // namespace tarn::chat
