// Sealed state files: the cipher against NIST's decryption answers, the blob's edges, where a
// blob is opened (in place or on the worker), and what the encryption-state store does with a
// file it cannot open, with a write cut short and with a key it cannot get.
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"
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

using namespace tarn::core;
using tarn::test::runTask;

namespace {

// The vector file gives keys, nonces and texts as hex digits.
QByteArray hex(const QByteArray& text) { return QByteArray::fromHex(text); }

struct RspRecord {
  QMap<QByteArray, QByteArray> fields;
  bool fail = false;
};

// Splits a response file into records, each opened by its Count line. A file that can't be opened
// gives no records, which the caller catches by checking how many it got.
std::vector<RspRecord> readRsp(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<RspRecord> out;
  for (QByteArray line : file.readAll().split('\n')) {
    // Trimming also strips the blank after the equals sign of an empty value: "AAD = " becomes
    // "AAD =", has no " = " left and isn't stored. Looking it up in the const record later yields
    // an empty byte array, which is the value meant.
    line = line.trimmed();
    if (line.startsWith("Count = ")) out.emplace_back();
    // Comes after the new record is opened, so the Count line itself is stored as a field and can
    // be named in failure messages. Comments, bracketed section lines and anything ahead of the
    // first record are passed over.
    if (out.empty() || line.startsWith('#') || line.startsWith('[')) continue;
    if (line == "FAIL") out.back().fail = true;
    const qsizetype eq = line.indexOf(" = ");
    if (eq > 0) out.back().fields.insert(line.left(eq), line.mid(eq + 3));
  }
  return out;
}

TEST(SealedCipher, AnswersNistDecryptionVectors) {
  const auto records = readRsp(QStringLiteral(TARN_TEST_DATA_DIR "/nist-gcm/gcmDecrypt256-subset.rsp"));
  // Without this check a missing or partly read file would let the loop run over nothing and the
  // test pass.
  ASSERT_EQ(records.size(), 7u);
  for (const RspRecord& r : records) {
    // The open function expects the tag directly behind the ciphertext, while the file lists them
    // separately, so the two are joined before decoding.
    const auto opened = tarn::platform::aes256GcmOpen(hex(r.fields["Key"]), hex(r.fields["IV"]),
                                                      hex(r.fields["CT"] + r.fields["Tag"]), hex(r.fields["AAD"]));
    if (r.fail)
      EXPECT_FALSE(opened) << "Count " << r.fields["Count"].constData();
    else
      EXPECT_EQ(opened, hex(r.fields["PT"])) << "Count " << r.fields["Count"].constData();
  }
}

TEST(SealedBlob, EdgesOfTheFormat) {
  const QByteArray key = tarn::platform::randomBytes(32);
  const QByteArray empty = sealBytes(key, {});
  ASSERT_EQ(empty.size(), 32);
  // Opening gives an optional: an empty plaintext is a value, and a refusal is no value. Callers
  // must not treat the two alike.
  EXPECT_EQ(openSealed(key, empty), QByteArray());  // the smallest blob: empty plaintext

  const QByteArray sealed = sealBytes(key, "{\"a\":1}");
  QByteArray otherMagic = sealed;
  otherMagic[0] = 'W';
  struct Case {
    const char* what;
    QByteArray blob;
  };
  // The plaintext is 7 bytes, so the sealed blob has 39; cutting 17 leaves 22, below the 32 of the
  // smallest blob. The 31-byte case sits exactly one under that limit.
  const Case cases[] = {
      {"31 bytes", empty.left(31)},
      {"nothing", {}},
      {"another first byte", otherMagic},
      {"cut inside the ciphertext", sealed.left(sealed.size() - 17)},
  };
  for (const Case& c : cases) EXPECT_FALSE(openSealed(key, c.blob)) << c.what;
  // Any byte from the nonce on is covered by the tag.
  for (qsizetype i = 4; i < sealed.size(); ++i) {
    QByteArray flipped = sealed;
    // Flipping the lowest bit always changes the byte, whatever random value it holds.
    flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
    EXPECT_FALSE(openSealed(key, flipped)) << "byte " << i;
  }
}

TEST(SealedBlob, LongBlobsOpenOnTheWorkerShortOnesInPlace) {
  const QByteArray key = tarn::platform::randomBytes(32);
  // The limit applies to the whole blob and includes its own value: a blob of exactly the limit is
  // opened in place, one byte more goes to the worker. The plaintext is made shorter by the
  // overhead to hit these sizes.
  for (const qsizetype size : {kSealInlineLimit, kSealInlineLimit + 1}) {
    const QByteArray plain(size - kSealedOverhead, 'p');
    const QByteArray blob = sealBytes(key, plain);
    ASSERT_EQ(blob.size(), size);
    auto task = openSealedAsync(key, blob);
    // In place, the task is done before the event loop runs again; on the worker it is not.
    EXPECT_EQ(task.isReady(), size <= kSealInlineLimit) << size;
    EXPECT_EQ(runTask(std::move(task)), plain) << size;
  }
}

// Collects what is logged while it lives.
class LogCapture {
 public:
  LogCapture() {
    // The lines are shared by all captures, so what an earlier test logged has to be cleared, or
    // has() could find it.
    lines().clear();
    // Qt takes a plain function pointer here, so the lambda can't capture the object and must
    // write to the static list. While it is installed, messages go into the list alone and not to
    // the handler before it.
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines() << m; });
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList all;
    return all;
  }
  bool has(const QString& part) const {
    return std::any_of(lines().begin(), lines().end(), [&](const QString& l) { return l.contains(part); });
  }

 private:
  QtMessageHandler previous_;
};

const QString kAccount = QStringLiteral("a1");
// The name under which the store looks up this account's key; the "a1" in it must agree with the
// account above, or the store wouldn't find the key that SetUp puts there.
const QString kKeyName = QStringLiteral("velk.acct.a1.e2e_key");

class StateFiles : public ::testing::Test {
 protected:
  // The key is planted before a store is opened, so a test can seal a blob with the same key and
  // expect the store to open it. It is kept as base64 because the secure store holds text.
  void SetUp() override { runTask(secure.write(kKeyName, QString::fromLatin1(tarn::platform::base64Encode(key)))); }
  // Makes a new store each time, so what it returns was read from disk. The tests use it as a
  // restart of the app after each save or damage.
  std::shared_ptr<EncryptionStateStore> open(SecureStore& from) {
    return std::make_shared<EncryptionStateStore>(kAccount, root(), from);
  }
  QString root() const { return dir.path() + QStringLiteral("/e2e"); }
  QString stateFile() const {
    return root() + u'/' + EncryptionStateStore::folderName(kAccount) + QStringLiteral("/state.bin");
  }
  // Puts raw bytes in the main state file behind the store's back. The folder is created first, as
  // no store may have been opened yet.
  void writeState(const QByteArray& blob) {
    QDir().mkpath(QFileInfo(stateFile()).path());
    QFile f(stateFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(blob);
  }
  // A missing file reads as empty, so a comparison with non-empty bytes also proves that the file
  // exists.
  static QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  tarn::platform::FakeClock clock{QDateTime::currentDateTime()};
  QByteArray key = tarn::platform::randomBytes(32);
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore secure{keys, clock};
};

TEST_F(StateFiles, ReadsOnlyWhatOpensAndDecodesStrictly) {
  struct Case {
    const char* what;
    QByteArray blob;
    std::optional<QJsonValue> want;
  };
  // The plaintext is JSON, optionally after a first line with a generation: from "g4", a line end
  // and an object, the object alone is returned. A malformed or zero generation refuses the file
  // instead of being read as JSON. There is no second file to fall back on here, so each refusal
  // reads as no record.
  const Case cases[] = {
      {"an object", sealBytes(key, "{\"epoch\":3}"), QJsonObject{{"epoch", 3}}},
      {"an array", sealBytes(key, "[1,2]"), QJsonArray{1, 2}},
      {"empty plaintext", sealBytes(key, {}), std::nullopt},
      {"invalid UTF-8", sealBytes(key, "[\"\xc3\x28\"]"), std::nullopt},
      {"another key", sealBytes(tarn::platform::randomBytes(32), "{}"), std::nullopt},
      {"an object after its generation", sealBytes(key, "g4\n{\"epoch\":3}"), QJsonObject{{"epoch", 3}}},
      {"a generation that is no number", sealBytes(key, "gx\n{}"), std::nullopt},
      {"a generation of 0", sealBytes(key, "g0\n{}"), std::nullopt},
      {"a generation without its line end", sealBytes(key, "g4{}"), std::nullopt},
      {"31 bytes", sealBytes(key, {}).left(31), std::nullopt},
  };
  for (const Case& c : cases) {
    writeState(c.blob);
    EXPECT_EQ(runTask(open(secure)->getRecord(QStringLiteral("state"))), c.want) << c.what;
  }
}

TEST_F(StateFiles, AWriteCutShortLeavesTheWriteBeforeIt) {
  struct Damage {
    const char* what;
    std::function<void(QByteArray&)> apply;
  };
  const Damage damages[] = {
      {"cut in half", [](QByteArray& b) { b.truncate(b.size() / 2); }},
      {"emptied", [](QByteArray& b) { b.clear(); }},
      {"a byte changed", [](QByteArray& b) { b[b.size() - 1] = char(b.back() ^ 0x01); }},
      // A write goes over the file in place: cut short, the older write's bytes follow it.
      {"its second half another write's",
       [](QByteArray& b) {
         // The length stays the same and just the content of the second half changes, so a check
         // of the size alone wouldn't notice it.
         b.replace(b.size() / 2, b.size() - b.size() / 2, QByteArray(b.size() - b.size() / 2, 'x'));
       }},
  };
  const QString alt = stateFile() + QStringLiteral(".alt");
  for (const Damage& d : damages) {
    // Each damage starts from an empty folder; files left by the round before would carry their
    // own generations and change which file is written first.
    ASSERT_TRUE(QDir(root()).removeRecursively());
    auto store = open(secure);
    // The writes alternate between the two files: epoch 1 goes to state.bin, 2 to state.bin.alt
    // and 3 over the first. The newest record is therefore in state.bin, with the one before it
    // whole in the other file.
    for (int epoch = 1; epoch <= 3; ++epoch)
      runTask(store->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", epoch}}));
    EXPECT_EQ(store->writes(), 3) << d.what;
    EXPECT_EQ(runTask(open(secure)->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 3}}))
        << d.what;
    // Writes go in turn over the older file: the third is where the first was.
    QByteArray newest = readFile(stateFile());
    d.apply(newest);
    writeState(newest);
    auto restarted = open(secure);
    // With the newest file unreadable, the store falls back to the other and returns epoch 2, so a
    // write cut short costs at most that one write.
    EXPECT_EQ(runTask(restarted->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 2}})) << d.what;
    // The next write goes over the damaged file, never over the one that holds the record.
    const QByteArray kept = readFile(alt);
    runTask(restarted->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 4}}));
    EXPECT_EQ(readFile(alt), kept) << d.what;
    EXPECT_EQ(runTask(open(secure)->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 4}}))
        << d.what;
    // Nothing is moved aside, since the other file opened and the damaged one was simply written
    // over.
    EXPECT_FALSE(QFileInfo::exists(stateFile() + QStringLiteral(".unopened-1"))) << d.what;
  }
}

TEST_F(StateFiles, RecordsOfAnySizeReadBackOverLongerOrShorterOnesInWholeBlocks) {
  const QString alt = stateFile() + QStringLiteral(".alt");
  // Each size goes over the file two writes back: longer and shorter in turn.
  const int sizes[] = {9000, 10, 10, 20000, 5000, 0, 4096 - 60, 4096};
  auto store = open(secure);
  for (const int size : sizes) {
    const QJsonObject record{{"text", QString(size, u'a')}};
    runTask(store->putRecord(QStringLiteral("state"), record));
    EXPECT_EQ(runTask(open(secure)->getRecord(QStringLiteral("state"))), QJsonValue(record)) << size;
    for (const QString& file : {stateFile(), alt})
      if (QFileInfo::exists(file)) {
        // File sizes are whole multiples of 4096, so the size on disk gives away only roughly how
        // long the record is. The other file doesn't exist until the second write, hence the check
        // above.
        EXPECT_EQ(QFileInfo(file).size() % 4096, 0) << size << file.toStdString();
      }
  }
  EXPECT_EQ(QFileInfo(alt).size(), 4096 * 2);  // the last: 4096 of text and the JSON around it
}

TEST_F(StateFiles, AStateFromTheSingleFileLayoutStaysUntilTheSecondWrite) {
  writeState(sealBytes(key, "{\"epoch\":5}"));
  const QByteArray single = readFile(stateFile());
  auto store = open(secure);
  // The old file has no generation line, and the first save goes to the other file. Until that
  // save is complete the old state remains as the one good copy, and a fresh store then prefers
  // the newer record.
  runTask(store->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 6}}));
  EXPECT_EQ(readFile(stateFile()), single);
  EXPECT_EQ(runTask(open(secure)->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 6}}));
  runTask(store->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 7}}));
  // The second save takes its turn over the old file, which is safe to lose by now because epoch 6
  // is whole in the other one.
  EXPECT_NE(readFile(stateFile()), single);
  EXPECT_EQ(runTask(open(secure)->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 7}}));
}

TEST_F(StateFiles, AMissingFileReadsAsNoneAndTheFolderIsMade) {
  auto store = open(secure);
  EXPECT_EQ(runTask(store->getRecord(QStringLiteral("state"))), std::nullopt);
  EXPECT_TRUE(QFileInfo(root() + u'/' + EncryptionStateStore::folderName(kAccount)).isDir());
}

TEST_F(StateFiles, AFileThatDoesNotOpenIsMovedAsideBeforeTheNextSave) {
  // Sealed correctly but with a key this account doesn't have, so it is refused for its key and
  // not for its form.
  const QByteArray foreign = sealBytes(tarn::platform::randomBytes(32), "{\"epoch\":9}");
  writeState(foreign);
  auto store = open(secure);
  LogCapture log;
  EXPECT_EQ(runTask(store->getRecord(QStringLiteral("state"))), std::nullopt);
  EXPECT_TRUE(log.has(QStringLiteral("[e2e]")));
  EXPECT_EQ(readFile(stateFile()), foreign);  // a read leaves it alone

  runTask(store->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 1}}));
  // The bytes are kept exactly as they were, so the state could still be opened should its key
  // turn up; only then does the save use the name again.
  EXPECT_EQ(readFile(stateFile() + QStringLiteral(".unopened-1")), foreign);
  EXPECT_EQ(runTask(open(secure)->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 1}}));
  // An older one moved aside is never replaced by the next.
  writeState(foreign);
  // The same store goes back to the disk and sees the foreign file that was just put over its last
  // record.
  EXPECT_EQ(runTask(store->getRecord(QStringLiteral("state"))), std::nullopt);
  runTask(store->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 2}}));
  EXPECT_TRUE(QFileInfo::exists(stateFile() + QStringLiteral(".unopened-2")));
  EXPECT_EQ(readFile(stateFile() + QStringLiteral(".unopened-1")), foreign);
}

TEST_F(StateFiles, AFailingKeyStoreIsNotAnAbsentKey) {
  writeState(sealBytes(key, "{\"epoch\":5}"));
  const QByteArray before = readFile(stateFile());
  // A copy of the vault goes into the failing store, so the key is really there and only reading
  // it fails. Comparing it at the end shows that no new key was written over it, which would have
  // made the state unreadable for good.
  const QString vault = *keys->item(VaultAttributes::primary(), QStringLiteral("velk.vault.v1"));

  // Another run whose key store fails every read: nothing is read, nothing written, no new key.
  auto failing = std::make_shared<MemoryKeyStore>();
  failing->put(VaultAttributes::primary(), QStringLiteral("velk.vault.v1"), vault);
  failing->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  failing->setReadFault(VaultAttributes::fallback(), MemoryKeyStore::Fault::fail);
  SecureStore down{failing, clock};
  auto blind = open(down);
  LogCapture log;
  EXPECT_EQ(runTask(blind->getRecord(QStringLiteral("state"))), std::nullopt);
  runTask(blind->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 0}}));
  EXPECT_EQ(blind->writes(), 0);  // the save did not happen, and says so to its caller
  EXPECT_TRUE(log.has(QStringLiteral("[e2e]")));
  // The file is neither changed nor moved aside: not getting the key says nothing about whether
  // the file is good.
  EXPECT_EQ(readFile(stateFile()), before);
  EXPECT_FALSE(QFileInfo::exists(stateFile() + QStringLiteral(".unopened-1")));
  EXPECT_EQ(failing->item(VaultAttributes::primary(), QStringLiteral("velk.vault.v1")), vault);

  // Once the key store answers again, the state is there under its old key.
  EXPECT_EQ(runTask(open(secure)->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 5}}));
}

}  // namespace

TEST_F(StateFiles, AWipeDeletesTheAccountsFolderOnlyAndNothingIsWrittenAfter) {
  const QString other = QStringLiteral("a2");
  // The second account needs a key under its own name. It has the same bytes, so the accounts are
  // kept apart here by their folders and not by their keys.
  runTask(secure.write(QStringLiteral("velk.acct.a2.e2e_key"), QString::fromLatin1(tarn::platform::base64Encode(key))));
  auto mine = open(secure);
  auto theirs = std::make_shared<EncryptionStateStore>(other, root(), secure);
  runTask(mine->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 1}}));
  runTask(mine->putTextMap(QStringLiteral("room-1"), {{QStringLiteral("m1"), QStringLiteral("hello")}}));
  runTask(theirs->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 7}}));
  ASSERT_TRUE(QFileInfo::exists(stateFile()));

  // The wipe takes the whole folder, so the text map saved for the room goes along with the state
  // files.
  EXPECT_TRUE(mine->wipe());
  EXPECT_FALSE(QFileInfo::exists(root() + u'/' + EncryptionStateStore::folderName(kAccount)));
  // A save of the session that still holds the store does not bring the folder back.
  runTask(mine->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 2}}));
  // After a wipe the store stays closed to writes; otherwise a late save from a running session
  // would put the deleted account's data back on disk.
  EXPECT_FALSE(QFileInfo::exists(root() + u'/' + EncryptionStateStore::folderName(kAccount)));
  EXPECT_EQ(runTask(mine->getRecord(QStringLiteral("state"))), std::nullopt);
  // The other account's state is untouched; a second wipe finds nothing and says so.
  EXPECT_EQ(runTask(theirs->getRecord(QStringLiteral("state"))), QJsonValue(QJsonObject{{"epoch", 7}}));
  // The result is true with the folder already gone, so a wipe can be repeated without being taken
  // for a failure.
  EXPECT_TRUE(mine->wipe());
}
