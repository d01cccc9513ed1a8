#include "app/core/offline/blob_store.h"
#include "app/core/offline/on_worker.h"
#include "app/platform/async/outcome.h"

#include "app/core/accounts/offline_folder.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/promise.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace tarn::core {

// ---- files ----

bool makePrivateFolder(const QString& path) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  QString built;
  for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
    built += u'/' + part;
    const QByteArray native = QFile::encodeName(built);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  ::chmod(QFile::encodeName(clean).constData(), 0700);
  return QFileInfo(clean).isDir();
}

namespace {

// A rename is on disk only once its folder is: without this a crash soon after a write can bring
// the old file back, and with end-to-end state that means keys already used being used again.
bool syncFolderOf(const QByteArray& file) {
  const qsizetype slash = file.lastIndexOf('/');
  const QByteArray folder = slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : file.left(slash);
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Writes all of data to fd from where it stands.
bool writeAll(int fd, const QByteArray& data) {
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

// Writes all of data to fd and flushes it to disk.
bool writeAllAndSync(int fd, const QByteArray& data) { return writeAll(fd, data) && ::fsync(fd) == 0; }

// The data whole and flushed in the file `temp` (owner only); none left behind when that fails.
bool writeTempAndSync(const QByteArray& temp, const QByteArray& data) {
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAllAndSync(fd, data);
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(temp.constData());
  return ok;
}

}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temp = target + ".tmp";
  if (!writeTempAndSync(temp, data)) return false;
  if (::rename(temp.constData(), target.constData()) != 0) {
    ::unlink(temp.constData());
    return false;
  }
  return syncFolderOf(target);
}

bool replaceFileKeepingSpare(const QString& path, const QByteArray& data) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temp = target + ".tmp";
  if (!writeTempAndSync(temp, data)) return false;
  if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
    // The old contents now sit under the spare name: empty them, keep the inode.
    if (::truncate(temp.constData(), 0) != 0) ::unlink(temp.constData());
    return syncFolderOf(target);
  }
  // No file to exchange with yet, or a file system without exchange.
  if (::rename(temp.constData(), target.constData()) == 0) return syncFolderOf(target);
  ::unlink(temp.constData());
  return false;
}

void removeFileAndSpare(const QString& path) {
  QFile::remove(path);
  QFile::remove(path + QStringLiteral(".tmp"));
}

namespace {

// One open, one fstat, the reads: none when the file is absent or cannot be read whole.
std::optional<QByteArray> readWhole(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  QByteArray data(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
  if (done != data.size()) return std::nullopt;
  return data;
}

}  // namespace

namespace {

// An entry file's size and modification time in UTC milliseconds since the epoch; none when it
// is absent or not a plain file. Read with no local-time conversion: a trim reads thousands.
struct FileStamp {
  qint64 size = 0;
  qint64 modifiedMs = 0;
};

FileStamp stampOf(const struct stat& st) {
  return {static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + static_cast<qint64>(st.st_mtim.tv_nsec) / 1'000'000};
}

std::optional<FileStamp> entryStamp(int dirFd, const char* name) {
  struct stat st {};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return stampOf(st);
}

std::optional<FileStamp> entryStamp(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return stampOf(st);
}

// "*.bin", not hidden, any case: the files the trim has always looked at.
bool isEntryName(const char* name) {
  const size_t n = std::strlen(name);
  return name[0] != '.' && n >= 4 && ::strcasecmp(name + n - 4, ".bin") == 0;
}

// Calls fn(folderFd, name, type) for every entry name in the folder, with the type readdir gave
// (DT_UNKNOWN on file systems that give none); false when the folder could not be read whole.
template <typename Fn>
bool forEachEntryName(const QString& dir, Fn fn) {
  DIR* folder = ::opendir(QFile::encodeName(dir).constData());
  if (!folder) return false;
  const int fd = ::dirfd(folder);
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(folder);
    if (!e) break;
    if ((e->d_type == DT_REG || e->d_type == DT_UNKNOWN) && isEntryName(e->d_name)) fn(fd, e->d_name, e->d_type);
  }
  const bool whole = errno == 0;
  ::closedir(folder);
  return whole;
}

}  // namespace

// ---- keys ----

QCoro::Task<std::optional<QByteArray>> loadAccountKey(SecureStore& store, QString fullKey) {
  QCoro::Task<platform::Outcome<std::optional<QString>>> reading =
      platform::outcomeOf([&store, &fullKey] { return store.read(fullKey); });
  const platform::Outcome<std::optional<QString>> read = co_await std::move(reading);
  if (!read) {
    platform::noteHandledFailure("core.offline", "the account key was not read; later uses try again", read.failure());
    co_return std::nullopt;  // unreadable now: later uses try again, files stay
  }
  const std::optional<QString>& stored = read.value();
  const bool readable = store.loadState() == SecureStore::LoadState::primary ||
                        store.loadState() == SecureStore::LoadState::fallback ||
                        (store.loadState() == SecureStore::LoadState::memoryOnly &&
                         store.memoryOnlyCause() == SecureStore::MemoryOnlyCause::writeFailed);
  if (!readable) co_return std::nullopt;  // what is "stored" is this run's memory only
  if (stored) {
    const std::optional<QByteArray> key = platform::base64Decode(stored->toLatin1());
    if (key && key->size() == 32) co_return key;
    // Not ours to replace: files sealed under whatever it was stay as they are.
    qWarning().noquote() << "[offline] a stored file key has the wrong form; the files stay untouched";
    co_return std::nullopt;
  }
  if (store.loadState() == SecureStore::LoadState::memoryOnly) co_return std::nullopt;  // could not keep a new one
  const QByteArray fresh = platform::randomBytes(32);
  QCoro::Task<bool> writing = platform::stepOrNote(
      [&store, &fullKey, &fresh] { return store.write(fullKey, QString::fromLatin1(platform::base64Encode(fresh))); },
      "core.offline", "the new account key was not stored");
  if (!co_await std::move(writing)) co_return std::nullopt;
  if (store.loadState() == SecureStore::LoadState::memoryOnly) co_return std::nullopt;  // not persisted
  co_return fresh;
}

struct BlobKeyring::Load {
  platform::Promise<std::optional<QByteArray>> result;
};

QCoro::Task<std::optional<QByteArray>> BlobKeyring::keyFor(QString accountId) {
  if (auto it = loads_.find(accountId); it != loads_.end()) {
    auto load = it.value();
    co_return co_await load->result;
  }
  auto load = std::make_shared<Load>();
  loads_.insert(accountId, load);
  const QString fullKey = AccountStore::forAccount(&store_, accountId).key(QStringLiteral("offline_key"));
  auto task = loadAccountKey(store_, fullKey);
  std::optional<QByteArray> key = co_await std::move(task);
  if (!key) {
    auto it = loads_.find(accountId);
    if (it != loads_.end() && it.value() == load) loads_.erase(it);
  }
  load->result.resolve(key);
  co_return key;
}

QCoro::Task<platform::AsyncMutex::Lock> KeyedSerializer::lock(QString key) {
  auto& slot = mutexes_[key];
  if (!slot) slot = std::make_shared<platform::AsyncMutex>();
  auto mutex = slot;
  // Forget idle mutexes so that the map does not grow with every key ever used.
  for (auto it = mutexes_.begin(); it != mutexes_.end();) {
    if (it.value() != mutex && !it.value()->isLocked() && it.value().use_count() == 1)
      it = mutexes_.erase(it);
    else
      ++it;
  }
  co_return co_await mutex->lock();
}

// ---- NullBlobStore ----

QCoro::Task<std::optional<BlobEntry>> NullBlobStore::get(QString) { co_return std::nullopt; }
QCoro::Task<void> NullBlobStore::put(QString, BlobEntry) { co_return; }
QCoro::Task<void> NullBlobStore::remove(QString) { co_return; }
QCoro::Task<bool> NullBlobStore::usable() { co_return false; }

// ---- FileBlobStore ----

namespace {

// Operations on one entry file take turns here, across every store of the process: a store
// made again for the same account (the services rebuilt, an account switched away and back)
// reads what an older one is still writing on a worker.
KeyedSerializer& entryFileTurns() {
  static KeyedSerializer turns;
  return turns;
}

}  // namespace

FileBlobStore::FileBlobStore(QString accountId, QString offlineRoot, BlobKeyring& keyring, platform::Clock& clock,
                             qint64 maxBytes)
    : accountId_(std::move(accountId)),
      root_(std::move(offlineRoot)),
      keyring_(keyring),
      clock_(clock),
      maxBytes_(maxBytes) {}

std::optional<QString> FileBlobStore::folder() {
  if (!folder_) {
    std::optional<QString> path = accountOfflineFolder(root_, accountId_);
    if (path && !makePrivateFolder(*path)) path.reset();
    folder_ = path;
  }
  return *folder_;
}

QString FileBlobStore::entryFileName(const QString& key) const {
  return platform::toHex(platform::sha256(key.toUtf8())) + QStringLiteral(".bin");
}

std::optional<qint64> FileBlobStore::storedBytes(const QString& key) {
  const std::optional<QString> dir = folder();
  if (!dir) return std::nullopt;
  const QString path = *dir + u'/' + entryFileName(key);
  const QFileInfo file(path);
  const QFileInfo spare(path + QStringLiteral(".tmp"));
  return (file.exists() ? file.size() : 0) + (spare.exists() ? spare.size() : 0);
}

QCoro::Task<bool> FileBlobStore::usable() {
  auto self = shared_from_this();
  if (!folder()) co_return false;
  auto task = keyring_.keyFor(accountId_);
  const std::optional<QByteArray> key = co_await std::move(task);
  co_return key.has_value();
}

QCoro::Task<std::optional<BlobEntry>> FileBlobStore::get(QString key) {
  auto self = shared_from_this();
  QCoro::Task<std::optional<BlobEntry>> reading = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<BlobEntry>> {
        const std::optional<QString> dir = folder();
        if (!dir) co_return std::nullopt;
        // The file's turn is taken first, in the order of the calls: a read asked for after a write
        // reads what that write keeps.
        const QString path = *dir + u'/' + entryFileName(key);
        auto lockTask = entryFileTurns().lock(path);
        auto lock = co_await std::move(lockTask);
        auto keyTask = keyring_.keyFor(accountId_);
        const std::optional<QByteArray> material = co_await std::move(keyTask);
        if (!material) co_return std::nullopt;  // nothing can be read now; the file stays
        const std::optional<QByteArray> data = readWhole(path);
        if (!data) co_return std::nullopt;  // absent (or unreadable for now: left in place)
        auto openTask = openSealedAsync(*material, *data);
        std::optional<QByteArray> payload = co_await std::move(openTask);
        std::optional<BlobEntry> entry;
        if (payload) entry = parseBlobEntry(std::move(*payload), key);
        if (entry && entry->savedAt.msecsTo(clock_.now()) <= kBlobMaxAgeMs) co_return entry;
        removeEntry(path);  // unreadable under the key, another key's file, or too old
        co_return std::nullopt;
      },
      std::optional<BlobEntry>(), "core.offline", "the blob was not read");
  co_return co_await std::move(reading);
}

QCoro::Task<void> FileBlobStore::put(QString key, BlobEntry entry) {
  auto self = shared_from_this();
  QCoro::Task<bool> writing = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        if (entry.bytes.size() > kMaxBlobEntryBytes) co_return;
        const std::optional<QString> dir = folder();
        if (!dir) co_return;
        const QString path = *dir + u'/' + entryFileName(key);
        auto lockTask = entryFileTurns().lock(path);
        auto lock = co_await std::move(lockTask);
        auto keyTask = keyring_.keyFor(accountId_);
        const std::optional<QByteArray> material = co_await std::move(keyTask);
        if (!material) co_return;
        // Sealed and written on a worker: each write waits for the disk, which would stall the
        // event loop in the middle of a scroll. The file's turn, held until it is done, keeps every
        // later get, put or remove of the entry after it.
        struct Written {
          std::optional<FileStamp> before, after;
          bool written = false;
        };
        auto writeTask = onWorker<Written>([material = *material, key, entry = std::move(entry), path] {
          Written w;
          const QByteArray sealed = sealBlobEntry(material, key, entry);
          w.before = entryStamp(path);
          w.written = replaceFileKeepingSpare(path, sealed);
          // Counted by what is there now, so a write that failed half way is counted right too.
          w.after = entryStamp(path);
          return w;
        });
        const Written w = co_await std::move(writeTask);
        if (tally_) {
          tally_->bytes += (w.after ? w.after->size : 0) - (w.before ? w.before->size : 0);
          tally_->files += (w.after ? 1 : 0) - (w.before ? 1 : 0);
          if (w.after) tally_->oldestMs = std::min(tally_->oldestMs, w.after->modifiedMs);
        }
        if (!w.written) co_return;
        ++writes_;
        if (writes_ % kBlobTrimEvery == 1) {
          std::weak_ptr<FileBlobStore> weak = self;
          platform::deferred([weak] {
            if (auto store = weak.lock()) store->trim();
          });
        }
      },
      "core.offline", "an entry was not written; the older one stays");
  co_await std::move(writing);
}

QCoro::Task<void> FileBlobStore::remove(QString key) {
  auto self = shared_from_this();
  const std::optional<QString> dir = folder();
  if (!dir) co_return;
  const QString path = *dir + u'/' + entryFileName(key);
  auto lockTask = entryFileTurns().lock(path);
  auto lock = co_await std::move(lockTask);
  removeEntry(path);
}

void FileBlobStore::removeEntry(const QString& path) {
  const std::optional<FileStamp> before = entryStamp(path);
  removeFileAndSpare(path);
  if (!tally_ || !before) return;
  if (entryStamp(path)) {
    tally_.reset();  // still there, or there again: count afresh
    return;
  }
  tally_->bytes -= before->size;
  --tally_->files;
}

void FileBlobStore::trim() {
  const std::optional<QString> dir = folder();
  if (!dir) return;
  const qint64 now = clock_.now().toMSecsSinceEpoch();
  if (tally_ && tally_->bytes <= maxBytes_ && now - tally_->oldestMs <= kBlobMaxAgeMs) {
    // Nothing of ours can be past a limit. Names alone (no stat of each file) tell whether
    // another process or a copy by hand added or removed entries since; in a crowded folder
    // that look comes after more writes, so that it costs about the same per write.
    if (writes_ - lookedAt_ < kBlobTrimEvery * (tally_->files / 1000)) return;
    lookedAt_ = writes_;
    qint64 files = 0;
    const bool read = forEachEntryName(*dir, [&](int fd, const char* name, unsigned char type) {
      if (type == DT_REG || entryStamp(fd, name)) ++files;
    });
    if (read && files == tally_->files) return;
  }
  listAndTrim(*dir);
}

void FileBlobStore::listAndTrim(const QString& dir) {
  tally_.reset();
  lookedAt_ = writes_;
  struct File {
    QByteArray name;
    qint64 modifiedMs;
    qint64 size;
  };
  std::vector<File> files;
  const bool read = forEachEntryName(dir, [&](int fd, const char* name, unsigned char) {
    if (const std::optional<FileStamp> stamp = entryStamp(fd, name))
      files.push_back({QByteArray(name), stamp->modifiedMs, stamp->size});
  });
  // Oldest first, then by name: the files past 30 days lead, then the ones the size limit drops.
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
    return a.modifiedMs != b.modifiedMs ? a.modifiedMs < b.modifiedMs : a.name < b.name;
  });
  const qint64 now = clock_.now().toMSecsSinceEpoch();
  Tally tally{0, 0, std::numeric_limits<qint64>::max()};
  for (const File& f : files)
    if (now - f.modifiedMs <= kBlobMaxAgeMs) tally.bytes += f.size;
  const QString prefix = dir + u'/';
  for (const File& f : files) {
    const bool tooOld = now - f.modifiedMs > kBlobMaxAgeMs;
    if (tooOld || tally.bytes > maxBytes_) {
      // A file that stays anyway is not counted: the next trim finds the count off and lists.
      removeFileAndSpare(prefix + QFile::decodeName(f.name));
      if (!tooOld) tally.bytes -= f.size;
      continue;
    }
    ++tally.files;
    tally.oldestMs = std::min(tally.oldestMs, f.modifiedMs);
  }
  if (read) tally_ = tally;
}

// ---- EncryptionStateStore ----

EncryptionStateStore::EncryptionStateStore(QString accountId, QString e2eRoot, SecureStore& store)
    : accountId_(std::move(accountId)), root_(std::move(e2eRoot)), store_(store) {}

QString EncryptionStateStore::textMapRecordName(const QString& key) {
  return QStringLiteral("t-") + platform::toHex(platform::sha256(key.toUtf8())).left(32);
}

QString EncryptionStateStore::folderName(const QString& accountId) { return encryptionFolderName(accountId); }

std::optional<QString> EncryptionStateStore::folder() {
  if (!folder_) {
    std::optional<QString> path;
    if (!root_.isEmpty()) {
      path = QDir::cleanPath(QDir(root_).absolutePath() + u'/' + folderName(accountId_));
      if (!makePrivateFolder(*path)) path.reset();
    }
    folder_ = path;
  }
  return *folder_;
}

bool EncryptionStateStore::wipe() {
  wiped_ = true;
  memory_.clear();
  unopened_.clear();
  slots_.clear();
  if (inMemory()) return true;
  const OfflineWipe result = wipeAccountEncryptionFolder(root_, accountId_);
  return result == OfflineWipe::removed || result == OfflineWipe::absent;
}

QCoro::Task<std::optional<QByteArray>> EncryptionStateStore::key() {
  // Copies into locals: GCC 12 moves from a member named in co_return.
  if (key_) {
    std::optional<QByteArray> kept = key_;
    co_return kept;
  }
  const QString fullKey = AccountStore::forAccount(&store_, accountId_).key(QStringLiteral("e2e_key"));
  auto task = loadAccountKey(store_, fullKey);
  std::optional<QByteArray> loaded = co_await std::move(task);
  if (loaded && !key_) key_ = loaded;
  std::optional<QByteArray> kept = key_;
  co_return kept;
}

namespace {
// Renames `file` to a free "<file>.unopened-<n>"; true when nothing is left at `file`.
bool moveAside(const QString& file) {
  if (!QFileInfo::exists(file)) return true;
  for (int n = 1; n < 1000; ++n) {
    const QString aside = file + QStringLiteral(".unopened-") + QString::number(n);
    if (QFileInfo::exists(aside)) continue;
    return ::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0;
  }
  return false;
}

}  // namespace

namespace {
std::optional<QJsonValue> decodeRecord(const QByteArray& text) {
  // Strict UTF-8: a malformed sequence is a failure, never replaced.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(text);
  if (utf8.hasError()) return std::nullopt;
  Q_UNUSED(decoded);
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
  if (error.error != QJsonParseError::NoError || doc.array().size() != 1) return std::nullopt;
  return doc.array().at(0);
}

// A record's two files: the first is the one of the single-file layout.
QString slotFile(const QString& dir, const QString& name, int slot) {
  return dir + u'/' + name + (slot == 0 ? QStringLiteral(".bin") : QStringLiteral(".bin.alt"));
}

// Under the seal, a write's generation comes first: "g<n>\n" and the record's JSON text. A
// JSON text never starts with 'g', so a file of the single-file layout reads as generation 0.
QByteArray withGeneration(qint64 generation, const QByteArray& json) {
  QByteArray out = 'g' + QByteArray::number(generation) + '\n' + json;
  // Spaces after the JSON (which its decode skips) fill the sealed file to whole blocks: a
  // record's file keeps its length from write to write, so its flush writes the data alone,
  // and as few blocks as its content needs.
  constexpr qsizetype kBlock = 4096;
  out.append((kBlock - (out.size() + kSealedOverhead) % kBlock) % kBlock, ' ');
  return out;
}

struct OpenedSlot {
  qint64 generation = -1;  // -1: none that opens and decodes
  std::optional<QJsonValue> value;
};

OpenedSlot decodeSlot(const QByteArray& payload) {
  OpenedSlot out;
  qint64 generation = 0;
  QByteArray json = payload;
  if (payload.startsWith('g')) {
    const qsizetype end = payload.indexOf('\n');
    bool ok = false;
    generation = end > 1 ? payload.mid(1, end - 1).toLongLong(&ok) : 0;
    if (!ok || generation < 1) return out;
    json = payload.mid(end + 1);
  }
  out.value = decodeRecord(json);
  if (out.value) out.generation = generation;
  return out;
}

// Replaces the file's contents in place and flushes them to disk: no rename, so no folder
// flush, but a file made here has its name flushed too. The file is not truncated first: a
// record keeps about its size from write to write, and overwriting the blocks it has spares
// the flush the allocation of new ones. A longer old file is cut to the new length before the
// flush; a write cut short reads as a record that does not open, as a truncated one did.
bool overwriteDurably(const QString& path, const QByteArray& data) {
  const QByteArray target = QFile::encodeName(path);
  const bool existed = ::access(target.constData(), F_OK) == 0;
  const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Opened without truncation, the file is written over from its start.
  bool ok = writeAll(fd, data);
  struct stat st {};
  if (ok && (::fstat(fd, &st) != 0 || (st.st_size > data.size() && ::ftruncate(fd, data.size()) != 0))) ok = false;
  if (ok && ::fdatasync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok && (existed || syncFolderOf(target));
}
}  // namespace

QCoro::Task<EncryptionStateStore::Opened> EncryptionStateStore::openSlots(QString dir, QString name,
                                                                          QByteArray material) {
  auto self = shared_from_this();
  Opened out;
  bool present = false;
  for (int slot = 0; slot < 2; ++slot) {
    const QString file = slotFile(dir, name, slot);
    // An empty file is a write that stopped before its first byte: nothing to keep.
    if (QFileInfo(file).size() == 0) continue;
    present = true;
    const std::optional<QByteArray> data = readWhole(file);
    if (!data) continue;
    auto openTask = openSealedAsync(material, *data);
    const std::optional<QByteArray> payload = co_await std::move(openTask);
    if (!payload) continue;
    OpenedSlot opened = decodeSlot(*payload);
    if (opened.generation > out.generation) {
      out.generation = opened.generation;
      out.newest = slot;
      out.value = std::move(opened.value);
    }
  }
  out.unopened = present && !out.value;
  co_return out;
}

QCoro::Task<void> EncryptionStateStore::putRecord(QString name, QJsonValue value) {
  auto self = shared_from_this();
  if (wiped_) co_return;
  if (inMemory()) {
    memory_.insert(name, BlobEntry::ofJson(value, {}).bytes);
    ++writes_;
    co_return;
  }
  QCoro::Task<bool> writing = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        const std::optional<QString> dir = folder();
        if (!dir) co_return;
        auto keyTask = key();
        const std::optional<QByteArray> material = co_await std::move(keyTask);
        if (!material) {
          qWarning().noquote() << "[e2e] no key at hand: the record" << name << "was not saved";
          co_return;
        }
        auto lockTask = serial_.lock(name);
        auto lock = co_await std::move(lockTask);
        if (!slots_.contains(name) && !unopened_.contains(name)) {
          // Which file holds the newest write, and its generation: the next goes to the other.
          auto opening = openSlots(*dir, name, *material);
          const Opened opened = co_await std::move(opening);
          if (opened.unopened) {
            unopened_.insert(name);
          } else if (opened.value) {
            slots_.insert(name, {opened.generation, opened.newest});
          }
        }
        if (unopened_.contains(name)) {
          // Sealed under a key we do not have now (a key store restored later may have it): keep it.
          if (!moveAside(slotFile(*dir, name, 0)) || !moveAside(slotFile(*dir, name, 1))) {
            qWarning().noquote() << "[e2e] the unreadable record" << name << "could not be moved aside; not saved";
            co_return;
          }
          unopened_.remove(name);
          slots_.remove(name);
        }
        // A write goes over the older file, so a write cut short leaves the newest one whole: one
        // flush per write, where a rename needs the file's and then the folder's. The other file
        // of a record that opens is only ever an older write or one cut short, so it is replaced.
        const auto known = slots_.constFind(name);
        const Slots next = known == slots_.cend() ? Slots{1, 0} : Slots{known->generation + 1, 1 - known->newest};
        auto sealTask = sealBytesAsync(*material, withGeneration(next.generation, BlobEntry::ofJson(value, {}).bytes));
        const QByteArray sealed = co_await std::move(sealTask);
        // A wipe while this was sealed: the folder stays gone.
        if (wiped_) co_return;
        if (overwriteDurably(slotFile(*dir, name, next.newest), sealed)) {
          slots_.insert(name, next);
          ++writes_;
        }
      },
      "core.offline", "the index was not written; the entries stay");
  co_await std::move(writing);
}

QCoro::Task<std::optional<QJsonValue>> EncryptionStateStore::getRecord(QString name) {
  auto self = shared_from_this();
  if (wiped_) co_return std::nullopt;
  if (inMemory()) {
    const auto it = memory_.constFind(name);
    if (it == memory_.cend()) co_return std::nullopt;
    co_return decodeRecord(*it);
  }
  QCoro::Task<std::optional<QJsonValue>> reading = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QJsonValue>> {
        const std::optional<QString> dir = folder();
        if (!dir) co_return std::nullopt;
        auto keyTask = key();
        const std::optional<QByteArray> material = co_await std::move(keyTask);
        if (!material) {
          qWarning().noquote() << "[e2e] no key at hand: the record" << name << "reads as none and stays on disk";
          co_return std::nullopt;
        }
        auto lockTask = serial_.lock(name);
        auto lock = co_await std::move(lockTask);
        auto opening = openSlots(*dir, name, *material);
        Opened opened = co_await std::move(opening);
        slots_.remove(name);
        if (opened.value) slots_.insert(name, {opened.generation, opened.newest});
        if (opened.unopened) {
          unopened_.insert(name);
          qWarning().noquote() << "[e2e] the record" << name
                               << "could not be opened; it is moved aside at the next save";
        }
        std::optional<QJsonValue> value = std::move(opened.value);
        co_return value;
      },
      std::optional<QJsonValue>(), "core.offline", "the blob was not read");
  co_return co_await std::move(reading);
}

QCoro::Task<QMap<QString, QString>> EncryptionStateStore::getTextMap(QString key) {
  auto task = getRecord(textMapRecordName(key));
  const std::optional<QJsonValue> value = co_await std::move(task);
  QMap<QString, QString> out;
  if (!value || !value->isObject()) co_return out;
  const QJsonObject o = value->toObject();
  for (auto it = o.begin(); it != o.end(); ++it)
    if (it.value().isString()) out.insert(it.key(), it.value().toString());
  co_return out;
}

QCoro::Task<void> EncryptionStateStore::putTextMap(QString key, QMap<QString, QString> map) {
  QJsonObject o;
  for (auto it = map.begin(); it != map.end(); ++it) o.insert(it.key(), it.value());
  auto task = putRecord(textMapRecordName(key), o);
  co_await std::move(task);
}

QString defaultEncryptionStateRoot() {
  if (!qEnvironmentVariableIsEmpty("TARN_TEST_HARNESS")) return {};
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (base.isEmpty()) return {};
  return base + QStringLiteral("/e2e");
}

}  // namespace tarn::core
