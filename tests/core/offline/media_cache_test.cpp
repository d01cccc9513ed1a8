// The media cache: memory limits and eviction, one load per key, failed loads retried, the
// per-account folder with hashed names, least recently read files trimmed first.
#include "app/core/offline/media_cache.h"
#include "app/core/offline/cache_settings.h"
#include "app/platform/async/promise.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarn::core;
using tarn::platform::Promise;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

struct Loads {
  int calls = 0;
  QList<Promise<QByteArray>> pending;
  MediaCacheEntry::Loader loader() {
    return [this](tarn::platform::ProgressCallback progress) -> QCoro::Task<QByteArray> {
      ++calls;
      Promise<QByteArray> p;
      pending.append(p);
      progress(5, 10);
      co_return co_await p;
    };
  }
};

class MediaCacheTest : public ::testing::Test {
 protected:
  std::shared_ptr<MediaCache> cache(MediaCache::Limits limits = {}) {
    return std::make_shared<MediaCache>(dir.path(), QStringLiteral("a1"), limits);
  }
  QTemporaryDir dir;
  Loads loads;
};

}  // namespace

TEST_F(MediaCacheTest, TwelveMebibytesIsTheLargestItemKeptInMemory) {
  auto c = cache();
  c->putBytes("exact", QByteArray(12 * kMiB, 'a'));
  c->putBytes("over", QByteArray(12 * kMiB + 1, 'b'));
  EXPECT_TRUE(c->inMemory("exact"));
  EXPECT_FALSE(c->inMemory("over"));
  EXPECT_EQ(c->readDisk("over")->size(), 12 * kMiB + 1);  // still on disk
}

TEST_F(MediaCacheTest, EvictionDropsEntriesNobodyListensTo) {
  auto c = cache();
  auto watched = c->entryFor("w", loads.loader());
  watched->addListener();
  loads.pending[0].resolve(QByteArray(10 * kMiB, 'w'));
  auto idle = c->entryFor("i", loads.loader());
  loads.pending[1].resolve(QByteArray(10 * kMiB, 'i'));
  for (int k = 0; k < 4; ++k) c->putMemory(QStringLiteral("f%1").arg(k), QByteArray(10 * kMiB, 'f'));
  EXPECT_LE(c->memoryBytes(), 48 * kMiB);
  EXPECT_FALSE(c->inMemory("w"));
  EXPECT_FALSE(c->inMemory("i"));
  EXPECT_TRUE(c->hasEntry("w"));
  EXPECT_TRUE(watched->bytes().has_value());
  EXPECT_FALSE(c->hasEntry("i"));
}

TEST_F(MediaCacheTest, OneLoadPerKeyAndFailuresStartAgain) {
  auto c = cache();
  auto e = c->entryFor("k", loads.loader());
  EXPECT_TRUE(e->loading());
  EXPECT_EQ(e->progress(), 0.5);
  e->start();
  EXPECT_EQ(c->entryFor("k", loads.loader()), e);
  EXPECT_EQ(loads.calls, 1);
  loads.pending[0].resolve(QByteArray());  // nothing is a failure
  EXPECT_TRUE(e->failed());
  EXPECT_FALSE(e->loading());
  c->entryFor("k", loads.loader());
  EXPECT_EQ(loads.calls, 2);
  loads.pending[1].resolve("bytes");
  EXPECT_EQ(e->bytes(), QByteArray("bytes"));
  EXPECT_FALSE(e->failed());

  // A new cache object finds it on disk without loading.
  auto again = cache();
  auto fromDisk = again->entryFor("k", loads.loader());
  EXPECT_EQ(fromDisk->bytes(), QByteArray("bytes"));
  EXPECT_EQ(loads.calls, 2);
}

TEST_F(MediaCacheTest, FilesArePerAccountNamedByDigestAndPrivate) {
  auto c = cache();
  c->putBytes("https://pbx/media/../x?a=1", "data");
  const QString folder = *c->folder();
  EXPECT_EQ(QFileInfo(folder).fileName(), MediaCache::folderName("a1"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{c->fileName("https://pbx/media/../x?a=1")});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto other = std::make_shared<MediaCache>(dir.path(), QStringLiteral("a2"));
  EXPECT_FALSE(other->readDisk("https://pbx/media/../x?a=1"));
  c->clear();
  EXPECT_FALSE(c->readDisk("https://pbx/media/../x?a=1"));
}

TEST_F(MediaCacheTest, TheLeastRecentlyReadGoFirstOnWritesOneAndTwentyOne) {
  MediaCache::Limits limits;
  limits.diskTotal = 3000;
  limits.diskAfterTrim = 2000;
  auto c = cache(limits);
  std::vector<int> trimmedAt;
  auto setUsed = [&](const QString& key, int secondsAgo) {
    QFile f(*c->folder() + u'/' + c->fileName(key));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
  };
  c->put("old", QByteArray(1500, 'o'));  // write 1: under the limit, nothing goes
  c->put("read", QByteArray(1500, 'r'));
  setUsed("old", 100);
  setUsed("read", 200);
  ASSERT_TRUE(c->readDisk("read"));  // reading makes it the newest
  for (int write = 3; write <= 41; ++write) {
    c->put(QStringLiteral("small%1").arg(write), QByteArray(1, 's'));
    if (!QFileInfo::exists(*c->folder() + u'/' + c->fileName("old")) && trimmedAt.empty()) trimmedAt.push_back(write);
  }
  EXPECT_EQ(trimmedAt, std::vector<int>{21});
  EXPECT_TRUE(c->readDisk("read"));
}

TEST_F(MediaCacheTest, ClearingCachesEmptiesEveryRegisteredCache) {
  auto c = cache();
  c->putBytes("k", "v");
  std::weak_ptr<MediaCache> weak = c;
  const int id = CacheClearRegistry::instance().add([weak] {
    if (auto live = weak.lock()) live->clear();
  });
  CacheClearRegistry::instance().clearAll();
  EXPECT_FALSE(c->inMemory("k"));
  EXPECT_FALSE(c->readDisk("k"));
  CacheClearRegistry::instance().remove(id);
}

TEST_F(MediaCacheTest, TheStoragePageShowsWhatAClearFrees) {
  auto c = cache();
  c->putBytes("a", QByteArray(3000, 'a'));
  c->putBytes("b", QByteArray(5000, 'b'));
  EXPECT_EQ(c->diskBytes(), 8000);
  std::weak_ptr<MediaCache> weak = c;
  const int id = CacheClearRegistry::instance().add(
      [weak] {
        if (auto live = weak.lock()) live->clear();
      },
      [weak]() -> qint64 {
        auto live = weak.lock();
        return live ? live->diskBytes() : 0;
      });
  // A cache without a size function counts as nothing but is still cleared.
  bool otherCleared = false;
  const int other = CacheClearRegistry::instance().add([&] { otherCleared = true; });

  CacheSettingsState page;
  page.refresh();
  EXPECT_EQ(page.bytes(), 8000);
  EXPECT_FALSE(page.empty());
  EXPECT_FALSE(page.cleared());
  page.clear();
  EXPECT_EQ(page.freed(), 8000);
  EXPECT_TRUE(page.cleared());
  EXPECT_TRUE(page.empty());
  EXPECT_TRUE(otherCleared);
  EXPECT_EQ(c->diskBytes(), 0);
  EXPECT_EQ(QDir(*c->folder()).entryList(QDir::Files).size(), 0);
  EXPECT_EQ(cacheSizeText(0), QLocale().formattedDataSize(0, 1));
  CacheClearRegistry::instance().remove(id);
  CacheClearRegistry::instance().remove(other);
}
