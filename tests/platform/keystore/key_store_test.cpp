// The key store contract on the in-memory store: results by status, faults reported as
// failures, and the bound on every call (FakeClock).
#include "app/platform/keystore/key_store.h"

#include "app/platform/async/fake_clock.h"

#include <gtest/gtest.h>

#include "tests/support/qt_test_support.h"

using namespace std::chrono_literals;
using tarn::test::runTask;

namespace tarn::platform {
namespace {

TEST(InMemoryKeyStore, ReadsWritesAndRemovesByServiceAndKey) {
  InMemoryKeyStore store;
  EXPECT_EQ(runTask(store.read("velk_settings", "velk.vault.v1")).status, KeyStoreStatus::absent);
  EXPECT_TRUE(runTask(store.write("velk_settings", "velk.vault.v1", R"({"a":"1"})")).isOk());
  const KeyStoreResult r = runTask(store.read("velk_settings", "velk.vault.v1"));
  EXPECT_TRUE(r.isOk());
  EXPECT_EQ(r.value, R"({"a":"1"})");
  EXPECT_TRUE(runTask(store.read("other_service", "velk.vault.v1")).isAbsent());
  EXPECT_TRUE(runTask(store.write("velk_settings", "velk.vault.v1", "")).isOk());
  EXPECT_EQ(runTask(store.read("velk_settings", "velk.vault.v1")).value, "");
  EXPECT_TRUE(runTask(store.read("velk_settings", "velk.vault.v1")).isOk());  // empty text is not absent
  EXPECT_EQ(runTask(store.remove("velk_settings", "velk.vault.v1")).status, KeyStoreStatus::ok);
  EXPECT_EQ(runTask(store.remove("velk_settings", "velk.vault.v1")).status, KeyStoreStatus::absent);
  EXPECT_TRUE(runTask(store.read("velk_settings", "velk.vault.v1")).isAbsent());
}

TEST(InMemoryKeyStore, FailuresAreReportedAndChangeNothing) {
  InMemoryKeyStore store;
  runTask(store.write("s", "k", "kept"));
  store.setReadFault(InMemoryKeyStore::Fault::fail);
  store.setWriteFault(InMemoryKeyStore::Fault::fail);
  store.setRemoveFault(InMemoryKeyStore::Fault::fail);
  for (const KeyStoreResult& r : {runTask(store.read("s", "k")), runTask(store.write("s", "k", "new")),
                                  runTask(store.remove("s", "k"))}) {
    EXPECT_EQ(r.status, KeyStoreStatus::failed);
    EXPECT_TRUE(r.isFailure());
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(r.error.contains("kept"));
  }
  EXPECT_EQ(store.item("s", "k"), "kept");
}

TEST(InMemoryKeyStore, EveryCallIsBoundedByTheLimit) {
  FakeClock clock;
  InMemoryKeyStore store(&clock);
  store.setReadFault(InMemoryKeyStore::Fault::hang);
  std::optional<KeyStoreResult> result;
  auto call = [&]() -> QCoro::Task<void> { result = co_await store.read("s", "k"); }();
  clock.advance(4999ms);
  EXPECT_FALSE(result.has_value());
  clock.advance(1ms);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->status, KeyStoreStatus::timedOut);
  EXPECT_TRUE(result->isFailure());

  // A shorter limit, on writes too; the value stays as it was.
  store.setLimit(200ms);
  store.setWriteFault(InMemoryKeyStore::Fault::hang);
  result.reset();
  auto write = [&]() -> QCoro::Task<void> { result = co_await store.write("s", "k", "v"); }();
  clock.advance(200ms);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->status, KeyStoreStatus::timedOut);
  EXPECT_FALSE(store.item("s", "k").has_value());
}

TEST(InMemoryKeyStore, StatusNames) {
  EXPECT_EQ(toString(KeyStoreStatus::absent), "KeyStoreStatus.absent");
  EXPECT_EQ(toString(KeyStoreStatus::timedOut), "KeyStoreStatus.timedOut");
}

}  // namespace
}  // namespace tarn::platform
