#include "app/chat/service/e2e/e2e_session.h"

#include "app/chat/model/account_purgers.h"
#include "app/chat/model/chat_error.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/http/api_failure.h"
#include "app/core/identity/device_identity.h"
#include "app/core/offline/blob_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStringDecoder>

#include <algorithm>

Q_LOGGING_CATEGORY(lcE2e, "tarn.chat.e2e")

namespace tarn::chat {

namespace {

QString b64(const QByteArray& bytes) { return QString::fromLatin1(platform::base64Encode(bytes)); }
std::optional<QByteArray> unb64(const QString& text) { return platform::base64Decode(text.toLatin1()); }

// The cache key of a text this device encrypted, before the server names its message.
QString ciphertextKey(const QString& ciphertextBase64) {
  return QStringLiteral("c:") + QString::fromLatin1(platform::sha256(ciphertextBase64.toUtf8()).toHex());
}

QString deviceIdOf(const FfiGroupMember& m) { return QString::fromUtf8(m.identity); }

// The room device that a group member stands for: same id, and the same key when one is known.
const PeerDevice* matchOf(const FfiGroupMember& m, const QList<PeerDevice>& devices) {
  const QString id = deviceIdOf(m);
  for (const PeerDevice& d : devices) {
    if (d.deviceId != id) continue;
    if (!d.devicePublicKey || *d.devicePublicKey == m.signature_key) return &d;
  }
  return nullptr;
}

// Errors that pass (the network, the server, a bridge not loaded yet): the item is tried again.
bool isPassing(const std::exception_ptr& e) {
  return platform::errorAs<core::ApiFailure>(e) || platform::errorAs<ChatError>(e) ||
         platform::errorAs<MlsBridgeError>(e);
}

QString errorText(const std::exception_ptr& e) {
  if (const auto* f = platform::errorAs<MlsFfiError>(e)) return f->toString();
  if (const auto* x = platform::errorAs<std::exception>(e)) return QString::fromUtf8(x->what());
  return QStringLiteral("unknown error");
}

// Runs a step the session goes on without; its failure is told at debug level.
template <typename F>
QCoro::Task<bool> stepDone(F step, const char* failed) {
  return platform::stepOrTell(std::move(step), [failed](const std::exception_ptr& e) {
    qCDebug(lcE2e).noquote() << failed << platform::describeError(e);
  });
}

}  // namespace

E2eLibrary E2eLibrary::bridge() {
  E2eLibrary lib;
  lib.create = [](QByteArray identity) -> QCoro::Task<MlsDevice> {
    co_await ensureBridge();
    co_return MlsDevice::create(identity);
  };
  lib.restore = [](QByteArray state) -> QCoro::Task<MlsDevice> {
    co_await ensureBridge();
    co_return MlsDevice::restore(state);
  };
  lib.publicKeyOf = [](QByteArray keyPackage) { return devicePublicKeyFromKeyPackage(std::move(keyPackage)); };
  return lib;
}

std::shared_ptr<E2eSession> E2eSession::create(std::shared_ptr<E2eRelayService> relay, QString deviceId,
                                               std::shared_ptr<E2eStateStore> store, E2eLibrary library) {
  if (!store) store = std::make_shared<MemoryE2eStateStore>();
  return std::shared_ptr<E2eSession>(
      new E2eSession(std::move(relay), std::move(deviceId), std::move(store), std::move(library)));
}

E2eSession::E2eSession(std::shared_ptr<E2eRelayService> relay, QString deviceId, std::shared_ptr<E2eStateStore> store,
                       E2eLibrary library)
    : relay_(std::move(relay)),
      deviceId_(std::move(deviceId)),
      store_(std::move(store)),
      library_(std::move(library)) {}

// --- restore and save ----------------------------------------------------------------------

QCoro::Task<void> E2eSession::restore() {
  auto self = shared_from_this();
  if (!restoreDone_) {
    restoreDone_.emplace();
    QCoro::Task<platform::Outcome<void>> restoredTask = platform::outcomeOf([this] { return runRestore(); });
    const platform::Outcome<void> restored = co_await std::move(restoredTask);
    if (!restored)
      qCWarning(lcE2e).noquote() << "stored end-to-end state not restored:"
                                 << platform::describeError(restored.failure());
    restoreDone_->resolve();
    co_return;
  }
  const platform::Promise<void> done = *restoreDone_;
  co_await done;
}

QCoro::Task<void> E2eSession::runRestore() {
  QCoro::Task<std::optional<QJsonObject>> loading = store_->loadState();
  const std::optional<QJsonObject> record = co_await std::move(loading);
  if (!record) co_return;
  const QJsonValue mls = record->value(QStringLiteral("mls"));
  if (record->value(QStringLiteral("device_id")).toString() != deviceId_ || !mls.isString()) co_return;
  const std::optional<QByteArray> state = unb64(mls.toString());
  if (!state) co_return;
  QCoro::Task<MlsDevice> restoring = library_.restore(*state);
  device_ = co_await std::move(restoring);

  const QJsonObject rooms = record->value(QStringLiteral("rooms")).toObject();
  for (auto it = rooms.begin(); it != rooms.end(); ++it) {
    if (!it.value().isString()) continue;
    if (const auto group = unb64(it.value().toString())) rooms_.insert(it.key(), *group);
  }
  const QJsonObject peers = record->value(QStringLiteral("peers")).toObject();
  for (auto it = peers.begin(); it != peers.end(); ++it) {
    if (!it.value().isObject()) continue;
    QMap<QString, QString> keys;
    const QJsonObject inner = it.value().toObject();
    for (auto k = inner.begin(); k != inner.end(); ++k)
      if (k.value().isString()) keys.insert(k.key(), k.value().toString());
    peers_.insert(it.key(), keys);
  }
  const QJsonObject verified = record->value(QStringLiteral("verified")).toObject();
  for (auto it = verified.begin(); it != verified.end(); ++it) {
    if (!it.value().isArray()) continue;
    QSet<QString> keys;
    for (const QJsonValue& v : it.value().toArray())
      if (v.isString()) keys.insert(v.toString());
    verified_.insert(it.key(), keys);
  }
  const QJsonObject own = record->value(QStringLiteral("own")).toObject();
  for (auto it = own.begin(); it != own.end(); ++it) {
    QMap<QString, QString> texts;
    const QJsonObject inner = it.value().toObject();
    for (auto t = inner.begin(); t != inner.end(); ++t)
      if (t.value().isString()) texts.insert(t.key(), t.value().toString());
    if (!texts.isEmpty()) ownTexts_.insert(it.key(), texts);
  }
  const QJsonObject changes = record->value(QStringLiteral("changes")).toObject();
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (!it.value().isArray()) continue;
    QList<E2eChange> list;
    for (const QJsonValue& v : it.value().toArray()) {
      const QJsonObject c = v.toObject();
      const std::optional<ChatTime> at = ChatTime::parse(c.value(QStringLiteral("at")).toString());
      if (!at || !c.value(QStringLiteral("user")).isString()) continue;
      list.append(E2eChange{*at, c.value(QStringLiteral("user")).toString()});
    }
    changes_.insert(it.key(), list);
  }
}

QJsonObject E2eSession::stateRecord(const QByteArray& mls) const {
  QJsonObject rooms, peers, verified, changes;
  for (auto it = rooms_.begin(); it != rooms_.end(); ++it) rooms.insert(it.key(), b64(it.value()));
  for (auto it = peers_.begin(); it != peers_.end(); ++it) {
    QJsonObject keys;
    for (auto k = it->begin(); k != it->end(); ++k) keys.insert(k.key(), k.value());
    peers.insert(it.key(), keys);
  }
  for (auto it = verified_.begin(); it != verified_.end(); ++it) {
    QStringList keys(it->begin(), it->end());
    keys.sort();
    verified.insert(it.key(), QJsonArray::fromStringList(keys));
  }
  for (auto it = changes_.begin(); it != changes_.end(); ++it) {
    QJsonArray list;
    for (const E2eChange& c : *it)
      list.append(QJsonObject{{QStringLiteral("at"), c.at.dateTime().toUTC().toString(Qt::ISODateWithMs)},
                              {QStringLiteral("user"), c.user}});
    changes.insert(it.key(), list);
  }
  QJsonObject own;
  for (auto it = ownTexts_.begin(); it != ownTexts_.end(); ++it) {
    if (it->isEmpty()) continue;
    QJsonObject texts;
    for (auto t = it->begin(); t != it->end(); ++t) texts.insert(t.key(), t.value());
    own.insert(it.key(), texts);
  }
  return QJsonObject{{QStringLiteral("own"), own},
                     {QStringLiteral("v"), 1},
                     {QStringLiteral("device_id"), deviceId_},
                     {QStringLiteral("mls"), b64(mls)},
                     {QStringLiteral("rooms"), rooms},
                     {QStringLiteral("peers"), peers},
                     {QStringLiteral("verified"), verified},
                     {QStringLiteral("changes"), changes}};
}

QCoro::Task<bool> E2eSession::save() {
  auto self = shared_from_this();
  QCoro::Task<bool> saving = saveWith(true);
  co_return co_await std::move(saving);
}

QCoro::Task<bool> E2eSession::saveWith(bool full) {
  auto self = shared_from_this();
  const qint64 number = ++saveRequests_;
  auto body = [this, number, full]() -> QCoro::Task<bool> {
    // A request is covered by a later run of its kind or a full one.
    if ((full ? lastFullSaved_ : lastSaved_) >= number) co_return !saveError_;
    const qint64 covered = saveRequests_;
    QCoro::Task<platform::Outcome<void>> writtenTask = platform::outcomeOf([this, full] { return saveBody(full); });
    const platform::Outcome<void> written = co_await std::move(writtenTask);
    if (!written) {
      // Kept in memory; the next save (or tick) writes everything again.
      setSaveError(errorText(written.failure()));
      qCWarning(lcE2e) << "end-to-end state not saved:" << *saveError_;
      co_return false;
    }
    lastSaved_ = covered;
    if (full) lastFullSaved_ = covered;
    setSaveError(std::nullopt);
    co_return true;
  };
  QCoro::Task<bool> queued = saves_.run(std::move(body));
  co_return co_await std::move(queued);
}

void E2eSession::saveSoon() {
  if (saveSoon_.isActive()) return;
  std::weak_ptr<E2eSession> weak = weak_from_this();
  saveSoon_ = timers_->singleShot(platform::Millis(kSaveSoonMs), [weak] {
    if (const std::shared_ptr<E2eSession> self = weak.lock())
      platform::detach(self->save(), QStringLiteral("end-to-end save"));
  });
}

QCoro::Task<void> E2eSession::saveBody(bool full) {
  if (!device_) co_return;
  QSet<QString> rooms = dirtyRooms_;
  if (full) rooms.unite(renamedRooms_);
  // The plaintexts first: a device state is never ahead of the texts it encrypted or read.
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
        platform::outcomeOf([&] { return store_->savePlaintexts(room, *cache); });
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
  QByteArray mls;
  std::optional<ExportedState> ready = std::exchange(exported_, std::nullopt);
  if (ready && ready->device == device_->address() && device_->stateVersion() == ready->version) {
    mls = std::move(ready->mls);
  } else {
    QCoro::Task<QByteArray> exporting = device_->exportState();
    mls = co_await std::move(exporting);
  }
  QCoro::Task<void> writing = store_->saveState(stateRecord(mls));
  co_await std::move(writing);
}

// --- the device ----------------------------------------------------------------------------

QCoro::Task<MlsDevice> E2eSession::ensureDevice() {
  auto self = shared_from_this();
  // co_return moves from an lvalue it is given: hand it copies of what the session keeps.
  if (device_ && keyPackagePublished_) {
    MlsDevice device = *device_;
    co_return device;
  }
  if (ensureRun_) {
    const platform::Promise<MlsDevice> run = *ensureRun_;
    co_return co_await run;
  }
  ensureRun_.emplace();
  platform::Promise<MlsDevice> run = *ensureRun_;
  QCoro::Task<platform::Outcome<MlsDevice>> madeTask = platform::outcomeOf([this] { return runEnsure(); });
  platform::Outcome<MlsDevice> made = co_await std::move(madeTask);
  if (made) {
    run.resolve(made.value());
  } else {
    ensureRun_.reset();
    run.reject(made.failure());
  }
  co_return co_await run;
}

QCoro::Task<MlsDevice> E2eSession::runEnsure() {
  QCoro::Task<void> restoring = restore();
  co_await std::move(restoring);
  if (!device_) {
    QCoro::Task<MlsDevice> creating = library_.create(deviceId_.toUtf8());
    device_ = co_await std::move(creating);
    QCoro::Task<bool> saving = save();
    co_await std::move(saving);
  }
  if (!keyPackagePublished_) {
    QCoro::Task<QByteArray> making = device_->keyPackage();
    const QByteArray kp = co_await std::move(making);
    QCoro::Task<void> publishing = relay_->putKeyPackage(deviceId_, kp);
    co_await std::move(publishing);
    keyPackagePublished_ = true;
    QCoro::Task<bool> saving = save();
    co_await std::move(saving);
  }
  MlsDevice device = *device_;
  co_return device;
}

QCoro::Task<void> E2eSession::republishKeyPackage() {
  auto self = shared_from_this();
  QCoro::Task<MlsDevice> ensuring = ensureDevice();
  co_await std::move(ensuring);
  const MlsDevice device = *device_;
  QCoro::Task<QByteArray> making = device.keyPackage();
  const QByteArray kp = co_await std::move(making);
  QCoro::Task<void> publishing = relay_->putKeyPackage(deviceId_, kp);
  co_await std::move(publishing);
  QCoro::Task<bool> saving = save();
  co_await std::move(saving);
}

QCoro::Task<void> E2eSession::tick() {
  auto self = shared_from_this();
  const qint64 now = clock_->now().toMSecsSinceEpoch();
  QCoro::Task<void> restoring = restore();
  co_await std::move(restoring);
  if (saveError_) {
    QCoro::Task<bool> saving = save();
    co_await std::move(saving);
  }
  if (!device_ || !keyPackagePublished_) {
    if (lastDeviceAttempt_ && now - *lastDeviceAttempt_ < 600000) co_return;
    lastDeviceAttempt_ = now;
    QCoro::Task<platform::Outcome<bool>> readyTask = platform::outcomeOf([this]() -> QCoro::Task<bool> {
      if (!device_) {
        // While the server has encryption off no device is made and no key package published;
        // an unknown answer goes on.
        QCoro::Task<std::optional<bool>> asking = relay_->e2eAvailable();
        if (co_await std::move(asking) == false) co_return false;
      }
      QCoro::Task<MlsDevice> ensuring = ensureDevice();
      co_await std::move(ensuring);
      co_return true;
    });
    const platform::Outcome<bool> ready = co_await std::move(readyTask);
    if (!ready) {
      qCDebug(lcE2e).noquote() << "device not ready:" << platform::describeError(ready.failure());
      if (!device_) co_return;
    } else if (!ready.value()) {
      co_return;
    }
  }
  if (rooms_.isEmpty() && emptyTicks_++ % 6 != 0) co_return;
  QCoro::Task<void> draining = drainInbox();
  co_await std::move(draining);
  if (!rooms_.isEmpty() && (!lastRoomRefresh_ || now - *lastRoomRefresh_ >= 600000)) {
    lastRoomRefresh_ = now;
    const ChatTime at = ChatTime::fromDateTime(QDateTime::fromMSecsSinceEpoch(now, Qt::UTC));
    const QList<QString> ids = rooms_.keys();
    for (const QString& room : ids) {
      QCoro::Task<bool> refreshing = stepDone(
          [this, room, at]() -> QCoro::Task<void> {
            QCoro::Task<E2eRoomStatus> status = refreshRoom(room, at);
            co_await std::move(status);
          },
          "room refresh failed:");
      co_await std::move(refreshing);
    }
  }
}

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

platform::Subscription E2eSession::onProblems(std::function<void()> listener) {
  const int id = nextProblemListener_++;
  problemListeners_.emplace(id, std::move(listener));
  std::weak_ptr<E2eSession> weak = weak_from_this();
  return platform::Subscription([weak, id] {
    if (const std::shared_ptr<E2eSession> self = weak.lock()) self->problemListeners_.erase(id);
  });
}

void E2eSession::problemsChanged() {
  const std::map<int, std::function<void()>> listeners = problemListeners_;
  for (const auto& entry : listeners)
    if (problemListeners_.count(entry.first)) entry.second();
}

void E2eSession::addRefusal(E2eRefusal refusal) {
  refusals_.append(std::move(refusal));
  problemsChanged();
}

void E2eSession::setSaveError(std::optional<QString> error) {
  const bool changed = error.has_value() != saveError_.has_value();
  saveError_ = std::move(error);
  if (changed) problemsChanged();
}

int E2eSession::unseenRefusals(const QString& roomId) const {
  const auto count =
      std::count_if(refusals_.begin(), refusals_.end(), [&](const E2eRefusal& r) { return r.roomId == roomId; });
  return std::max(0, static_cast<int>(count) - seenRefusals_.value(roomId));
}

void E2eSession::dismissRefusals(const QString& roomId) {
  if (unseenRefusals(roomId) == 0) return;
  seenRefusals_[roomId] += unseenRefusals(roomId);
  problemsChanged();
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

// --- room groups ---------------------------------------------------------------------------

std::optional<QByteArray> E2eSession::groupOf(const QString& roomId) const {
  const auto it = rooms_.constFind(roomId);
  return it == rooms_.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
}

platform::SerialQueue& E2eSession::roomQueue(const QString& roomId) {
  auto& q = roomQueues_[roomId];
  if (!q) q = std::make_unique<platform::SerialQueue>();
  return *q;
}

QCoro::Task<QList<PeerDevice>> E2eSession::peerDevicesOf(QList<KeyPackageEntry> entries) {
  auto self = shared_from_this();
  QList<PeerDevice> out;
  for (const KeyPackageEntry& e : entries) {
    PeerDevice d{e.deviceId, e.userId, std::nullopt, std::nullopt};
    if (e.keyPackageBase64) {
      if (const std::optional<QByteArray> kp = unb64(*e.keyPackageBase64)) {
        QCoro::Task<platform::Outcome<QByteArray>> keyTask =
            platform::outcomeOf([&] { return library_.publicKeyOf(*kp); });
        platform::Outcome<QByteArray> key = co_await std::move(keyTask);
        if (key) {
          d.devicePublicKey = std::move(key).value();
          d.keyPackage = *kp;
        } else {
          platform::noteHandledFailure("chat.e2e", "the device's public key was not read", key.failure());
        }
      }
    }
    out.append(d);
  }
  co_return out;
}

void E2eSession::recordPeers(const QString& roomId, const QList<PeerDevice>& devices, std::optional<ChatTime> at) {
  const auto me =
      std::find_if(devices.begin(), devices.end(), [&](const PeerDevice& d) { return d.deviceId == deviceId_; });
  QHash<QString, QString>& users = deviceUsers_[roomId];
  for (const PeerDevice& d : devices) users.insert(d.deviceId, d.userId);
  if (me == devices.end()) return;
  const QString myUser = me->userId;
  QMap<QString, QString> next;
  for (const PeerDevice& d : devices)
    if (d.userId != myUser && d.devicePublicKey) next.insert(d.deviceId, b64(*d.devicePublicKey));
  if (next.isEmpty()) return;
  const QMap<QString, QString> stored = peers_.value(roomId);
  if (!stored.isEmpty()) {
    QStringList changed;
    for (const PeerDevice& d : devices) {
      if (d.userId == myUser || !d.devicePublicKey || changed.contains(d.userId)) continue;
      if (stored.value(d.deviceId) != next.value(d.deviceId)) changed.append(d.userId);
    }
    if (!changed.isEmpty()) {
      const ChatTime when = at.value_or(ChatTime::fromDateTime(clock_->now()));
      for (const QString& user : changed) changes_[roomId].append(E2eChange{when, user});
      verified_.remove(roomId);
    }
  }
  peers_.insert(roomId, next);
}

QCoro::Task<E2eRoomStatus> E2eSession::refreshRoom(QString roomId, std::optional<ChatTime> at) {
  auto self = shared_from_this();
  QCoro::Task<MlsDevice> ensuring = ensureDevice();
  co_await std::move(ensuring);
  QCoro::Task<QList<KeyPackageEntry>> listing = relay_->keyPackages(roomId);
  const QList<KeyPackageEntry> entries = co_await std::move(listing);
  QCoro::Task<QList<PeerDevice>> reading = peerDevicesOf(entries);
  const QList<PeerDevice> devices = co_await std::move(reading);
  const qsizetype before = changes_.value(roomId).size();
  recordPeers(roomId, devices, at);
  if (changes_.value(roomId).size() != before) {
    QCoro::Task<bool> saving = save();
    co_await std::move(saving);
  }
  if (groupOf(roomId)) {
    QCoro::Task<bool> syncing = stepDone([&] { return syncMembers(roomId, devices); }, "membership sync failed:");
    co_await std::move(syncing);
  }
  co_return roomStatus(roomId);
}

QCoro::Task<void> E2eSession::syncMembers(QString roomId, QList<PeerDevice> devices) {
  auto self = shared_from_this();
  auto run = [this, roomId, devices]() { return syncLocked(roomId, devices); };
  QCoro::Task<void> queued = roomQueue(roomId).run(std::move(run));
  co_await std::move(queued);
}

QCoro::Task<void> E2eSession::syncLocked(QString roomId, QList<PeerDevice> devices) {
  // Read inside the room's queue: a run that waited sees the epoch the previous run left.
  const std::optional<QByteArray> group = groupOf(roomId);
  if (!group || !device_) co_return;
  QCoro::Task<QList<FfiGroupMember>> listing = device_->members(*group);
  const QList<FfiGroupMember> members = co_await std::move(listing);
  QStringList valid;
  QList<quint32> remove;
  for (const FfiGroupMember& m : members) {
    if (matchOf(m, devices))
      valid.append(deviceIdOf(m));
    else
      remove.append(m.leaf_index);
  }
  std::sort(valid.begin(), valid.end());
  if (valid.isEmpty() || valid.first() != deviceId_) co_return;
  QList<const PeerDevice*> add;
  for (const PeerDevice& d : devices) {
    if (d.deviceId == deviceId_ || !d.keyPackage) continue;
    const bool member = std::any_of(members.begin(), members.end(),
                                    [&](const FfiGroupMember& m) { return m.signature_key == *d.devicePublicKey; });
    if (!member) add.append(&d);
  }
  if (remove.isEmpty() && add.isEmpty()) co_return;
  QList<QByteArray> packages;
  QSet<QString> added;
  for (const PeerDevice* d : add) {
    packages.append(*d->keyPackage);
    added.insert(d->deviceId);
  }
  QCoro::Task<FfiPendingCommit> committing = device_->changeMembers(*group, remove, packages);
  const FfiPendingCommit pending = co_await std::move(committing);
  QList<E2eDelivery> items;
  for (const QString& id : valid) {
    if (id == deviceId_ || added.contains(id)) continue;
    items.append(E2eDelivery{id, QStringLiteral("commit"), b64(pending.commit)});
  }
  if (pending.welcome) {
    for (const PeerDevice* d : add)
      items.append(E2eDelivery{d->deviceId, QStringLiteral("welcome"), b64(*pending.welcome)});
  }
  if (!items.isEmpty()) {
    QCoro::Task<platform::Outcome<void>> deliveredTask =
        platform::outcomeOf([&] { return relay_->deliver(roomId, deviceId_, items); });
    const platform::Outcome<void> delivered = co_await std::move(deliveredTask);
    if (!delivered) {
      QCoro::Task<void> clearing = device_->clearPendingCommit(*group);
      co_await std::move(clearing);
      std::rethrow_exception(delivered.failure());
    }
  }
  QCoro::Task<void> merging = device_->mergePendingCommit(*group);
  co_await std::move(merging);
  QCoro::Task<bool> saving = save();
  co_await std::move(saving);
  roomKeysChanged(roomId);
}

QCoro::Task<InboxOutcome> E2eSession::processItem(E2eInboxItem item, bool& welcomed) {
  const std::optional<QByteArray> payload = item.payload();
  auto refuse = [&](const QString& reason) {
    qCWarning(lcE2e).noquote() << "inbox item" << item.id << "of room" << item.roomId << "from device"
                               << item.senderDeviceId << "refused:" << reason;
    addRefusal(E2eRefusal{item.id, item.roomId, item.senderDeviceId, reason});
    return InboxOutcome::refused;
  };
  if (!item.isWelcome() && !item.isCommit()) co_return InboxOutcome::skipped;
  if (!payload) co_return refuse(QStringLiteral("payload is not base64"));
  if (item.isCommit()) {
    const std::optional<QByteArray> group = groupOf(item.roomId);
    if (!group) co_return InboxOutcome::skipped;
    // Applied in the room's queue, so it never interleaves with a commit of our own.
    auto apply = [this, group = *group, commit = *payload]() -> QCoro::Task<void> {
      QCoro::Task<void> processing = device_->processCommit(group, commit);
      co_await std::move(processing);
    };
    QCoro::Task<void> queued = roomQueue(item.roomId).run(std::move(apply));
    co_await std::move(queued);
    rekeyedRooms_.insert(item.roomId);
    co_return InboxOutcome::processed;
  }
  // A welcome: who sent it and which devices the room has decide whether it is joined.
  QCoro::Task<QList<KeyPackageEntry>> listing = relay_->keyPackages(item.roomId);
  const QList<KeyPackageEntry> entries = co_await std::move(listing);
  QCoro::Task<QList<PeerDevice>> reading = peerDevicesOf(entries);
  const QList<PeerDevice> devices = co_await std::move(reading);
  QHash<QString, QString> memberDevices;
  QSet<QString> members;
  for (const PeerDevice& d : devices) {
    memberDevices.insert(d.deviceId, d.userId);
    members.insert(d.userId);
  }
  if (!memberDevices.contains(item.senderDeviceId)) co_return refuse(QStringLiteral("sender is no device of the room"));
  QCoro::Task<QByteArray> joining = device_->joinGroup(*payload);
  const QByteArray joined = co_await std::move(joining);
  const std::optional<QByteArray> previous = groupOf(item.roomId);
  const bool admissible = welcomeAdmissible(item, memberDevices, members, joined, std::nullopt);
  QCoro::Task<QList<FfiGroupMember>> listingMembers = device_->members(joined);
  const QList<FfiGroupMember> groupMembers = co_await std::move(listingMembers);
  const bool matching = std::all_of(groupMembers.begin(), groupMembers.end(),
                                    [&](const FfiGroupMember& m) { return matchOf(m, devices) != nullptr; });
  if (!admissible || !matching) {
    if (joined != previous) device_->forgetGroup(joined);
    co_return refuse(admissible ? QStringLiteral("group members are not the room's devices")
                                : QStringLiteral("sender or group is not the room's"));
  }
  if (previous && *previous != joined) device_->forgetGroup(*previous);
  rooms_.insert(item.roomId, joined);
  rekeyedRooms_.insert(item.roomId);
  welcomed = true;
  recordPeers(item.roomId, devices);
  co_return InboxOutcome::processed;
}

QCoro::Task<void> E2eSession::drainInbox() {
  auto self = shared_from_this();
  QCoro::Task<void> queued = drains_.run([this] { return runDrain(); });
  co_await std::move(queued);
}

QCoro::Task<void> E2eSession::runDrain() {
  auto self = shared_from_this();
  if (!device_) co_return;
  QCoro::Task<platform::Outcome<QList<E2eInboxItem>>> readTask =
      platform::outcomeOf([&] { return relay_->inbox(deviceId_); });
  platform::Outcome<QList<E2eInboxItem>> read = co_await std::move(readTask);
  if (!read) {
    qCDebug(lcE2e).noquote() << "inbox not read:" << platform::describeError(read.failure());
    co_return;
  }
  const QList<E2eInboxItem> items = std::move(read).value();
  if (items.isEmpty()) co_return;
  QList<std::pair<QString, InboxOutcome>> outcomes;
  bool welcomed = false;
  for (const E2eInboxItem& item : items) {
    QCoro::Task<platform::Outcome<InboxOutcome>> processedTask =
        platform::outcomeOf([&] { return processItem(item, welcomed); });
    const platform::Outcome<InboxOutcome> processed = co_await std::move(processedTask);
    InboxOutcome outcome = processed ? processed.value() : InboxOutcome::failed;
    if (const std::exception_ptr& error = processed.failure()) {
      if (isPassing(error)) {
        qCDebug(lcE2e).noquote() << "inbox item" << item.id << "kept for a retry:" << errorText(error);
        outcome = InboxOutcome::failed;
      } else {
        qCWarning(lcE2e).noquote() << "inbox item" << item.id << "of room" << item.roomId
                                   << "refused:" << errorText(error);
        addRefusal(E2eRefusal{item.id, item.roomId, item.senderDeviceId, errorText(error)});
        outcome = InboxOutcome::refused;
      }
    }
    outcomes.append({item.id, outcome});
  }
  QCoro::Task<bool> saving = save();
  const bool saved = co_await std::move(saving);
  const QSet<QString> rekeyed = std::exchange(rekeyedRooms_, {});
  for (const QString& room : rekeyed) roomKeysChanged(room);
  // What is not on disk yet must come again.
  const QStringList ack = saved ? idsToAcknowledge(outcomes) : QStringList();
  if (!ack.isEmpty()) {
    QCoro::Task<bool> acking = stepDone([&] { return relay_->ackInbox(deviceId_, ack); }, "inbox not acknowledged:");
    co_await std::move(acking);
  }
  if (welcomed) {
    QCoro::Task<bool> publishing = stepDone([this] { return republishKeyPackage(); }, "key package not republished:");
    co_await std::move(publishing);
  }
}

QCoro::Task<ChatRoom> E2eSession::enableRoom(QString roomId, std::optional<QString> ifMatch) {
  auto self = shared_from_this();
  QCoro::Task<MlsDevice> ensuring = ensureDevice();
  co_await std::move(ensuring);
  const MlsDevice device = *device_;
  QCoro::Task<QList<KeyPackageEntry>> listing = relay_->keyPackages(roomId);
  const QList<KeyPackageEntry> entries = co_await std::move(listing);
  QCoro::Task<QList<PeerDevice>> reading = peerDevicesOf(entries);
  const QList<PeerDevice> devices = co_await std::move(reading);
  QList<QByteArray> packages;
  QStringList targets;
  for (const PeerDevice& d : devices) {
    if (d.deviceId == deviceId_ || !d.keyPackage) continue;
    packages.append(*d.keyPackage);
    targets.append(d.deviceId);
  }
  if (packages.isEmpty()) throw E2eKeyPackageMissing();
  QCoro::Task<QByteArray> creating = device.createGroup();
  const QByteArray group = co_await std::move(creating);
  // One commit adds every device, so they all join from the same Welcome.
  const QList<quint32> none;
  QCoro::Task<FfiPendingCommit> committing = device.changeMembers(group, none, packages);
  const FfiPendingCommit pending = co_await std::move(committing);
  QCoro::Task<void> merging = device.mergePendingCommit(group);
  co_await std::move(merging);
  QList<E2eWelcome> welcomes;
  if (pending.welcome)
    for (const QString& id : targets) welcomes.append(E2eWelcome{id, b64(*pending.welcome)});
  rooms_.insert(roomId, group);
  recordPeers(roomId, devices, ChatTime::fromDateTime(clock_->now().toUTC()));
  QCoro::Task<bool> saving = save();
  co_await std::move(saving);
  QCoro::Task<ChatRoom> enabling = relay_->enable(roomId, deviceId_, ifMatch, welcomes);
  co_return co_await std::move(enabling);
}

E2eRoomStatus E2eSession::roomStatus(const QString& roomId) const {
  E2eRoomStatus s;
  s.hasGroup = rooms_.contains(roomId);
  const QList<E2eChange> changes = changes_.value(roomId);
  s.changes = QList<E2eChange>(changes.rbegin(), changes.rend());  // newest first
  const QMap<QString, QString> peers = peers_.value(roomId);
  const auto marks = verified_.constFind(roomId);
  s.verified = !peers.isEmpty() && marks != verified_.constEnd() &&
               std::all_of(peers.begin(), peers.end(), [&](const QString& key) { return marks->contains(key); });
  return s;
}

std::optional<QString> E2eSession::safetyNumberWith(const QString& roomId, const QString& peerDeviceId) const {
  if (!device_) return std::nullopt;
  const QMap<QString, QString> peers = peers_.value(roomId);
  const auto it = peers.constFind(peerDeviceId);
  if (it == peers.constEnd()) return std::nullopt;
  const std::optional<QByteArray> key = unb64(*it);
  if (!key) return std::nullopt;
  return QString::fromLatin1(safetyNumber(device_->publicKey(), *key));
}

QCoro::Task<void> E2eSession::markVerified(QString roomId, QStringList comparedKeys) {
  auto self = shared_from_this();
  const QMap<QString, QString> peers = peers_.value(roomId);
  QSet<QString> marks = verified_.value(roomId);
  for (const QString& key : peers)
    if (comparedKeys.contains(key)) marks.insert(key);
  if (comparedKeys.isEmpty() || marks.isEmpty())
    verified_.remove(roomId);
  else
    verified_.insert(roomId, marks);
  QCoro::Task<bool> saving = save();
  co_await std::move(saving);
}

// --- providers -----------------------------------------------------------------------------

QCoro::Task<std::optional<QJsonObject>> SealedE2eStateStore::loadState() {
  auto files = files_;
  QCoro::Task<std::optional<QJsonValue>> reading = files->getRecord(QStringLiteral("state"));
  const std::optional<QJsonValue> value = co_await std::move(reading);
  if (!value || !value->isObject()) co_return std::nullopt;
  co_return value->toObject();
}

QCoro::Task<void> SealedE2eStateStore::saveState(QJsonObject state) {
  auto files = files_;
  const int before = files->writes();
  QCoro::Task<void> writing = files->putRecord(QStringLiteral("state"), state);
  co_await std::move(writing);
  if (files->writes() == before) throw std::runtime_error("the encryption state was not written");
}

QCoro::Task<QMap<QString, QString>> SealedE2eStateStore::loadPlaintexts(QString roomId) {
  auto files = files_;
  QCoro::Task<QMap<QString, QString>> reading = files->getTextMap(roomId);
  co_return co_await std::move(reading);
}

QCoro::Task<void> SealedE2eStateStore::savePlaintexts(QString roomId, QMap<QString, QString> texts) {
  auto files = files_;
  const int before = files->writes();
  QCoro::Task<void> writing = files->putTextMap(roomId, texts);
  co_await std::move(writing);
  if (files->writes() == before) throw std::runtime_error("the room's plaintexts were not written");
}

void SealedE2eStateStore::wipe() {
  if (!files_->wipe()) throw std::runtime_error("the encryption state's folder was not deleted");
}

namespace {
QCoro::Task<void> wipeE2eState(std::weak_ptr<E2eStateStore> weak) {
  if (std::shared_ptr<E2eStateStore> store = weak.lock()) store->wipe();
  co_return;
}
}  // namespace

const platform::Provider<std::shared_ptr<E2eStateStore>> e2eStateStoreProvider(
    QStringLiteral("e2eStateStoreProvider"), [](platform::Ref& ref) -> std::shared_ptr<E2eStateStore> {
      core::AccountServices* services = ref.watch(core::accountServicesProvider);
      const std::optional<QString> account = ref.watch(core::activeAccountIdProvider);
      std::shared_ptr<E2eStateStore> store;
      if (!services || !account)
        store = std::make_shared<MemoryE2eStateStore>();
      else
        store = std::make_shared<SealedE2eStateStore>(std::make_shared<core::EncryptionStateStore>(
            *account, core::defaultEncryptionStateRoot(), services->secureStore()));
      auto step = std::make_shared<platform::Subscription>(
          ref.read(accountDataPurgersProvider)->add([weak = std::weak_ptr<E2eStateStore>(store)] {
            return wipeE2eState(weak);
          }));
      ref.onDispose([step] { step->cancel(); });
      return store;
    });

const platform::FutureProvider<QString> e2eDeviceIdProvider(
    QStringLiteral("e2eDeviceIdProvider"), [](platform::Ref& ref) -> QCoro::Task<QString> {
      const core::AccountStore store = ref.watch(core::accountStoreProvider);
      const core::DeviceSipIdReader read = ref.watch(core::deviceSipIdProvider);
      QCoro::Task<std::optional<QString>> loading = read(store);
      const std::optional<QString> deviceId = co_await std::move(loading);
      if (!deviceId || deviceId->isEmpty())
        throw std::logic_error("e2eSessionProvider read before a SIP device is registered");
      co_return *deviceId;
    });

const platform::FutureProvider<std::shared_ptr<E2eSession>> e2eSessionProvider(
    QStringLiteral("e2eSessionProvider"), [](platform::Ref& ref) -> QCoro::Task<std::shared_ptr<E2eSession>> {
      std::shared_ptr<E2eRelayService> relay = ref.watch(e2eRelayServiceProvider);
      std::shared_ptr<E2eStateStore> store = ref.watch(e2eStateStoreProvider);
      platform::TimerService* timers = ref.read(core::timersProvider);
      QCoro::Task<QString> reading = ref.watchFuture(e2eDeviceIdProvider);
      const QString deviceId = co_await std::move(reading);
      std::shared_ptr<E2eSession> session = E2eSession::create(relay, deviceId, store);
      session->useTimers(timers);
      co_return session;
    });

namespace {
QCoro::Task<void> tickSession(platform::ProviderContainer* c) {
  QCoro::Task<std::shared_ptr<E2eSession>> sessionTask =
      platform::valueOr([c] { return c->future(e2eSessionProvider); }, std::shared_ptr<E2eSession>(), "chat.e2e",
                        "no registered device yet, or signed out");
  const std::shared_ptr<E2eSession> session = co_await std::move(sessionTask);
  if (!session) co_return;
  QCoro::Task<bool> ticking = stepDone([session] { return session->tick(); }, "end-to-end tick failed:");
  co_await std::move(ticking);
}
}  // namespace

std::function<void()> e2eTickUpkeep(platform::Ref& ref) {
  platform::ProviderContainer* c = &ref.container();
  ref.watch(e2eRelayServiceProvider);
  const platform::AliveGuard alive = ref.alive();
  std::function<void()> tick = [c, alive] {
    if (alive) platform::detach(tickSession(c), QStringLiteral("end-to-end tick"));
  };
  // The device's set-up is start-up work: each session ticks once as soon as it can be had
  // (the SIP device known), not only at the room list's next poll.
  ref.listen(e2eSessionProvider,
             [tick](const platform::AsyncValue<std::shared_ptr<E2eSession>>*,
                    const platform::AsyncValue<std::shared_ptr<E2eSession>>& next) {
               if (next.isData() && next.value()) tick();
             },
             {.fireImmediately = true});
  return tick;
}

}  // namespace tarn::chat
