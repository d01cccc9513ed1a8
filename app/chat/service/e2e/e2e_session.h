#pragma once
// E2eSession: this device's end-to-end session for chat, one per signed-in account. It owns the
// MLS device (through the bridge) and the saves of its state, all kept in the account's
// E2eStateStore, and holds the session's parts:
// - groups(): the room → group map and the members kept in step (E2eRoomGroups);
// - peers(): the other users' device keys per room with their change records and the user's
//   verification marks (E2eRoomPeers);
// - texts(): the plaintext of this device's own encrypted messages and of those read here
//   (E2eKeptTexts);
// - cipher(): encrypting a text and decrypting a message (E2eMessageCipher);
// - inbox(): what the server holds for this device, commits and welcomes (E2eInbox).
//
// - Saves run one after another and are coalesced; each writes the plaintexts that changed and
//   then the device state, so an encrypted send never advances the device without its text
//   being kept. An encryption waits for its save; decryptions and named texts are saved with
//   the next write (at most kSaveSoonMs later). A failed save is reported (saveError) and
//   written again by the next save or tick, never dropped.
// Threading: event loop only. Made with create(); running tasks keep the session alive.

#include "app/chat/model/e2e_store.h"
#include "app/chat/service/e2e/e2e_problems.h"
#include "app/chat/service/e2e/e2e_relay.h"
#include "app/chat/service/mls_bridge.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/async/serial_queue.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarn::core {
class EncryptionStateStore;
}

namespace tarn::chat {

// The library entries that make and read devices; replaceable for tests of the failure paths.
struct E2eLibrary {
  std::function<QCoro::Task<MlsDevice>(QByteArray identity)> create;
  std::function<QCoro::Task<MlsDevice>(QByteArray state)> restore;
  std::function<QCoro::Task<QByteArray>(QByteArray keyPackage)> publicKeyOf;
  static E2eLibrary bridge();
};

class E2eRoomGroups;
class E2eRoomPeers;
class E2eKeptTexts;
class E2eMessageCipher;
class E2eInbox;

class E2eSession : public std::enable_shared_from_this<E2eSession> {
 public:
  static std::shared_ptr<E2eSession> create(std::shared_ptr<E2eRelayService> relay, QString deviceId,
                                            std::shared_ptr<E2eStateStore> store,
                                            E2eLibrary library = E2eLibrary::bridge());
  E2eSession(const E2eSession&) = delete;
  E2eSession& operator=(const E2eSession&) = delete;
  ~E2eSession();

  const QString& deviceId() const { return deviceId_; }
  // What the save-soon waits on (the system's until told).
  void useTimers(platform::TimerService* timers) { timers_ = timers ? timers : &platform::systemTimers(); }
  // What the tick and the change records take the time from (the system's until told).
  void useClock(platform::Clock* clock) { clock_ = clock ? clock : &platform::systemClock(); }

  QCoro::Task<void> restore();
  // Returns when the save queued now has run; false when it could not write (kept for retry).
  QCoro::Task<bool> save();
  QCoro::Task<MlsDevice> ensureDevice();
  QCoro::Task<void> republishKeyPackage();
  // Periodic work: a save that failed, the device and its key package, the inbox, the rooms.
  QCoro::Task<void> tick();

  // Called with a room's id when this device may read more of it: a commit applied, a welcome
  // joined, or a membership change of its own merged.
  platform::Subscription onRoomKeys(std::function<void(const QString& roomId)> listener);

  E2eRoomGroups& groups() { return *groups_; }
  E2eRoomPeers& peers() { return *peers_; }
  E2eKeptTexts& texts() { return *texts_; }
  E2eMessageCipher& cipher() { return *cipher_; }
  E2eInbox& inbox() { return *inbox_; }
  // The refusals and the save error the user is to see.
  E2eProblems& problems() { return problems_; }
  const E2eProblems& problems() const { return problems_; }
  bool hasDevice() const { return device_.has_value(); }

 private:
  friend class E2eRoomGroups;
  friend class E2eRoomPeers;
  friend class E2eKeptTexts;
  friend class E2eMessageCipher;
  friend class E2eInbox;

  E2eSession(std::shared_ptr<E2eRelayService> relay, QString deviceId, std::shared_ptr<E2eStateStore> store,
             E2eLibrary library);
  QCoro::Task<void> runRestore();
  QCoro::Task<MlsDevice> runEnsure();
  // full: also the room caches that only gained named own texts (still kept under their digest).
  QCoro::Task<bool> saveWith(bool full);
  QCoro::Task<void> saveBody(bool full);
  void saveSoon();
  void roomKeysChanged(const QString& roomId);
  QJsonObject stateRecord(const QByteArray& mls) const;

  std::shared_ptr<E2eRelayService> relay_;
  QString deviceId_;
  std::shared_ptr<E2eStateStore> store_;
  E2eLibrary library_;

  std::optional<MlsDevice> device_;
  // The state a send exported with its message: the next save writes it when the device has
  // not changed since, instead of asking the library again.
  struct ExportedState {
    quint64 device = 0;  // MlsDevice::address
    quint64 version = 0;
    QByteArray mls;
  };
  std::optional<ExportedState> exported_;
  bool keyPackagePublished_ = false;
  std::map<int, std::function<void(const QString&)>> keyListeners_;
  int nextKeyListener_ = 0;
  E2eProblems problems_;

  std::optional<platform::Promise<void>> restoreDone_;
  bool restoreStarted_ = false;
  std::optional<platform::Promise<MlsDevice>> ensureRun_;
  platform::SerialQueue saves_;
  qint64 saveRequests_ = 0;
  qint64 lastSaved_ = 0;
  qint64 lastFullSaved_ = 0;
  platform::TimerService* timers_ = &platform::systemTimers();
  platform::Clock* clock_ = &platform::systemClock();
  platform::Timer saveSoon_;
  std::optional<qint64> lastDeviceAttempt_;
  int emptyTicks_ = 0;
  std::optional<qint64> lastRoomRefresh_;

  std::unique_ptr<E2eRoomGroups> groups_;
  std::unique_ptr<E2eRoomPeers> peers_;
  std::unique_ptr<E2eKeptTexts> texts_;
  std::unique_ptr<E2eMessageCipher> cipher_;
  std::unique_ptr<E2eInbox> inbox_;
};

// How long a decrypted or newly named text may wait to be saved with the next write. Until it
// is, the state on disk is the older one, which can still decrypt what the texts came from.
inline constexpr int kSaveSoonMs = 1000;

// The account's sealed encryption-state files as the session's store. A write that did not reach
// the disk fails (the files themselves report nothing), so the session retries it.
class SealedE2eStateStore final : public E2eStateStore {
 public:
  explicit SealedE2eStateStore(std::shared_ptr<core::EncryptionStateStore> files) : files_(std::move(files)) {}
  QCoro::Task<std::optional<QJsonObject>> loadState() override;
  QCoro::Task<void> saveState(QJsonObject state) override;
  QCoro::Task<QMap<QString, QString>> loadPlaintexts(QString roomId) override;
  QCoro::Task<void> savePlaintexts(QString roomId, QMap<QString, QString> texts) override;
  void wipe() override;

 private:
  std::shared_ptr<core::EncryptionStateStore> files_;
};

// The account's store of the end-to-end state: its sealed files (kept in memory under the test
// harness or without an account). While it lives, wiping the account's data deletes them
// (accountDataPurgersProvider).
extern const platform::Provider<std::shared_ptr<E2eStateStore>> e2eStateStoreProvider;
// This device's id for end-to-end use: the account's registered SIP device.
extern const platform::FutureProvider<QString> e2eDeviceIdProvider;
extern const platform::FutureProvider<std::shared_ptr<E2eSession>> e2eSessionProvider;
// What the room list's poll runs on each of its ticks: the session's tick, not awaited; a
// session that cannot be had (no registered device) does nothing. Each new session also ticks
// once as soon as it can be had.
std::function<void()> e2eTickUpkeep(platform::Ref& ref);

}  // namespace tarn::chat
