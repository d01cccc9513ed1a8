#pragma once
// The account's sealed file stores: BlobStore (offline cache and outbox), its key ring, and the
// encryption-state files.
//
// - Files live in a 0700 folder per account named by a digest of the account id; each entry
//   file is named by SHA-256 of its key and replaced atomically (".tmp", fsync, exchange).
// - Operations on one key run one after another in call order, so an older write never lands
//   after a newer one and a read never deletes what a later write put there.
// - A key that cannot be read (key store failing, or running from memory only) leaves the store
//   empty for now and every file in place; a new key is made only when the key store was read
//   and holds none. A stored key of the wrong length is never replaced.
// - Failures never reach callers: a failed get reads as nothing, a failed put stores nothing.
// Threading: event loop only (large payloads are opened, and every entry file is sealed and
// written, on a worker). Stores are made with std::make_shared: running operations keep their
// store alive.

#include "app/core/offline/sealed.h"
#include "app/platform/async/serial_queue.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::platform {
class Clock;
}

namespace tarn::core {

class SecureStore;

inline constexpr qsizetype kMaxBlobEntryBytes = 12'582'912;
inline constexpr qint64 kBlobStoreMaxBytes = 100'663'296;
inline constexpr qint64 kBlobMaxAgeMs = 2'592'000'000;  // 30 days
inline constexpr int kBlobTrimEvery = 25;

class BlobStore {
 public:
  virtual ~BlobStore() = default;
  virtual QCoro::Task<std::optional<BlobEntry>> get(QString key) = 0;
  virtual QCoro::Task<void> put(QString key, BlobEntry entry) = 0;
  virtual QCoro::Task<void> remove(QString key) = 0;
  // Whether the store can read and write now (its key is at hand). Callers that must not
  // overwrite what they could not read (the outbox) ask before they write.
  virtual QCoro::Task<bool> usable() = 0;
  // What the entry under `key` takes on disk now: 0 when there is none, nothing when the store
  // cannot tell (it keeps nothing on disk).
  virtual std::optional<qint64> storedBytes(const QString& key) {
    Q_UNUSED(key);
    return std::nullopt;
  }
};

// No account active: keeps nothing.
class NullBlobStore final : public BlobStore {
 public:
  QCoro::Task<std::optional<BlobEntry>> get(QString key) override;
  QCoro::Task<void> put(QString key, BlobEntry entry) override;
  QCoro::Task<void> remove(QString key) override;
  QCoro::Task<bool> usable() override;
};

// The account's 32-byte key under `fullKey` of the secure store, made on first use (see above).
QCoro::Task<std::optional<QByteArray>> loadAccountKey(SecureStore& store, QString fullKey);

// Offline keys per account; a load is kept, one that gave none is forgotten.
class BlobKeyring {
 public:
  explicit BlobKeyring(SecureStore& store) : store_(store) {}
  QCoro::Task<std::optional<QByteArray>> keyFor(QString accountId);

 private:
  struct Load;
  SecureStore& store_;
  QHash<QString, std::shared_ptr<Load>> loads_;
};

// Runs operations on one key after each other (FIFO per key).
class KeyedSerializer {
 public:
  QCoro::Task<platform::AsyncMutex::Lock> lock(QString key);

 private:
  QHash<QString, std::shared_ptr<platform::AsyncMutex>> mutexes_;
};

// Creates `path` and its missing parents owner-only (0700); true when it exists afterwards.
bool makePrivateFolder(const QString& path);
// Writes `path` + ".tmp", flushes it to disk, renames it over `path`.
bool writeFileAtomically(const QString& path, const QByteArray& data);
// The same for a file rewritten often: the new file is exchanged with the old one, whose inode
// is emptied and kept as the next write's ".tmp" (creating and freeing an inode per write costs
// more than the write on ext4). Remove such files with removeFileAndSpare.
bool replaceFileKeepingSpare(const QString& path, const QByteArray& data);
void removeFileAndSpare(const QString& path);

class FileBlobStore final : public BlobStore, public std::enable_shared_from_this<FileBlobStore> {
 public:
  // `offlineRoot`: the offline folder (e.g. defaultOfflineRoot()); empty stores nothing.
  FileBlobStore(QString accountId, QString offlineRoot, BlobKeyring& keyring, platform::Clock& clock,
                qint64 maxBytes = kBlobStoreMaxBytes);

  QCoro::Task<std::optional<BlobEntry>> get(QString key) override;
  QCoro::Task<void> put(QString key, BlobEntry entry) override;
  QCoro::Task<void> remove(QString key) override;
  QCoro::Task<bool> usable() override;
  std::optional<qint64> storedBytes(const QString& key) override;

  std::optional<QString> folder();  // resolved and created once
  QString entryFileName(const QString& key) const;
  int writeCount() const { return writes_; }
  // What every 25th write starts (also for tests). The folder is listed again only when what
  // the last listing found, kept up to date by this store's own writes and removes, could be
  // past a limit or no longer matches the number of entry files there (read by name only, and
  // in a folder of thousands after proportionally more writes).
  void trim();

 private:
  // The "*.bin" files as the last listing left them.
  struct Tally {
    qint64 bytes = 0;
    qint64 files = 0;
    qint64 oldestMs = 0;  // no entry file is older (a rewrite may leave it older than any)
  };
  void listAndTrim(const QString& dir);
  void removeEntry(const QString& path);  // removeFileAndSpare, counted
  QString accountId_;
  QString root_;
  BlobKeyring& keyring_;
  platform::Clock& clock_;
  qint64 maxBytes_;
  int writes_ = 0;
  std::optional<std::optional<QString>> folder_;
  std::optional<Tally> tally_;  // none before the first listing, or when it cannot be trusted
  int lookedAt_ = 0;            // writes_ when the folder was last read
};

// The encryption-state files of an account: records "state" and "t-<digest>" under "e2e".
// Each record has two files, "<name>.bin" and "<name>.bin.alt", written in turn, each write
// sealed with its generation: the newest one that opens is the record. A write cut short
// leaves the one before it whole, so a write is one flush to disk (no rename, no folder flush).
// A file is overwritten in place and is whole blocks long (spaces after the JSON), so that a
// write of a record that keeps its size flushes its data blocks alone.
// A record whose files exist but none opens reads as none and they are renamed to
// "<file>.unopened-<n>" before the next save of that record, so that no save destroys a state
// sealed under a key that may come back. Without a key nothing is read or written; both log.
// With an empty root (no account, or under the test harness) it keeps the records in memory,
// as copies made through JSON.
class EncryptionStateStore : public std::enable_shared_from_this<EncryptionStateStore> {
 public:
  EncryptionStateStore(QString accountId, QString e2eRoot, SecureStore& store);

  QCoro::Task<void> putRecord(QString name, QJsonValue value);
  QCoro::Task<std::optional<QJsonValue>> getRecord(QString name);
  QCoro::Task<QMap<QString, QString>> getTextMap(QString key);
  QCoro::Task<void> putTextMap(QString key, QMap<QString, QString> map);

  // Deletes the account's records (their folder, or the copies in memory); nothing is read or
  // written afterwards. False when the folder could not be deleted.
  bool wipe();

  static QString textMapRecordName(const QString& key);  // "t-" + 32 hex of SHA-256(key)
  static QString folderName(const QString& accountId);   // 24 hex of SHA-256("e2e:" + id)
  std::optional<QString> folder();
  bool inMemory() const { return root_.isEmpty(); }
  int writes() const { return writes_; }

 private:
  QCoro::Task<std::optional<QByteArray>> key();
  // Where a record's newest write is: its generation and which of its two files holds it.
  struct Slots {
    qint64 generation = 0;
    int newest = 0;
  };
  struct Opened {
    std::optional<QJsonValue> value;  // the newest write that opens and decodes
    qint64 generation = -1;
    int newest = 0;
    bool unopened = false;  // a file is there, and none of them opens
  };
  QCoro::Task<Opened> openSlots(QString dir, QString name, QByteArray material);

  QString accountId_;
  QString root_;
  SecureStore& store_;
  std::optional<QByteArray> key_;
  std::optional<std::optional<QString>> folder_;
  KeyedSerializer serial_;
  QHash<QString, QByteArray> memory_;  // record name to its JSON text, when in memory
  QSet<QString> unopened_;             // records whose files failed to open: moved aside before a save
  QHash<QString, Slots> slots_;        // records read or written by this store
  int writes_ = 0;
  bool wiped_ = false;
};

// The application data folder's "e2e" sibling of the offline folder; empty under the test harness.
QString defaultEncryptionStateRoot();

}  // namespace tarn::core
