// The secure store over an in-process key store: one vault item written whole, operations in
// call order, old values back after a failed write, the fallback chain, no overwrite of a
// stored item that could not be read, and the values of a memory-only run saved once the key
// store answers.
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/account_storage.h"
#include "app/core/accounts/platform_vault.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/timeout_error.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::platform::TimeoutError;
using tarn::test::runTask;

namespace {

const QString kVault = QStringLiteral("velk.vault.v1");

// A key store whose writes wait until the test lets them finish, to watch the queue.
struct GatedKeyStore : KeyStoreBackend {
  QStringList log;  // "read", "write:<keys>", "done"
  QList<tarn::platform::Promise<void>> gates;
  std::optional<QString> item;
  QCoro::Task<std::optional<QString>> readItem(VaultAttributes, QString) override {
    log.append(QStringLiteral("read"));
    co_return item;
  }
  QCoro::Task<void> writeItem(VaultAttributes, QString, QString value) override {
    log.append(QStringLiteral("write:") + QJsonDocument::fromJson(value.toUtf8()).object().keys().join(u','));
    tarn::platform::Promise<void> gate;
    gates.append(gate);
    co_await gate;
    item = value;
    log.append(QStringLiteral("done"));
  }
  QCoro::Task<void> removeItem(VaultAttributes, QString) override {
    item.reset();
    co_return;
  }
};

class SecureStoreTest : public ::testing::Test {
 protected:
  QJsonObject vault(const VaultAttributes& a = VaultAttributes::primary()) {
    const auto text = keys->item(a, kVault);
    return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
  }
  tarn::platform::FakeClock clock;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys, clock};
};

}  // namespace

TEST_F(SecureStoreTest, BackToBackWritesBothReachTheVaultInOrder) {
  auto gated = std::make_shared<GatedKeyStore>();
  SecureStore s(gated, clock);
  auto w1 = s.write(QStringLiteral("velk.a"), QStringLiteral("1"));
  auto w2 = s.write(QStringLiteral("velk.b"), QStringLiteral("2"));
  auto r = s.read(QStringLiteral("velk.b"));
  tarn::test::spin();
  // The second write waits for the first to be persisted.
  EXPECT_EQ(gated->log, (QStringList{"read", "write:velk.a"}));
  gated->gates[0].resolve();
  EXPECT_EQ(gated->log, (QStringList{"read", "write:velk.a", "done", "write:velk.a,velk.b"}));
  gated->gates[1].resolve();
  runTask(std::move(w1));
  runTask(std::move(w2));
  EXPECT_EQ(runTask(std::move(r)), QStringLiteral("2"));
  EXPECT_EQ(QJsonDocument::fromJson(gated->item->toUtf8()).object(), (QJsonObject{{"velk.a", "1"}, {"velk.b", "2"}}));
}

TEST_F(SecureStoreTest, UnchangedAndAbsentWritesDoNotTouchTheKeyStore) {
  runTask(store.write(QStringLiteral("velk.x"), QStringLiteral("v")));
  EXPECT_EQ(keys->writes(), 1);
  runTask(store.write(QStringLiteral("velk.x"), QStringLiteral("v")));
  runTask(store.write(QStringLiteral("velk.missing"), std::nullopt));
  runTask(store.remove(QStringLiteral("velk.missing")));
  EXPECT_EQ(keys->writes(), 1);
  runTask(store.remove(QStringLiteral("velk.x")));
  EXPECT_EQ(keys->writes(), 2);
  EXPECT_FALSE(runTask(store.containsKey(QStringLiteral("velk.x"))));
  EXPECT_EQ(keys->reads(), 1);  // read once per run
}

// A key store whose read waits until the test answers it.
struct SlowReadKeyStore : MemoryKeyStore {
  tarn::platform::Promise<void> answer;
  int started = 0;
  QCoro::Task<std::optional<QString>> readItem(VaultAttributes a, QString key) override {
    ++started;
    co_await answer;
    co_return co_await MemoryKeyStore::readItem(a, key);
  }
};

TEST_F(SecureStoreTest, CallersAfterTheLoadShareOneReadAndSeeTheLoadedEntries) {
  auto slow = std::make_shared<SlowReadKeyStore>();
  slow->put(VaultAttributes::primary(), kVault, R"({"velk.a":"1","velk.b":"2"})");
  SecureStore s(slow, clock);
  auto keysOf = s.afterLoad([](const SecureStore::Entries& e) { return e.keys(); });
  auto valueOfB = s.afterLoad([](const SecureStore::Entries& e) { return e.value(QStringLiteral("velk.b")); });
  int plainCalls = 0;
  auto plain = s.afterLoad([&plainCalls](const SecureStore::Entries&) { ++plainCalls; });
  tarn::test::spin();
  EXPECT_EQ(slow->started, 1);
  EXPECT_EQ(plainCalls, 0);  // nothing runs before the load
  slow->answer.resolve();
  EXPECT_EQ(runTask(std::move(keysOf)), (QStringList{"velk.a", "velk.b"}));
  EXPECT_EQ(runTask(std::move(valueOfB)), QStringLiteral("2"));
  runTask(std::move(plain));
  EXPECT_EQ(plainCalls, 1);
  // Later callers reuse the loaded map.
  EXPECT_EQ(runTask(s.afterLoad([](const SecureStore::Entries& e) { return e.size(); })), 2);
  EXPECT_EQ(slow->started, 1);
}

TEST_F(SecureStoreTest, NonTextMembersOfTheVaultItemAreDropped) {
  keys->put(VaultAttributes::primary(), kVault, R"({"velk.a":"1","velk.n":5,"velk.o":{}})");
  EXPECT_EQ(runTask(store.readAll()).keys(), QStringList{"velk.a"});
  EXPECT_EQ(store.loadState(), SecureStore::LoadState::primary);
}

TEST_F(SecureStoreTest, AVaultItemThatIsNoJsonObjectIsKeptAndTheRunIsMemoryOnly) {
  for (const char* damaged : {"not json", "[1,2]", "\"text\"", "{\"velk.a\":\"1\""}) {
    for (const auto& slot : {VaultAttributes::primary(), VaultAttributes::fallback()}) {
      auto k = std::make_shared<MemoryKeyStore>();
      if (slot == VaultAttributes::fallback()) k->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
      k->put(slot, kVault, QString::fromUtf8(damaged));
      SecureStore s(k, clock);
      std::vector<SecureStore::MemoryOnlyCause> told;
      s.setOnMemoryOnly([&told](SecureStore::MemoryOnlyCause c) { told.push_back(c); });
      EXPECT_TRUE(runTask(s.readAll()).isEmpty()) << damaged;
      EXPECT_EQ(s.loadState(), SecureStore::LoadState::memoryOnly) << damaged;
      EXPECT_EQ(told, std::vector{SecureStore::MemoryOnlyCause::damaged}) << damaged;
      runTask(s.write(QStringLiteral("velk.session"), QStringLiteral("new")));
      EXPECT_EQ(runTask(s.read(QStringLiteral("velk.session"))), QStringLiteral("new"));
      EXPECT_EQ(k->writes(), 0) << damaged;
      EXPECT_EQ(k->item(slot, kVault), QString::fromUtf8(damaged));
    }
  }
}

TEST_F(SecureStoreTest, KeptForTheRunAWriteTheKeyStoreFailsLivesInMemory) {
  for (auto fault : {MemoryKeyStore::Fault::fail, MemoryKeyStore::Fault::hang}) {
    auto k = std::make_shared<MemoryKeyStore>();
    k->put(VaultAttributes::primary(), kVault, R"({"velk.k":"stored"})");
    SecureStore s(k, clock);
    s.setKeepForRunOnWriteFailure(true);
    std::vector<SecureStore::MemoryOnlyCause> told;
    s.setOnMemoryOnly([&told](SecureStore::MemoryOnlyCause c) { told.push_back(c); });
    EXPECT_EQ(runTask(s.read(QStringLiteral("velk.k"))), QStringLiteral("stored"));
    k->setWriteFault(VaultAttributes::primary(), fault);
    auto w = s.write(QStringLiteral("velk.session"), QStringLiteral("fresh"));
    clock.advance(std::chrono::seconds(5));
    runTask(std::move(w));  // no throw: the value serves this run
    EXPECT_EQ(s.loadState(), SecureStore::LoadState::memoryOnly);
    EXPECT_EQ(s.memoryOnlyCause(), SecureStore::MemoryOnlyCause::writeFailed);
    EXPECT_EQ(told, std::vector{SecureStore::MemoryOnlyCause::writeFailed});
    EXPECT_EQ(runTask(s.read(QStringLiteral("velk.session"))), QStringLiteral("fresh"));
    // Later writes wait in memory too; once the key store answers again, the store asks it in
    // the background and writes the whole, once.
    k->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::none);
    k->endHungCalls();
    runTask(s.write(QStringLiteral("velk.other"), QStringLiteral("1")));
    EXPECT_EQ(k->writes(), 0);
    EXPECT_EQ(k->item(VaultAttributes::primary(), kVault), QStringLiteral(R"({"velk.k":"stored"})"));
    int stored = 0;
    s.setOnStored([&stored] { ++stored; });
    ASSERT_TRUE(tarn::test::waitUntil([&] {
      clock.advance(std::chrono::seconds(2));
      return stored > 0;
    }));
    EXPECT_EQ(s.loadState(), SecureStore::LoadState::primary);
    EXPECT_EQ(k->writes(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(k->item(VaultAttributes::primary(), kVault)->toUtf8()).object(),
              (QJsonObject{{"velk.k", "stored"}, {"velk.session", "fresh"}, {"velk.other", "1"}}));
    EXPECT_EQ(told.size(), 1u);
  }
}

TEST_F(SecureStoreTest, AFailedWriteReportsAndKeepsThePreviousValue) {
  runTask(store.write(QStringLiteral("velk.k"), QStringLiteral("old")));
  keys->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  EXPECT_THROW(runTask(store.write(QStringLiteral("velk.k"), QStringLiteral("new"))), KeyStoreError);
  EXPECT_THROW(runTask(store.write(QStringLiteral("velk.fresh"), QStringLiteral("x"))), KeyStoreError);
  EXPECT_EQ(runTask(store.read(QStringLiteral("velk.k"))), QStringLiteral("old"));
  EXPECT_EQ(runTask(store.read(QStringLiteral("velk.fresh"))), std::nullopt);
  EXPECT_EQ(vault(), (QJsonObject{{"velk.k", "old"}}));
  // A failed operation does not block the next one.
  keys->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::none);
  runTask(store.write(QStringLiteral("velk.k"), QStringLiteral("new")));
  EXPECT_EQ(vault(), (QJsonObject{{"velk.k", "new"}}));
}

TEST_F(SecureStoreTest, AWriteThatTimesOutKeepsThePreviousValue) {
  runTask(store.write(QStringLiteral("velk.k"), QStringLiteral("old")));
  keys->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::hang);
  auto w = store.write(QStringLiteral("velk.k"), QStringLiteral("new"));
  clock.advance(std::chrono::milliseconds(4999));
  auto r = store.read(QStringLiteral("velk.k"));
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_THROW(runTask(std::move(w)), TimeoutError);
  EXPECT_EQ(runTask(std::move(r)), QStringLiteral("old"));
}

TEST_F(SecureStoreTest, AnUnusablePrimaryKeychainFallsBack) {
  keys->put(VaultAttributes::primary(), kVault, R"({"velk.p":"primary"})");
  keys->put(VaultAttributes::fallback(), kVault, R"({"velk.f":"fallback"})");
  keys->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::hang);
  auto r = store.read(QStringLiteral("velk.f"));
  clock.advance(std::chrono::seconds(5));
  EXPECT_EQ(runTask(std::move(r)), QStringLiteral("fallback"));
  EXPECT_EQ(store.loadState(), SecureStore::LoadState::fallback);
  runTask(store.write(QStringLiteral("velk.n"), QStringLiteral("1")));
  EXPECT_EQ(vault(VaultAttributes::fallback()), (QJsonObject{{"velk.f", "fallback"}, {"velk.n", "1"}}));
  EXPECT_EQ(vault(), (QJsonObject{{"velk.p", "primary"}}));  // not merged, not touched
}

TEST_F(SecureStoreTest, WhenNoKeychainCanBeReadStoredItemsAreNeverReplaced) {
  for (auto fault : {MemoryKeyStore::Fault::fail, MemoryKeyStore::Fault::hang}) {
    auto k = std::make_shared<MemoryKeyStore>();
    k->put(VaultAttributes::primary(), kVault, R"({"velk.session":"kept"})");
    k->put(VaultAttributes::fallback(), kVault, R"({"velk.other":"kept too"})");
    k->setReadFault(VaultAttributes::primary(), fault);
    k->setReadFault(VaultAttributes::fallback(), fault);
    SecureStore s(k, clock);
    auto r = s.read(QStringLiteral("velk.session"));
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(runTask(std::move(r)), std::nullopt);
    EXPECT_EQ(s.loadState(), SecureStore::LoadState::memoryOnly);
    EXPECT_EQ(s.memoryOnlyCause(), SecureStore::MemoryOnlyCause::unreadable);
    // Writes and deletes live in memory for this run; the stored items stay as they were.
    runTask(s.write(QStringLiteral("velk.session"), QStringLiteral("new")));
    runTask(s.remove(QStringLiteral("velk.session")));
    runTask(s.write(QStringLiteral("velk.accounts"), QStringLiteral("{}")));
    EXPECT_EQ(runTask(s.read(QStringLiteral("velk.accounts"))), QStringLiteral("{}"));
    EXPECT_EQ(k->writes(), 0);
    EXPECT_EQ(k->item(VaultAttributes::primary(), kVault), QStringLiteral(R"({"velk.session":"kept"})"));
    EXPECT_EQ(k->item(VaultAttributes::fallback(), kVault), QStringLiteral(R"({"velk.other":"kept too"})"));

    // The key store answers at last (its prompt was answered): what it held, with this run's
    // changes over it, is written where a first load looks first; the rest stays as it was.
    k->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::none);
    k->setReadFault(VaultAttributes::fallback(), MemoryKeyStore::Fault::none);
    k->endHungCalls();
    ASSERT_TRUE(tarn::test::waitUntil([&] {
      clock.advance(std::chrono::seconds(2));
      return s.loadState() != SecureStore::LoadState::memoryOnly;
    }));
    EXPECT_EQ(s.loadState(), SecureStore::LoadState::primary);
    EXPECT_EQ(k->item(VaultAttributes::primary(), kVault), QStringLiteral(R"({"velk.accounts":"{}"})"));
    EXPECT_EQ(k->item(VaultAttributes::fallback(), kVault), QStringLiteral(R"({"velk.other":"kept too"})"));
    EXPECT_EQ(runTask(s.read(QStringLiteral("velk.session"))), std::nullopt);
    EXPECT_EQ(k->writes(), 1);
  }
}

// A damaged item is never asked for again, nor written over.
TEST_F(SecureStoreTest, ADamagedItemIsNotAskedForAgain) {
  keys->put(VaultAttributes::primary(), kVault, QStringLiteral("{not json"));
  runTask(store.write(QStringLiteral("velk.k"), QStringLiteral("v")));
  EXPECT_EQ(store.memoryOnlyCause(), SecureStore::MemoryOnlyCause::damaged);
  const int reads = keys->reads();
  for (int i = 0; i < 10; ++i) clock.advance(std::chrono::seconds(60));
  tarn::test::spin();
  EXPECT_EQ(keys->reads(), reads);
  EXPECT_EQ(keys->writes(), 0);
}

TEST_F(SecureStoreTest, AccountStoreKeys) {
  EXPECT_EQ(AccountStore::forAccount(&store, std::nullopt).key(QStringLiteral("session")), "velk.session");
  EXPECT_EQ(AccountStore::forAccount(&store, QStringLiteral("a2")).key(QStringLiteral("session")),
            "velk.acct.a2.session");
}

TEST_F(SecureStoreTest, LegacyLayoutBecomesAccountA1) {
  const AccountStore device(&store, std::nullopt);
  runTask(store.write(QStringLiteral("velk.session"), QStringLiteral("S")));
  runTask(store.write(QStringLiteral("velk.sip_instance"), QStringLiteral("I")));
  runTask(store.write(QStringLiteral("velk.server_url"), QStringLiteral("https://pbx.example")));
  const AccountList list = runTask(migrateLegacy(device));
  ASSERT_EQ(list.accounts.size(), 1);
  EXPECT_EQ(list.accounts[0], (SavedAccount{"a1", "https://pbx.example", {}, {}}));
  EXPECT_EQ(list.active, QStringLiteral("a1"));
  const auto all = runTask(store.readAll());
  EXPECT_EQ(all.value(QStringLiteral("velk.acct.a1.session")), "S");
  EXPECT_EQ(all.value(QStringLiteral("velk.acct.a1.sip_instance")), "I");
  EXPECT_FALSE(all.contains(QStringLiteral("velk.session")));
  EXPECT_FALSE(all.contains(QStringLiteral("velk.sip_instance")));
  EXPECT_EQ(runTask(loadAccountList(device)), list);
  // A second start leaves it alone.
  EXPECT_EQ(runTask(migrateLegacy(device)), list);
}

TEST_F(SecureStoreTest, LegacySipDeviceRecordGivesServerAndExtension) {
  const AccountStore device(&store, std::nullopt);
  runTask(store.write(QStringLiteral("velk.sip_device"),
                      QStringLiteral(R"({"s":"https://sip.example","e":"204","o":true})")));
  const AccountList list = runTask(migrateLegacy(device));
  ASSERT_EQ(list.accounts.size(), 1);
  EXPECT_EQ(list.accounts[0], (SavedAccount{"a1", "https://sip.example", {}, "204"}));
  EXPECT_EQ(runTask(migrateLegacy(AccountStore(&store, std::nullopt))).accounts.size(), 1);
}

TEST_F(SecureStoreTest, NoLegacyKeysGiveTheEmptyList) {
  EXPECT_TRUE(runTask(migrateLegacy(AccountStore(&store, std::nullopt))).accounts.isEmpty());
}

TEST_F(SecureStoreTest, UserKeysMoveUnderTheAccountPrefixWithoutOverwriting) {
  runTask(store.write(QStringLiteral("velk.favorites"), QStringLiteral("old")));
  runTask(store.write(QStringLiteral("velk.acct.a1.favorites"), QStringLiteral("new")));
  runTask(store.write(QStringLiteral("velk.cli_prefs"), QStringLiteral("c")));
  runTask(store.write(QStringLiteral("velk.blf.favourites.team"), QStringLiteral("b")));
  runTask(store.write(QStringLiteral("velk.theme"), QStringLiteral("dark")));
  runTask(migrateUserKeys(store, QStringLiteral("a1")));
  const auto all = runTask(store.readAll());
  EXPECT_EQ(all, (SecureStore::Entries{{"velk.acct.a1.favorites", "new"},
                                       {"velk.acct.a1.cli_prefs", "c"},
                                       {"velk.acct.a1.blf.favourites.team", "b"},
                                       {"velk.theme", "dark"}}));
}

TEST(PlatformVault, AnUnreadableOsKeyStoreIsNeverWrittenAndMemoryServesTheRun) {
  tarn::platform::FakeClock clock;
  auto os = std::make_shared<MemoryKeyStore>();
  auto memory = std::make_shared<MemoryKeyStore>();
  runTask(os->writeItem(VaultAttributes::primary(), kVault, QStringLiteral(R"({"velk.session":"kept"})")));
  const int osWrites = os->writes();
  os->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::hang);
  auto s = std::make_unique<SecureStore>(std::make_shared<PlatformVaultBackend>(os, memory), clock);
  auto r = s->read(QStringLiteral("velk.session"));
  clock.advance(std::chrono::seconds(5));
  EXPECT_EQ(runTask(std::move(r)), std::nullopt);
  EXPECT_EQ(s->loadState(), SecureStore::LoadState::fallback);
  runTask(s->write(QStringLiteral("velk.session"), QStringLiteral("new")));
  EXPECT_EQ(os->writes(), osWrites);
  EXPECT_EQ(os->item(VaultAttributes::primary(), kVault), QStringLiteral(R"({"velk.session":"kept"})"));
  EXPECT_EQ(memory->item(VaultAttributes::fallback(), kVault), QStringLiteral(R"({"velk.session":"new"})"));
  // The abandoned read still holds the OS store; ending it lets the store go with its owners.
  const std::weak_ptr<MemoryKeyStore> osGone = os;
  os->endHungCalls();
  tarn::test::spin();
  s.reset();
  os.reset();
  EXPECT_TRUE(osGone.expired());
}

TEST(PlatformVault, AReadableOsKeyStoreIsThePrimary) {
  tarn::platform::FakeClock clock;
  auto os = std::make_shared<MemoryKeyStore>();
  auto memory = std::make_shared<MemoryKeyStore>();
  SecureStore s(std::make_shared<PlatformVaultBackend>(os, memory), clock);
  runTask(s.write(QStringLiteral("velk.a"), QStringLiteral("1")));
  EXPECT_EQ(s.loadState(), SecureStore::LoadState::primary);
  EXPECT_EQ(os->item(VaultAttributes::primary(), kVault), QStringLiteral(R"({"velk.a":"1"})"));
  EXPECT_EQ(memory->writes(), 0);
  os->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  EXPECT_THROW(runTask(s.write(QStringLiteral("velk.a"), QStringLiteral("2"))), KeyStoreError);
  EXPECT_EQ(runTask(s.read(QStringLiteral("velk.a"))), QStringLiteral("1"));
}
