/*
 * Keeps fetched media in three places: the entry that screens watch, a memory map with a byte
 * limit, and files in the account's folder. When memory has nothing, entryFor starts a load that
 * tries the disk first and the loader second; the result reaches the entry and memory through
 * complete, and a loaded one then goes to disk through put. The cache owns its entries while they
 * hold it weakly, so there is no ownership cycle. The registry near the end is separate: it
 * gathers clear and size callbacks from caches across the process.
 */
#include "app/core/offline/media_cache.h"

#include "app/core/accounts/offline_folder.h"

#include "app/core/offline/blob_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <sys/time.h>
#include <algorithm>
#include <vector>

namespace tarn::core {

MediaCacheEntry::MediaCacheEntry(QString key, Loader loader, std::weak_ptr<MediaCache> cache)
    : key_(std::move(key)), loader_(std::move(loader)), cache_(std::move(cache)) {}

void MediaCacheEntry::start() {
  // load() runs at once up to its first wait and sets loading_ there, so a second start() during a
  // load does nothing.
  if (loading_) return;
  platform::detach(load(), QStringLiteral("[media] load"));
}

void MediaCacheEntry::complete(QByteArray bytes) {
  bytes_ = bytes;
  loading_ = false;
  progress_.reset();
  if (auto cache = cache_.lock()) cache->putMemory(key_, bytes);
  emit changed();
}

QCoro::Task<void> MediaCacheEntry::load() {
  // The cache may drop the entry while the loader runs. self is null then, so it is tested after
  // the wait before any member is touched.
  QPointer<MediaCacheEntry> self(this);
  loading_ = true;
  failed_ = false;
  progress_.reset();
  emit changed();
  if (auto cache = cache_.lock()) {
    if (std::optional<QByteArray> disk = cache->readDisk(key_)) {
      complete(*disk);
      co_return;
    }
  }
  Loader loader = loader_;  // the entry may get a new loader meanwhile
  // valueOr turns a loader's exception into an empty array, so a throw and an empty answer both
  // end below as failed_.
  QCoro::Task<QByteArray> loading = platform::valueOr(
      [&loader, self] {
        return loader([self](qint64 received, qint64 total) {
          // Without a positive total no fraction can be formed; 300 of 1200 bytes gives 0.25.
          if (!self || total <= 0) return;
          self->progress_ = std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
          emit self->changed();
        });
      },
      QByteArray(), "core.offline", "the media was not loaded");
  const QByteArray bytes = co_await std::move(loading);
  if (!self) co_return;
  if (bytes.isEmpty()) {
    loading_ = false;
    progress_.reset();
    failed_ = true;
    emit changed();
    co_return;
  }
  complete(bytes);
  if (auto cache = cache_.lock()) cache->put(key_, bytes);
}

MediaCache::MediaCache(QString cacheRoot, QString accountId, Limits limits)
    : root_(std::move(cacheRoot)), accountId_(std::move(accountId)), limits_(limits) {}

QString MediaCache::folderName(const QString& accountId) { return mediaFolderName(accountId); }

QString MediaCache::fileName(const QString& key) const {
  // Hashing turns a key of any length, slashes included, into a plain name of 68 characters.
  return platform::toHex(platform::sha256(key.toUtf8())) + QStringLiteral(".bin");
}

std::optional<QString> MediaCache::folder() {
  // The outer optional tells whether the folder was tried, the inner one what came of it. A
  // failure is remembered too, so later calls give nullopt without trying again.
  if (!folder_) {
    std::optional<QString> path;
    if (!root_.isEmpty()) {
      path = QDir::cleanPath(mediaCacheFolder(root_) + u'/' + folderName(accountId_));
      if (!makePrivateFolder(*path)) path.reset();
    }
    folder_ = path;
  }
  return *folder_;
}

std::shared_ptr<MediaCacheEntry> MediaCache::entryFor(const QString& key, MediaCacheEntry::Loader loader) {
  if (auto it = entries_.find(key); it != entries_.end()) {
    std::shared_ptr<MediaCacheEntry> e = it.value();
    // A load under way goes on with its own copy of the old loader; this one serves the next
    // start.
    e->loader_ = std::move(loader);
    if (e->failed_ && !e->loading_) e->start();
    return e;
  }
  auto e = std::make_shared<MediaCacheEntry>(key, std::move(loader), weak_from_this());
  entries_.insert(key, e);
  if (memory_.contains(key)) {
    order_.removeOne(key);
    order_.append(key);
    e->bytes_ = memory_.value(key);
  } else {
    // A disk hit completes inside this call, so the returned entry may already hold its bytes.
    e->start();
  }
  return e;
}

void MediaCache::putBytes(const QString& key, const QByteArray& bytes) {
  putMemory(key, bytes);
  // complete() puts the same bytes into memory again; putMemory takes the old size off first, so
  // they count once.
  if (auto it = entries_.find(key); it != entries_.end()) it.value()->complete(bytes);
  put(key, bytes);
}

void MediaCache::putMemory(const QString& key, const QByteArray& bytes) {
  if (bytes.size() > limits_.itemInMemory) return;
  if (memory_.contains(key)) {
    memoryBytes_ -= memory_.value(key).size();
    order_.removeOne(key);
  }
  memory_.insert(key, bytes);
  order_.append(key);
  memoryBytes_ += bytes.size();
  // With the default limits, four items of 12 MiB fill the 48 MiB exactly. A fifth makes 60, the
  // oldest goes, and at 48 the loop stops because the limit itself is allowed.
  while (memoryBytes_ > limits_.memoryTotal && !order_.isEmpty()) {
    const QString oldest = order_.takeFirst();
    memoryBytes_ -= memory_.take(oldest).size();
    if (auto it = entries_.find(oldest); it != entries_.end() && it.value()->listeners() == 0) entries_.erase(it);
  }
}

std::optional<QByteArray> MediaCache::readDisk(const QString& key) {
  const std::optional<QString> dir = folder();
  if (!dir) return std::nullopt;
  const QString path = *dir + u'/' + fileName(key);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = f.readAll();
  f.close();
  ::utimes(QFile::encodeName(path).constData(), nullptr);  // now the most recently used
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

void MediaCache::put(const QString& key, const QByteArray& bytes) {
  const std::optional<QString> dir = folder();
  if (!dir) return;
  if (!writeFileAtomically(*dir + u'/' + fileName(key), bytes)) return;
  ++diskWrites_;
  // With a limit of 20, writes 1, 21 and 41 leave remainder 1. With a limit of 1 the remainder is
  // 0, hence the second test. The limit is a divisor and must not be 0.
  if (diskWrites_ % limits_.diskCheckEvery == 1 || limits_.diskCheckEvery == 1) trimDisk();
}

void MediaCache::trimDisk() {
  const std::optional<QString> dir = folder();
  if (!dir) return;
  struct File {
    QString path;
    QDateTime used;
    qint64 size;
  };
  std::vector<File> files;
  qint64 total = 0;
  for (const QFileInfo& info : QDir(*dir).entryInfoList(QDir::Files | QDir::NoSymLinks)) {
    files.push_back({info.absoluteFilePath(), info.lastModified(), info.size()});
    total += info.size();
  }
  // With the default limits, 260 MiB in files of 10 MiB loses six files and ends at 200 MiB, the
  // first total below the trim mark.
  if (total <= limits_.diskTotal) return;
  // The modification time stands for the last use, because readDisk sets it to now.
  std::stable_sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.used < b.used; });
  for (const File& f : files) {
    if (total <= limits_.diskAfterTrim) break;
    // A file that cannot be removed stays in the total, so the next oldest goes as well.
    if (QFile::remove(f.path)) total -= f.size;
  }
}

void MediaCache::clear() {
  memory_.clear();
  order_.clear();
  memoryBytes_ = 0;
  entries_.clear();
  // Only the contents go: folder_ still names this folder and later writes expect it.
  if (const std::optional<QString> dir = folder()) {
    QDir d(*dir);
    for (const QFileInfo& info : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
      // A link to a folder is removed as a link; what it points to stays.
      if (info.isDir() && !info.isSymLink())
        QDir(info.absoluteFilePath()).removeRecursively();
      else
        QFile::remove(info.absoluteFilePath());
    }
  }
}

CacheClearRegistry& CacheClearRegistry::instance() {
  static CacheClearRegistry registry;
  return registry;
}

int CacheClearRegistry::add(std::function<void()> clear, std::function<qint64()> bytes) {
  // Ids start at 1 and are not given out again after a removal.
  actions_.insert(++next_, Action{std::move(clear), {}, std::move(bytes)});
  return next_;
}

int CacheClearRegistry::addAsync(std::function<QCoro::Task<void>()> clear, std::function<qint64()> bytes) {
  actions_.insert(++next_, Action{{}, std::move(clear), std::move(bytes)});
  return next_;
}

void CacheClearRegistry::remove(int id) { actions_.remove(id); }

QCoro::Task<void> CacheClearRegistry::clearAll() const {
  const auto actions = actions_;  // an action may change the list
  for (const Action& action : actions)
    if (action.clear) action.clear();
  // These run one after another, each awaited before the next begins.
  for (const Action& action : actions) {
    if (!action.clearAsync) continue;
    auto task = action.clearAsync();
    co_await std::move(task);
  }
}

qint64 CacheClearRegistry::totalBytes() const {
  qint64 total = 0;
  for (const Action& action : actions_)
    if (action.bytes) total += std::max<qint64>(0, action.bytes());
  return total;
}

qint64 MediaCache::diskBytes() {
  const std::optional<QString> dir = folder();
  if (!dir) return 0;
  qint64 total = 0;
  // Hidden files and subfolders count here, though trimDisk passes over them, because clear()
  // removes them too.
  QDirIterator it(*dir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    total += it.fileInfo().size();
  }
  return total;
}

QString defaultMediaCacheRoot() {
  if (!qEnvironmentVariableIsEmpty("TARN_TEST_HARNESS")) return {};
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

}  // namespace tarn::core
