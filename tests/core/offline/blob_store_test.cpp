// The sealed stores on a real folder: the file format, size and age limits, trims, the key
// rules (made once, never replaced, files kept while it cannot be read) and writes to one key
// landing in call order.
#include "app/core/offline/blob_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/crypto/crypto.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace tarn::core;
using tarn::test::runTask;
using namespace std::chrono_literals;

namespace {

const QString kAccount = QStringLiteral("a1");
const QString kKeyName = QStringLiteral("velk.acct.a1.offline_key");

class StoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<FileBlobStore> makeStore(qint64 maxBytes = kBlobStoreMaxBytes) {
    return std::make_shared<FileBlobStore>(kAccount, dir.path() + QStringLiteral("/offline"), keyring, clock, maxBytes);
  }
  QString fileOf(const std::shared_ptr<FileBlobStore>& s, const QString& key) {
    return *s->folder() + u'/' + s->entryFileName(key);
  }
  BlobEntry entry(QByteArray bytes, QDateTime at = {}) {
    return BlobEntry{at.isValid() ? at : clock.now(), std::move(bytes), true};
  }
  static void setModified(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  }
  std::optional<QString> storedKey() { return runTask(secure.read(kKeyName)); }

  QTemporaryDir dir;
  tarn::platform::FakeClock clock{QDateTime::currentDateTime()};
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore secure{keys, clock};
  BlobKeyring keyring{secure};
};

}  // namespace

TEST(SealedFormat, RoundTripsAndRefusesWhatIsNotOurs) {
  const QByteArray key = tarn::platform::randomBytes(32);
  const QByteArray sealed = sealBytes(key, "payload");
  EXPECT_TRUE(sealed.startsWith("VLO1"));
  EXPECT_EQ(sealed.size(), 4 + 12 + 7 + 16);
  EXPECT_EQ(openSealed(key, sealed), QByteArray("payload"));
  EXPECT_NE(sealBytes(key, "payload").mid(4, 12), sealed.mid(4, 12));  // a fresh nonce every time

  struct Case {
    const char* what;
    QByteArray data;
  };
  QByteArray tampered = sealed;
  tampered[20] = static_cast<char>(tampered[20] ^ 1);
  const Case cases[] = {
      {"31 bytes", sealed.left(31)},
      {"another magic", QByteArray("VLO2") + sealed.mid(4)},
      {"tampered ciphertext", tampered},
  };
  for (const Case& c : cases) EXPECT_FALSE(openSealed(key, c.data)) << c.what;
  EXPECT_FALSE(openSealed(tarn::platform::randomBytes(32), sealed));

  // Large payloads go through the worker and come back the same.
  const QByteArray big(kSealInlineLimit + 1, 'x');
  const QByteArray bigSealed = runTask(sealBytesAsync(key, big));
  EXPECT_EQ(runTask(openSealedAsync(key, bigSealed)), big);
}

TEST(SealedFormat, ASealedEntryOpensToItsFrame) {
  const QByteArray key = tarn::platform::randomBytes(32);
  for (qsizetype size : {qsizetype(0), qsizetype(3), kSealInlineLimit + 1}) {
    const BlobEntry e{QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC), QByteArray(size, 'e'), false};
    const QByteArray sealed = sealBlobEntry(key, QStringLiteral("GET x"), e);
    EXPECT_EQ(openSealed(key, sealed), frameBlobEntry(QStringLiteral("GET x"), e)) << size;
    EXPECT_EQ(parseBlobEntry(*openSealed(key, sealed), QStringLiteral("GET x")), e) << size;
  }
}

TEST(SealedFormat, EntryFrameNamesItsKey) {
  const BlobEntry e{QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC), "abc", true};
  const QByteArray framed = frameBlobEntry(QStringLiteral("k\"1"), e);
  EXPECT_EQ(framed.mid(4, framed.size() - 7), QByteArray(R"({"k":"k\"1","t":1700000000123,"b":true})"));
  EXPECT_EQ(parseBlobEntry(framed, QStringLiteral("k\"1")), e);
  EXPECT_FALSE(parseBlobEntry(framed, QStringLiteral("other")));
  EXPECT_FALSE(parseBlobEntry(framed.left(3), QStringLiteral("k\"1")));
  QByteArray tooLong = framed;
  tooLong[3] = static_cast<char>(0x7f);
  EXPECT_FALSE(parseBlobEntry(tooLong, QStringLiteral("k\"1")));
}

TEST_F(StoreTest, FolderIsPrivateAndNamedByTheAccountDigest) {
  auto store = makeStore();
  runTask(store->put(QStringLiteral("GET x"), entry("1")));
  const QString folder = *store->folder();
  EXPECT_EQ(QFileInfo(folder).fileName(), tarn::platform::toHex(tarn::platform::sha256("acct:a1")).left(24));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(QFileInfo::exists(fileOf(store, QStringLiteral("GET x"))));
  EXPECT_FALSE(QFileInfo::exists(fileOf(store, QStringLiteral("GET x")) + QStringLiteral(".tmp")));
  // The file holds no plain text of the entry.
  QFile f(fileOf(store, QStringLiteral("GET x")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("GET x"));
}

TEST_F(StoreTest, ARewriteKeepsOnlyAnEmptySpareBesideTheEntry) {
  auto store = makeStore();
  const QString key = QStringLiteral("GET x");
  for (const char* value : {"first", "second", "third"}) {
    runTask(store->put(key, entry(value)));
    const std::optional<BlobEntry> back = runTask(store->get(key));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytes, QByteArray(value));
  }
  const QFileInfo spare(fileOf(store, key) + QStringLiteral(".tmp"));
  EXPECT_TRUE(spare.exists());
  EXPECT_EQ(spare.size(), 0);  // nothing of the earlier values is left beside it
  runTask(store->remove(key));
  EXPECT_EQ(QDir(*store->folder()).entryList(QDir::Files), QStringList{});
}

TEST_F(StoreTest, SizeLimitIsTwelveMebibytes) {
  auto store = makeStore();
  runTask(store->put(QStringLiteral("a"), entry(QByteArray(kMaxBlobEntryBytes, 'a'))));
  runTask(store->put(QStringLiteral("b"), entry(QByteArray(kMaxBlobEntryBytes + 1, 'b'))));
  const auto a = runTask(store->get(QStringLiteral("a")));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->bytes.size(), kMaxBlobEntryBytes);
  EXPECT_FALSE(runTask(store->get(QStringLiteral("b"))));
}

TEST_F(StoreTest, ThirtyDaysIsTheOldestEntryRead) {
  auto store = makeStore();
  const QDateTime now = clock.now();
  runTask(store->put(QStringLiteral("edge"), entry("e", now.addMSecs(-kBlobMaxAgeMs))));
  runTask(store->put(QStringLiteral("old"), entry("o", now.addMSecs(-kBlobMaxAgeMs - 1))));
  EXPECT_TRUE(runTask(store->get(QStringLiteral("edge"))));
  EXPECT_FALSE(runTask(store->get(QStringLiteral("old"))));
  EXPECT_FALSE(QFileInfo::exists(fileOf(store, QStringLiteral("old"))));
}

TEST_F(StoreTest, AFileOfAnotherKeyIsDroppedWhenRead) {
  auto store = makeStore();
  runTask(store->put(QStringLiteral("one"), entry("1")));
  QFile::remove(fileOf(store, QStringLiteral("two")));
  ASSERT_TRUE(QFile::copy(fileOf(store, QStringLiteral("one")), fileOf(store, QStringLiteral("two"))));
  EXPECT_FALSE(runTask(store->get(QStringLiteral("two"))));
  EXPECT_FALSE(QFileInfo::exists(fileOf(store, QStringLiteral("two"))));
  EXPECT_TRUE(runTask(store->get(QStringLiteral("one"))));
}

TEST_F(StoreTest, KeyIsMadeOnceAndKeptAcrossStoreObjects) {
  runTask(makeStore()->put(QStringLiteral("k"), entry("v")));
  const auto first = storedKey();
  ASSERT_TRUE(first);
  EXPECT_EQ(tarn::platform::base64Decode(first->toLatin1())->size(), 32);
  BlobKeyring other(secure);
  auto again = std::make_shared<FileBlobStore>(kAccount, dir.path() + QStringLiteral("/offline"), other, clock);
  const auto got = runTask(again->get(QStringLiteral("k")));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, QByteArray("v"));
  EXPECT_EQ(storedKey(), first);
}

TEST_F(StoreTest, AStoredKeyOfTheWrongLengthIsNeitherUsedNorReplaced) {
  auto store = makeStore();
  runTask(store->put(QStringLiteral("k"), entry("v")));
  const QString file = fileOf(store, QStringLiteral("k"));
  const QString wrong = QString::fromLatin1(tarn::platform::base64Encode(QByteArray(16, 'x')));
  runTask(secure.write(kKeyName, wrong));
  BlobKeyring fresh(secure);
  auto later = std::make_shared<FileBlobStore>(kAccount, dir.path() + QStringLiteral("/offline"), fresh, clock);
  EXPECT_FALSE(runTask(later->get(QStringLiteral("k"))));
  runTask(later->put(QStringLiteral("k2"), entry("w")));
  EXPECT_EQ(storedKey(), wrong);
  EXPECT_TRUE(QFileInfo::exists(file));  // kept for the day the right key is back
  EXPECT_FALSE(runTask(later->usable()));
}

TEST_F(StoreTest, FilesStayWhileTheKeyStoreCannotBeRead) {
  auto store = makeStore();
  runTask(store->put(QStringLiteral("k"), entry("v")));
  const QString file = fileOf(store, QStringLiteral("k"));
  const auto key = storedKey();

  // A new run whose key store does not answer reads: memory only.
  auto failing = std::make_shared<MemoryKeyStore>();
  failing->put(VaultAttributes::primary(), QStringLiteral("velk.vault.v1"),
               *keys->item(VaultAttributes::primary(), QStringLiteral("velk.vault.v1")));
  failing->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  failing->setReadFault(VaultAttributes::fallback(), MemoryKeyStore::Fault::fail);
  SecureStore down{failing, clock};
  BlobKeyring ring(down);
  auto blind = std::make_shared<FileBlobStore>(kAccount, dir.path() + QStringLiteral("/offline"), ring, clock);
  EXPECT_FALSE(runTask(blind->get(QStringLiteral("k"))));
  runTask(blind->put(QStringLiteral("k"), entry("overwrite")));
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_FALSE(runTask(blind->usable()));

  // Back in a later run: the entry is still there under the old key.
  const auto got = runTask(makeStore()->get(QStringLiteral("k")));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, QByteArray("v"));
  EXPECT_EQ(storedKey(), key);
}

TEST_F(StoreTest, WritesOneTwentySixAndFiftyOneTrim) {
  auto store = makeStore();
  const QString stale = *store->folder() + QStringLiteral("/stale.bin");
  auto plantStale = [&] {
    QFile f(stale);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    setModified(stale, clock.now().addDays(-31));
  };
  std::vector<int> trimmedAt;
  plantStale();
  for (int write = 1; write <= 55; ++write) {
    runTask(store->put(QStringLiteral("k"), entry("v")));
    tarn::test::spin();
    if (!QFileInfo::exists(stale)) {
      trimmedAt.push_back(write);
      plantStale();
    }
  }
  EXPECT_EQ(trimmedAt, (std::vector<int>{1, 26, 51}));
}

TEST_F(StoreTest, TrimDropsTheOldestUntilTheTotalFits) {
  auto store = makeStore(3000);
  for (int i = 0; i < 4; ++i) {
    runTask(store->put(QStringLiteral("k%1").arg(i), entry(QByteArray(1000, 'a'))));
    setModified(fileOf(store, QStringLiteral("k%1").arg(i)), clock.now().addSecs(-100 + i));
  }
  store->trim();
  EXPECT_FALSE(QFileInfo::exists(fileOf(store, QStringLiteral("k0"))));
  EXPECT_FALSE(QFileInfo::exists(fileOf(store, QStringLiteral("k1"))));
  EXPECT_TRUE(QFileInfo::exists(fileOf(store, QStringLiteral("k2"))));
  EXPECT_TRUE(QFileInfo::exists(fileOf(store, QStringLiteral("k3"))));
}

// Between listings the store goes by its own count of the folder. A marker entry made 31 days
// old behind its back (the number of files unchanged) is dropped only when the folder is listed.
TEST_F(StoreTest, TheFolderIsListedAgainOnlyWhenALimitCouldBePassed) {
  struct Case {
    const char* what;
    double maxEntries;  // the size limit, in entries of 1000 bytes
    std::function<void(FileBlobStore&)> then;
    bool listed;
  };
  auto put = [this](const char* key) {
    return [this, key](FileBlobStore& s) { runTask(s.put(QString::fromLatin1(key), entry(QByteArray(1000, 'a')))); };
  };
  const Case cases[] = {
      {"nothing near a limit", 10, [](FileBlobStore&) {}, false},
      {"a rewrite of the same size", 3.5, put("k1"), false},
      {"a new entry that still fits", 4.5, put("k3"), false},
      {"a new entry past the size limit", 3.5, put("k3"), true},
      {"a remove making room for a new entry", 3.5,
       [&](FileBlobStore& s) {
         runTask(s.remove(QStringLiteral("k1")));
         put("k3")(s);
       },
       false},
      {"a file another process added", 10,
       [](FileBlobStore& s) {
         QFile f(*s.folder() + QStringLiteral("/other.bin"));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       true},
      {"a file another process removed", 10,
       [](FileBlobStore& s) { QFile::remove(*s.folder() + u'/' + s.entryFileName(QStringLiteral("k2"))); }, true},
      // Last: the clock stays on.
      {"the oldest entry turning 30 days", 10,
       [this](FileBlobStore&) { clock.advance(std::chrono::milliseconds(kBlobMaxAgeMs) + 1min); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(dir.path() + QStringLiteral("/offline")).removeRecursively();
    auto probe = makeStore();  // what one entry takes on disk
    runTask(probe->put(QStringLiteral("k9"), entry(QByteArray(1000, 'a'))));
    const qint64 size = QFileInfo(fileOf(probe, QStringLiteral("k9"))).size();
    QDir(dir.path() + QStringLiteral("/offline")).removeRecursively();

    auto store = makeStore(static_cast<qint64>(c.maxEntries * static_cast<double>(size)));
    for (const char* key : {"k0", "k1", "k2"}) put(key)(*store);
    tarn::test::spin();  // the first write's listing
    ASSERT_EQ(QDir(*store->folder()).entryList({QStringLiteral("*.bin")}, QDir::Files).size(), 3);
    const QString marker = fileOf(store, QStringLiteral("k0"));
    setModified(marker, clock.now().addDays(-31));
    c.then(*store);
    store->trim();
    EXPECT_EQ(!QFileInfo::exists(marker), c.listed);
  }
}

// Entries left by an earlier run count from the first listing: the oldest go first.
TEST_F(StoreTest, AnEarlierRunsEntriesAreTrimmedFromTheFirstListing) {
  auto earlier = makeStore();
  for (int i = 0; i < 3; ++i) {
    runTask(earlier->put(QStringLiteral("old%1").arg(i), entry(QByteArray(1000, 'a'))));
    setModified(fileOf(earlier, QStringLiteral("old%1").arg(i)), clock.now().addSecs(-100 + i));
  }
  const qint64 size = QFileInfo(fileOf(earlier, QStringLiteral("old0"))).size();
  earlier.reset();
  tarn::test::spin();

  auto store = makeStore(3 * size);
  runTask(store->put(QStringLiteral("new"), entry(QByteArray(1000, 'a'))));
  tarn::test::spin();
  EXPECT_FALSE(QFileInfo::exists(fileOf(store, QStringLiteral("old0"))));
  for (const char* kept : {"old1", "old2", "new"})
    EXPECT_TRUE(QFileInfo::exists(fileOf(store, QString::fromLatin1(kept)))) << kept;
}

// In a folder of thousands the names are read after proportionally more writes (25 for each
// 1,000 entries), so a file another process added is noticed later, never missed.
TEST_F(StoreTest, ACrowdedFolderIsLookedAtAfterMoreWrites) {
  auto store = makeStore();
  const QString folder = *store->folder();
  for (int i = 0; i < 2000; ++i) {
    QFile f(folder + QStringLiteral("/earlier%1.bin").arg(i));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  runTask(store->put(QStringLiteral("k"), entry("v")));
  tarn::test::spin();  // the first listing
  const QString stale = folder + QStringLiteral("/stale.bin");
  {
    QFile f(stale);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  setModified(stale, clock.now().addDays(-31));
  std::optional<int> noticedAt;
  for (int write = 2; write <= 80 && !noticedAt; ++write) {
    runTask(store->put(QStringLiteral("k"), entry("v")));
    tarn::test::spin();
    if (!QFileInfo::exists(stale)) noticedAt = write;
  }
  EXPECT_EQ(noticedAt, 51);
}

TEST_F(StoreTest, WritesToOneKeyLandInCallOrder) {
  auto store = makeStore();
  // The large first write is sealed on a worker; the small second one must still win.
  auto slow = store->put(QStringLiteral("outbox:v1"), entry(QByteArray(2 * kSealInlineLimit, 'o')));
  auto fast = store->put(QStringLiteral("outbox:v1"), entry("newest"));
  runTask(std::move(slow));
  runTask(std::move(fast));
  const auto got = runTask(store->get(QStringLiteral("outbox:v1")));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, QByteArray("newest"));
}

TEST_F(StoreTest, AStoreMadeAgainReadsWhatTheOlderOneIsStillWriting) {
  auto older = makeStore();
  runTask(older->put(QStringLiteral("outbox:v1"), entry("first")));
  // Written on a worker: the older store's write is under way when the new one reads.
  auto writing = older->put(QStringLiteral("outbox:v1"), entry("second"));
  older.reset();
  auto again = makeStore();
  const auto got = runTask(again->get(QStringLiteral("outbox:v1")));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, QByteArray("second"));
  runTask(std::move(writing));
}

TEST_F(StoreTest, NoAccountStoresNothing) {
  NullBlobStore none;
  runTask(none.put(QStringLiteral("k"), entry("v")));
  EXPECT_FALSE(runTask(none.get(QStringLiteral("k"))));
}

TEST_F(StoreTest, EncryptionStateRecordsRoundTripSealed) {
  auto e2e = std::make_shared<EncryptionStateStore>(kAccount, dir.path() + QStringLiteral("/e2e"), secure);
  runTask(e2e->putTextMap(QStringLiteral("group:1"), {{QStringLiteral("a"), QStringLiteral("b")}}));
  runTask(e2e->putRecord(QStringLiteral("t-x"), QJsonObject{{"a", "1"}, {"n", 2}}));
  runTask(e2e->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 3}}));
  auto again = std::make_shared<EncryptionStateStore>(kAccount, dir.path() + QStringLiteral("/e2e"), secure);
  EXPECT_EQ(runTask(again->getTextMap(QStringLiteral("group:1"))), (QMap<QString, QString>{{"a", "b"}}));
  EXPECT_EQ(runTask(again->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 3}}));
  EXPECT_TRUE(runTask(again->getTextMap(QStringLiteral("missing"))).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(*again->folder() + u'/' + EncryptionStateStore::textMapRecordName("group:1") + ".bin"));
  EXPECT_EQ(QFileInfo(*again->folder()).fileName(), EncryptionStateStore::folderName(kAccount));
  EXPECT_TRUE(runTask(secure.read(QStringLiteral("velk.acct.a1.e2e_key"))));
}

TEST_F(StoreTest, WithoutAFolderTheEncryptionStateIsKeptInMemory) {
  auto e2e = std::make_shared<EncryptionStateStore>(kAccount, QString(), secure);
  EXPECT_TRUE(e2e->inMemory());
  QJsonObject state{{"epoch", 1}};
  runTask(e2e->putRecord(QStringLiteral("state"), state));
  state["epoch"] = 2;  // a copy was kept, not the caller's object
  EXPECT_EQ(runTask(e2e->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 1}}));
  runTask(e2e->putTextMap(QStringLiteral("g"), {{QStringLiteral("k"), QStringLiteral("v")}}));
  EXPECT_EQ(runTask(e2e->getTextMap(QStringLiteral("g"))), (QMap<QString, QString>{{"k", "v"}}));
  EXPECT_TRUE(runTask(e2e->getTextMap(QStringLiteral("other"))).isEmpty());
  EXPECT_EQ(e2e->writes(), 2);
  EXPECT_FALSE(runTask(secure.read(QStringLiteral("velk.acct.a1.e2e_key"))));  // no key needed
}
