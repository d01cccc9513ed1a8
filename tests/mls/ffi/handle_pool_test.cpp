// Handle numbering, reference counts and the lease a call carries, on a pool of the test's own.
#include <gtest/gtest.h>

#include "mls/ffi/handle_pool.h"

namespace tarn::mls::ffi {
namespace {

std::unique_ptr<MlsDevice> device() {
  auto r = MlsDevice::create({'d'});
  EXPECT_TRUE(r.ok());
  return std::move(r.value());
}

TEST(HandlePool, NumbersStartAtOneAndWrapAfterTheLast) {
  HandlePool pool;
  EXPECT_EQ(pool.registerDevice(device()), 1u);
  EXPECT_EQ(pool.registerDevice(device()), 2u);
  pool.setNextNumberForTesting(HandlePool::kLastNumber);
  EXPECT_EQ(pool.registerDevice(device()), HandlePool::kLastNumber);
  // 1 and 2 are still live: the wrapped numbering skips them and leaves them alone.
  EXPECT_EQ(pool.registerDevice(device()), 3u);
  EXPECT_EQ(pool.count(1), 1);
  EXPECT_EQ(pool.size(), 4u);
  ASSERT_TRUE(pool.release(1));
  pool.setNextNumberForTesting(HandlePool::kLastNumber);
  ASSERT_TRUE(pool.release(HandlePool::kLastNumber));
  EXPECT_EQ(pool.registerDevice(device()), HandlePool::kLastNumber);
  EXPECT_EQ(pool.registerDevice(device()), 1u);
}

TEST(HandlePool, CountsReferencesAndRemovesTheLast) {
  HandlePool pool;
  const uint64_t n = pool.registerDevice(device());
  EXPECT_EQ(pool.count(n), 1);
  EXPECT_TRUE(pool.retain(n));
  EXPECT_EQ(pool.count(n), 2);
  EXPECT_TRUE(pool.release(n));
  EXPECT_EQ(pool.count(n), 1);
  std::weak_ptr<DeviceHandle> weak = pool.resolve(n);
  EXPECT_TRUE(pool.release(n));
  EXPECT_EQ(pool.count(n), std::nullopt);
  EXPECT_TRUE(weak.expired());
  EXPECT_THROW(pool.resolve(n), HandleFault);
}

TEST(HandlePool, UnknownNumbersChangeNothing) {
  HandlePool pool;
  const uint64_t n = pool.registerDevice(device());
  for (uint64_t bad : {uint64_t{0}, n + 1, ~uint64_t{0}}) {
    EXPECT_FALSE(pool.retain(bad));
    EXPECT_FALSE(pool.release(bad));
    EXPECT_THROW(pool.resolve(bad), HandleFault);
  }
  EXPECT_EQ(pool.count(n), 1);
  EXPECT_EQ(pool.size(), 1u);
}

TEST(HandlePool, LeaseReleasesOnEveryPath) {
  HandlePool pool;
  const uint64_t n = pool.registerDevice(device());
  pool.retain(n);
  {
    HandleLease lease(pool, n);
    EXPECT_EQ(pool.count(n), 2);  // resolving does not count
  }
  EXPECT_EQ(pool.count(n), 1);

  pool.retain(n);
  HandleLease lease(pool, n);
  EXPECT_THROW(lease.run([](MlsDevice&) -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_EQ(pool.count(n), 1);
  lease.end();  // a second end does nothing
  EXPECT_EQ(pool.count(n), 1);

  // The device outlives its entry while a lease shares it.
  pool.retain(n);
  HandleLease late(pool, n);
  std::weak_ptr<DeviceHandle> weak = pool.resolve(n);
  pool.release(n);
  EXPECT_EQ(pool.count(n), 1);
  late.run([](MlsDevice& d) { EXPECT_FALSE(d.publicKey().empty()); });
  EXPECT_EQ(pool.count(n), std::nullopt);
  EXPECT_TRUE(weak.expired());
}

TEST(HandlePool, HandlesGetDistinctLockOrders) {
  HandlePool pool;
  auto a = pool.resolve(pool.registerDevice(device()));
  auto c = pool.resolve(pool.registerDevice(device()));
  EXPECT_LT(a->lockOrder, c->lockOrder);
}

}  // namespace
}  // namespace tarn::mls::ffi
