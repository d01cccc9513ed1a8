// Values the key store refused: kept for readers, written again with back-off, and never written
// over a later write or removal of the same key.
#include "app/core/accounts/unsaved_values.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/qt_test_support.h"

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tarn::auth::hasUnsavedValue;
using tarn::auth::readKeepingUnsaved;
using tarn::auth::writeOrKeep;
using tarn::auth::writeReplacingUnsaved;
using tarn::core::AccountStore;
using tarn::core::MemoryKeyStore;
using tarn::core::SecureStore;
using tarn::core::VaultAttributes;
using tarn::test::runTask;

namespace {

class UnsavedValues : public ::testing::Test {
 protected:
  UnsavedValues() { tarn::auth::setUnsavedRetryTimers(&clock); }
  ~UnsavedValues() override { tarn::auth::setUnsavedRetryTimers(nullptr); }

  void writes(MemoryKeyStore::Fault f) { keys->setWriteFault(VaultAttributes::primary(), f); }
  std::optional<QString> read() { return runTask(readKeepingUnsaved(account, key)); }
  // What a later run would read: the key store's own item.
  std::optional<QString> persisted() {
    SecureStore later{keys, clock};
    return runTask(later.read(key));
  }

  tarn::platform::FakeClock clock;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys, clock};
  AccountStore account{&store, QStringLiteral("velk.acct.a1.")};
  QString key = account.key(QStringLiteral("session"));
};

}  // namespace

TEST_F(UnsavedValues, ARefusedValueIsKeptAndWrittenOnceTheStoreTakesIt) {
  struct Row {
    int refusedAttempts;  // of the five attempts after the first write
    bool saved;
  } rows[] = {{0, true}, {2, true}, {4, true}, {5, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.refusedAttempts);
    runTask(writeReplacingUnsaved(account, key, QStringLiteral("old")));
    writes(MemoryKeyStore::Fault::fail);
    runTask(writeOrKeep(account, key, QStringLiteral("new"), QStringLiteral("test")));
    EXPECT_TRUE(hasUnsavedValue(account, key));
    EXPECT_EQ(read(), QStringLiteral("new"));
    EXPECT_EQ(persisted(), QStringLiteral("old"));
    // The waits double from 2 s: 2, 4, 8, 16, 32.
    tarn::platform::Millis wait = 2s;
    for (int attempt = 1; attempt <= 5 && hasUnsavedValue(account, key); ++attempt, wait *= 2) {
      if (attempt > row.refusedAttempts) writes(MemoryKeyStore::Fault::none);
      EXPECT_EQ(clock.nextDue(), wait);
      clock.advance(wait);  // the attempt runs inline
    }
    EXPECT_EQ(hasUnsavedValue(account, key), !row.saved);
    EXPECT_EQ(clock.pendingTimers(), 0);  // no attempt after the fifth
    EXPECT_EQ(read(), QStringLiteral("new"));
    EXPECT_EQ(persisted(), row.saved ? QStringLiteral("new") : QStringLiteral("old"));
    writes(MemoryKeyStore::Fault::none);
  }
}

TEST_F(UnsavedValues, ALaterWriteOrRemovalDecidesOverAKeptValue) {
  struct Row {
    const char* name;
    std::optional<QString> later;
  } rows[] = {{"a write", QStringLiteral("newer")}, {"a removal", std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writes(MemoryKeyStore::Fault::fail);
    runTask(writeOrKeep(account, key, QStringLiteral("kept"), QStringLiteral("test")));
    ASSERT_TRUE(hasUnsavedValue(account, key));
    writes(MemoryKeyStore::Fault::none);
    runTask(writeReplacingUnsaved(account, key, row.later));
    EXPECT_FALSE(hasUnsavedValue(account, key));
    clock.advance(120s);
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_EQ(read(), row.later);
    EXPECT_EQ(persisted(), row.later);
  }
}

TEST_F(UnsavedValues, AWriteIssuedWhileARefusedOneIsInFlightDecides) {
  runTask(writeReplacingUnsaved(account, key, QStringLiteral("old")));
  writes(MemoryKeyStore::Fault::hang);
  auto first = writeOrKeep(account, key, QStringLiteral("first"), QStringLiteral("test"));
  writes(MemoryKeyStore::Fault::none);
  auto second = writeReplacingUnsaved(account, key, QStringLiteral("second"));
  clock.advance(5s);  // the store gives up on the hung write
  runTask(std::move(first));
  runTask(std::move(second));
  EXPECT_FALSE(hasUnsavedValue(account, key));
  clock.advance(120s);
  EXPECT_EQ(read(), QStringLiteral("second"));
  EXPECT_EQ(persisted(), QStringLiteral("second"));
}
