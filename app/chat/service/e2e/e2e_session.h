#pragma once
// E2eSession: this device's end-to-end session for chat, one per signed-in account. It owns the
// MLS device (through the bridge), the room → group map, the other users' device keys per room
// with their change records, the user's verification marks and the plaintext of this device's
// own encrypted messages, all kept in the account's E2eStateStore.
//
// - Saves run one after another and are coalesced; each writes the plaintexts that changed and
//   then the device state, so an encrypted send never advances the device without its text
//   being kept. An encryption waits for its save; decryptions and named texts are saved with
//   the next write (at most kSaveSoonMs later). A failed save is reported (saveError) and
//   written again by the next save or tick, never dropped.
// - An encrypted text is kept under its ciphertext's digest with the device state at once, and
//   moved to the room's cache under the message id when the send road names it; a copy of the
//   server's that reaches the list by another road (outbox replay, a later page) is still
//   readable from the digest. The digest entry stays with the device state until the room's
//   cache holding the named text is written, so a send writes only the device state (and texts
//   read since the last write), not the whole room cache each time.
// - Enabling a room adds every other keyed device with one commit, so all get one Welcome.
// - Membership syncs of one room run one at a time and re-read the group first, so two runs
//   never commit on the same epoch.
// - A welcome is joined only when its sender is a device of a room member, its group is the
//   room's (when the room has one) and every member of the joined group is a device of the
//   room; otherwise it is refused, logged and listed in refusals(). Items that fail for a
//   passing reason stay in the inbox for the next drain.
// - Verification marks only the keys whose safety number was compared.
// Threading: event loop only. Made with create(); running tasks keep the session alive.

#include "app/chat/model/chat_room.h"
#include "app/chat/model/chat_time.h"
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
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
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

// One device of a room as the relay lists it; keyPackage and devicePublicKey are both present
// or both none (a key package that does not read counts as none).
struct PeerDevice {
  QString deviceId;
  QString userId;
  std::optional<QByteArray> keyPackage;
  std::optional<QByteArray> devicePublicKey;
  bool operator==(const PeerDevice&) const = default;
};

// No other device of the room holds a key package.
struct E2eKeyPackageMissing : std::exception {
  const char* what() const noexcept override { return "E2eKeyPackageMissing"; }
};

// The library entries that make and read devices; replaceable for tests of the failure paths.
struct E2eLibrary {
  std::function<QCoro::Task<MlsDevice>(QByteArray identity)> create;
  std::function<QCoro::Task<MlsDevice>(QByteArray state)> restore;
  std::function<QCoro::Task<QByteArray>(QByteArray keyPackage)> publicKeyOf;
  static E2eLibrary bridge();
};

class E2eSession : public std::enable_shared_from_this<E2eSession> {
 public:
  static std::shared_ptr<E2eSession> create(std::shared_ptr<E2eRelayService> relay, QString deviceId,
                                            std::shared_ptr<E2eStateStore> store,
                                            E2eLibrary library = E2eLibrary::bridge());
  E2eSession(const E2eSession&) = delete;
  E2eSession& operator=(const E2eSession&) = delete;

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

  // The base64 ciphertext, or none (no group, no device, a failure): nothing is sent then.
  QCoro::Task<std::optional<QString>> encryptText(QString roomId, QString text);
  QCoro::Task<void> rememberPlaintext(QString roomId, QString messageId, QString text);
  // The text of one of the room's messages, or none when this device cannot read it (yet). Two
  // asks for the same message share one decryption (the library reads each message once).
  // With the message's named sender, the text is given only when a device of that user signed
  // it; otherwise the message counts as a sender mismatch from then on (senderMismatch).
  QCoro::Task<std::optional<QString>> decryptMessage(QString roomId, QString ciphertextBase64, QString messageId,
                                                     std::optional<QString> senderUserId = std::nullopt);
  bool senderMismatch(const QString& roomId, const QString& messageId) const;
  // Called with a room's id when this device may read more of it: a commit applied, a welcome
  // joined, or a membership change of its own merged.
  platform::Subscription onRoomKeys(std::function<void(const QString& roomId)> listener);
  QCoro::Task<QMap<QString, QString>> roomCache(QString roomId);
  // The wrapped text this device holds for one of the room's messages (sent or read here), or none.
  QCoro::Task<std::optional<QString>> keptText(QString roomId, QString messageId);

  QCoro::Task<QList<PeerDevice>> peerDevicesOf(QList<KeyPackageEntry> entries);
  void recordPeers(const QString& roomId, const QList<PeerDevice>& devices, std::optional<ChatTime> at = std::nullopt);
  QCoro::Task<E2eRoomStatus> refreshRoom(QString roomId, std::optional<ChatTime> at = std::nullopt);
  QCoro::Task<void> syncMembers(QString roomId, QList<PeerDevice> devices);
  // Reads and takes what the server holds for this device. Reads run one after another, each
  // asking anew: two at once would take one Welcome twice and refuse the second.
  QCoro::Task<void> drainInbox();
  QCoro::Task<ChatRoom> enableRoom(QString roomId, std::optional<QString> ifMatch);
  E2eRoomStatus roomStatus(const QString& roomId) const;

  // The safety number of this device with a peer device of the room (by its key), as digits;
  // none when the device or the peer is unknown.
  std::optional<QString> safetyNumberWith(const QString& roomId, const QString& peerDeviceId) const;
  // Marks as verified the room's current peer keys that are among `comparedKeys` (base64);
  // with none compared the room's marks are cleared.
  QCoro::Task<void> markVerified(QString roomId, QStringList comparedKeys);

  std::optional<QByteArray> groupOf(const QString& roomId) const;
  const QMap<QString, QString> peersOf(const QString& roomId) const { return peers_.value(roomId); }
  // The refusals and the save error the user is to see.
  E2eProblems& problems() { return problems_; }
  const E2eProblems& problems() const { return problems_; }
  bool hasDevice() const { return device_.has_value(); }

 private:
  E2eSession(std::shared_ptr<E2eRelayService> relay, QString deviceId, std::shared_ptr<E2eStateStore> store,
             E2eLibrary library);
  QCoro::Task<void> runRestore();
  QCoro::Task<MlsDevice> runEnsure();
  // full: also the room caches that only gained named own texts (still kept under their digest).
  QCoro::Task<bool> saveWith(bool full);
  QCoro::Task<void> saveBody(bool full);
  void saveSoon();
  QCoro::Task<std::optional<QString>> decryptOnce(QString roomId, QString ciphertextBase64, QString messageId,
                                                  std::optional<QString> senderUserId);
  // Whether the device that signed a message is one of the user's in the room; none when the
  // room's device list cannot be read now.
  QCoro::Task<std::optional<bool>> signedByUser(QString roomId, QString deviceId, QString userId);
  void roomKeysChanged(const QString& roomId);
  QCoro::Task<void> syncLocked(QString roomId, QList<PeerDevice> devices);
  QCoro::Task<InboxOutcome> processItem(E2eInboxItem item, bool& welcomed);
  QCoro::Task<void> runDrain();
  QMap<QString, QString>* loadedCache(const QString& roomId);
  QCoro::Task<QMap<QString, QString>*> cacheFor(QString roomId);
  platform::SerialQueue& roomQueue(const QString& roomId);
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
  QHash<QString, QByteArray> rooms_;
  QHash<QString, QMap<QString, QString>> peers_;
  QHash<QString, QSet<QString>> verified_;
  QHash<QString, QList<E2eChange>> changes_;  // oldest first
  QHash<QString, QMap<QString, QString>> caches_;
  QHash<QString, QList<QString>> cacheOrder_;        // insertion order, for trimming
  QHash<QString, QMap<QString, QString>> ownTexts_;  // sent, not yet named: digest to text
  QSet<QString> dirtyRooms_;                         // texts read here: written before any device state
  QSet<QString> renamedRooms_;                       // only named own texts: may wait for a full save
  QHash<QString, QSet<QString>> namedOwn_;           // room: digests of own texts named in the cache
  std::map<QString, platform::Promise<std::optional<QString>>> decrypting_;  // room + message id
  std::map<int, std::function<void(const QString&)>> keyListeners_;
  int nextKeyListener_ = 0;
  E2eProblems problems_;
  QSet<QString> rekeyedRooms_;                           // told once the drain that applied their items has saved
  QHash<QString, QHash<QString, QString>> deviceUsers_;  // room: device id to user id, as last listed
  QHash<QString, QSet<QString>> mismatched_;             // room: messages signed by another user's device
  // room: message id to its text and signing device, read while the binding could not be checked
  QHash<QString, QHash<QString, std::pair<QString, QString>>> unbound_;

  std::optional<platform::Promise<void>> restoreDone_;
  bool restoreStarted_ = false;
  std::optional<platform::Promise<MlsDevice>> ensureRun_;
  platform::SerialQueue saves_;
  platform::SerialQueue drains_;
  std::map<QString, std::unique_ptr<platform::SerialQueue>> roomQueues_;
  qint64 saveRequests_ = 0;
  qint64 lastSaved_ = 0;
  qint64 lastFullSaved_ = 0;
  platform::TimerService* timers_ = &platform::systemTimers();
  platform::Clock* clock_ = &platform::systemClock();
  platform::Timer saveSoon_;
  std::optional<qint64> lastDeviceAttempt_;
  int emptyTicks_ = 0;
  std::optional<qint64> lastRoomRefresh_;
};

inline constexpr int kE2eCacheLimit = 5000;
// Own texts encrypted but never named by the send road (a send that failed) kept per room.
inline constexpr int kOwnTextLimit = 200;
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
