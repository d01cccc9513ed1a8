// The end-to-end session itself: its creation, its saved state restored and written, the device, room-key news.
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/e2e/e2e_inbox.h"
#include "app/chat/service/e2e/e2e_kept_texts.h"
#include "app/chat/service/e2e/e2e_message_cipher.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_session_parts.h"

#include "app/platform/async/clock.h"

#include <QtCore/QDateTime>

// Keeps one device's end-to-end state alive across its parts: it restores the saved record, makes
// the device if there was none, publishes its key package and writes the state back. Restoring
// comes before making a device, so a stored one is taken up again. Saves from all parts pass
// through one queue and end in a single record to which each storing part adds its own entries.
// The periodic tick retries what failed earlier, then drains the inbox and refreshes the rooms.
Q_LOGGING_CATEGORY(lcE2e, "tarn.chat.e2e")

namespace tarn::chat {

using namespace detail;

E2eLibrary E2eLibrary::bridge() {
  E2eLibrary lib;
  // These coroutine lambdas capture nothing: captures would live in the lambda object, not in the
  // coroutine's frame, while parameters are copied into the frame.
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
  // The session has to be owned by a shared_ptr, because its coroutines call shared_from_this to
  // stay alive while they wait.
  return std::shared_ptr<E2eSession>(
      new E2eSession(std::move(relay), std::move(deviceId), std::move(store), std::move(library)));
}

// The parts receive the session while it is still being built, so their constructors may keep the
// reference but must not use shared_from_this yet.
E2eSession::E2eSession(std::shared_ptr<E2eRelayService> relay, QString deviceId, std::shared_ptr<E2eStateStore> store,
                       E2eLibrary library)
    : relay_(std::move(relay)),
      deviceId_(std::move(deviceId)),
      store_(std::move(store)),
      library_(std::move(library)),
      groups_(std::make_unique<E2eRoomGroups>(*this)),
      peers_(std::make_unique<E2eRoomPeers>(*this)),
      texts_(std::make_unique<E2eKeptTexts>(*this)),
      cipher_(std::make_unique<E2eMessageCipher>(*this)),
      inbox_(std::make_unique<E2eInbox>(*this)) {}

E2eSession::~E2eSession() = default;

// --- restore and save ----------------------------------------------------------------------

QCoro::Task<void> E2eSession::restore() {
  auto self = shared_from_this();
  if (!restoreDone_) {
    // Set before the first wait, so a second caller that comes during the load waits for this run
    // instead of starting another.
    restoreDone_.emplace();
    QCoro::Task<platform::Outcome<void>> restoredTask = platform::outcomeOf([this] { return runRestore(); });
    const platform::Outcome<void> restored = co_await std::move(restoredTask);
    if (!restored)
      qCWarning(lcE2e).noquote() << "stored end-to-end state not restored:"
                                 << platform::describeError(restored.failure());
    // Resolved after a failure as well, or callers waiting below would never go on.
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

  // The parts are filled only once the device is restored; if that throws, no group is left in
  // memory without its device.
  groups_->restoreFrom(*record);
  peers_->restoreFrom(*record);
  texts_->restoreFrom(*record);
}

QJsonObject E2eSession::stateRecord(const QByteArray& mls) const {
  QJsonObject record{
      {QStringLiteral("v"), 1}, {QStringLiteral("device_id"), deviceId_}, {QStringLiteral("mls"), b64(mls)}};
  groups_->writeTo(record);
  peers_->writeTo(record);
  texts_->writeTo(record);
  return record;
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
    if ((full ? lastFullSaved_ : lastSaved_) >= number) co_return !problems_.saveError();
    // Read as the run starts, so requests made during the write are not counted as covered. If
    // requests 2 and 3 arrive while request 1 is being written, run 2 reads 3 here and its write
    // covers both; run 3 then finds 3 >= 3 and returns without writing. A full request is not
    // covered by a partial run, and a failed run covers nothing.
    const qint64 covered = saveRequests_;
    QCoro::Task<platform::Outcome<void>> writtenTask = platform::outcomeOf([this, full] { return saveBody(full); });
    const platform::Outcome<void> written = co_await std::move(writtenTask);
    if (!written) {
      // Kept in memory; the next save (or tick) writes everything again.
      problems_.setSaveError(errorText(written.failure()));
      qCWarning(lcE2e) << "end-to-end state not saved:" << *problems_.saveError();
      co_return false;
    }
    lastSaved_ = covered;
    if (full) lastFullSaved_ = covered;
    problems_.setSaveError(std::nullopt);
    co_return true;
  };
  QCoro::Task<bool> queued = saves_.run(std::move(body));
  co_return co_await std::move(queued);
}

void E2eSession::saveSoon() {
  // Calls made while the timer runs join the save already due and do not push it back. The timer
  // holds the session weakly, so a waiting save does not keep it alive.
  if (saveSoon_.isActive()) return;
  std::weak_ptr<E2eSession> weak = weak_from_this();
  saveSoon_ = timers_->singleShot(platform::Millis(kSaveSoonMs), [weak] {
    if (const std::shared_ptr<E2eSession> self = weak.lock())
      platform::detach(self->save(), QStringLiteral("end-to-end save"));
  });
}

QCoro::Task<void> E2eSession::saveBody(bool full) {
  if (!device_) co_return;
  // The plaintexts first: a device state is never ahead of the texts it encrypted or read.
  QCoro::Task<void> writingTexts = texts_->write(full);
  co_await std::move(writingTexts);
  QByteArray mls;
  // The exported state is taken out whether or not it fits, so it is used at most once. It is
  // written only if it came from this very device object at its current state version; otherwise
  // the device is exported anew.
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

// --- room keys ----------------------------------------------------------------------------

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
  // The second lookup skips a listener cancelled by an earlier one in the same round: if listener
  // 1 cancels 2, the copy still holds 2 but keyListeners_ does not. One added during the round is
  // first told at the next change.
  for (const auto& entry : listeners)
    if (keyListeners_.count(entry.first)) entry.second(roomId);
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
  // Set before waiting, so callers that come meanwhile share this run and two devices are never
  // made side by side.
  ensureRun_.emplace();
  platform::Promise<MlsDevice> run = *ensureRun_;
  QCoro::Task<platform::Outcome<MlsDevice>> madeTask = platform::outcomeOf([this] { return runEnsure(); });
  platform::Outcome<MlsDevice> made = co_await std::move(madeTask);
  if (made) {
    run.resolve(made.value());
  } else {
    // Cleared before the rejection, so a waiter that tries again at once starts a new run instead
    // of meeting the failed one.
    ensureRun_.reset();
    run.reject(made.failure());
  }
  co_return co_await run;
}

QCoro::Task<MlsDevice> E2eSession::runEnsure() {
  QCoro::Task<void> restoring = restore();
  co_await std::move(restoring);
  // A device restored, or made by an earlier run whose publishing failed, is kept; then only the
  // publishing is repeated.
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
    // Set only after the relay took the package, so a failed upload is tried again by the next
    // run.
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
  if (problems_.saveError()) {
    QCoro::Task<bool> saving = save();
    co_await std::move(saving);
  }
  if (!device_ || !keyPackagePublished_) {
    // Attempts are at least ten minutes apart: after one at time 0, a tick at 599999 ms returns
    // and one at 600000 ms tries again. The time is noted before the attempt, so failed ones count
    // too.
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
      // If a device exists and only the publishing failed, the tick still goes on to the inbox.
      if (!device_) co_return;
    } else if (!ready.value()) {
      co_return;
    }
  }
  // With no groups, only every sixth tick drains the inbox: counts 0, 6 and 12 go on, 1 to 5
  // return. The counter stands still while there are groups.
  if (groups_->isEmpty() && emptyTicks_++ % 6 != 0) co_return;
  QCoro::Task<void> draining = inbox_->drain();
  co_await std::move(draining);
  // Asked again after the drain, during which a joined welcome may have added the first group.
  if (!groups_->isEmpty() && (!lastRoomRefresh_ || now - *lastRoomRefresh_ >= 600000)) {
    lastRoomRefresh_ = now;
    const ChatTime at = ChatTime::fromDateTime(QDateTime::fromMSecsSinceEpoch(now, Qt::UTC));
    // The ids are copied, since the map may change while a refresh is waiting.
    const QList<QString> ids = groups_->roomIds();
    for (const QString& room : ids) {
      QCoro::Task<bool> refreshing = stepDone(
          [this, room, at]() -> QCoro::Task<void> {
            QCoro::Task<E2eRoomStatus> status = groups_->refreshRoom(room, at);
            co_await std::move(status);
          },
          "room refresh failed:");
      co_await std::move(refreshing);
    }
  }
}

}  // namespace tarn::chat
