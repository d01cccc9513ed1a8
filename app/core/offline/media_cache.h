#pragma once
// The media cache of an account: attachments, thumbnails and voice notes fetched once, then
// served from a bounded memory map and a bounded folder.
//
// - One MediaCacheEntry per key; screens listen to it (addListener/removeListener) for progress,
//   bytes or failure. A load starts only when neither level holds the bytes, never twice at
//   once; a failed entry starts again when it is asked for again.
// - Memory: items up to 12 MiB, 48 MiB in all, the oldest evicted first (an evicted key's entry
//   goes too unless someone listens to it).
// - Disk: a 0700 folder per account under the cache folder, files named by SHA-256 of the key
//   and replaced through ".tmp" and rename. Every 20th write (the 1st, 21st, ...) checks the
//   folder; above 256 MiB the least recently read files go until 80 % is left.
// - Disk failures never reach callers: a missing folder means memory-only caching.
// Threading: event loop only. Made with std::make_shared.

#include "app/platform/http/http_types.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {

class MediaCache;

class MediaCacheEntry : public QObject {
  Q_OBJECT
 public:
  using Loader = std::function<QCoro::Task<QByteArray>(platform::ProgressCallback progress)>;
  MediaCacheEntry(QString key, Loader loader, std::weak_ptr<MediaCache> cache);

  const QString& key() const { return key_; }
  const std::optional<QByteArray>& bytes() const { return bytes_; }
  std::optional<double> progress() const { return progress_; }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  int listeners() const { return listeners_; }
  void addListener() { ++listeners_; }
  void removeListener() { listeners_ = std::max(0, listeners_ - 1); }

  void start();
  void complete(QByteArray bytes);

 signals:
  void changed();

 private:
  friend class MediaCache;
  QCoro::Task<void> load();

  QString key_;
  Loader loader_;
  std::weak_ptr<MediaCache> cache_;
  std::optional<QByteArray> bytes_;
  std::optional<double> progress_;
  bool loading_ = false;
  bool failed_ = false;
  int listeners_ = 0;
};

class MediaCache : public std::enable_shared_from_this<MediaCache> {
 public:
  struct Limits {
    qint64 itemInMemory = 12'582'912;
    qint64 memoryTotal = 50'331'648;
    int diskCheckEvery = 20;
    qint64 diskTotal = 268'435'456;
    qint64 diskAfterTrim = 214'748'364;  // 80 % of 256 MiB
  };
  // `cacheRoot`: the platform's cache folder; empty keeps everything in memory.
  MediaCache(QString cacheRoot, QString accountId, Limits limits);
  MediaCache(QString cacheRoot, QString accountId) : MediaCache(std::move(cacheRoot), std::move(accountId), Limits()) {}

  std::shared_ptr<MediaCacheEntry> entryFor(const QString& key, MediaCacheEntry::Loader loader);
  void putBytes(const QString& key, const QByteArray& bytes);
  void putMemory(const QString& key, const QByteArray& bytes);
  std::optional<QByteArray> readDisk(const QString& key);
  void put(const QString& key, const QByteArray& bytes);
  void clear();
  // The bytes of its files on disk (0 without a folder).
  qint64 diskBytes();

  std::optional<QString> folder();
  QString fileName(const QString& key) const;  // 64 hex of SHA-256(key) + ".bin"
  bool inMemory(const QString& key) const { return memory_.contains(key); }
  qint64 memoryBytes() const { return memoryBytes_; }
  bool hasEntry(const QString& key) const { return entries_.contains(key); }

  static QString folderName(const QString& accountId);  // 24 hex of SHA-256("media:" + id)

 private:
  void trimDisk();

  QString root_;
  QString accountId_;
  Limits limits_;
  QList<QString> order_;  // memory keys, oldest first
  QHash<QString, QByteArray> memory_;
  qint64 memoryBytes_ = 0;
  QHash<QString, std::shared_ptr<MediaCacheEntry>> entries_;
  std::optional<std::optional<QString>> folder_;
  int diskWrites_ = 0;
};

// The process-wide list of cache-clear actions (what "clear caches" runs), each with what it
// holds on disk, so that the settings can show what a clear frees.
class CacheClearRegistry {
 public:
  static CacheClearRegistry& instance();
  // Gives the id to remove it with; `bytes` tells what the cache holds now (none: 0).
  int add(std::function<void()> clear, std::function<qint64()> bytes = {});
  // A clear that finishes later (a store whose removals run in order with its other work).
  int addAsync(std::function<QCoro::Task<void>()> clear, std::function<qint64()> bytes = {});
  void remove(int id);
  // Runs every clear; finishes when the last one has.
  QCoro::Task<void> clearAll() const;
  qint64 totalBytes() const;
  int size() const { return static_cast<int>(actions_.size()); }

 private:
  struct Action {
    std::function<void()> clear;
    std::function<QCoro::Task<void>()> clearAsync;
    std::function<qint64()> bytes;
  };
  QHash<int, Action> actions_;
  int next_ = 0;
};

// The platform's cache folder; empty under the test harness.
QString defaultMediaCacheRoot();

}  // namespace tarn::core
