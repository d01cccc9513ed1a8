// The thread setting of the core's fan-outs over the bridge's pool: one thread keeps every item
// on the caller, and a fan-out never spreads over more threads than the setting allows.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "mls/core/parallel.h"
#include "mls/ffi/worker_pool.h"

namespace tarn::mls::ffi {
namespace {

struct CoreThreads {
  explicit CoreThreads(unsigned n) {
    shareWorkersWithCore();
    setCoreThreads(n);
  }
  ~CoreThreads() { setCoreThreads(0); }
};

// The threads that ran a fan-out of `items` items. With `overlap`, the first item waits until an
// item has started on another thread, so a fan-out that may use helpers is seen to use one.
std::set<std::thread::id> threadsOfFanOut(size_t items, bool overlap) {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::thread::id> seen;
  parallelFor(
      items,
      [&](size_t i) {
        std::unique_lock lock(mutex);
        seen.insert(std::this_thread::get_id());
        changed.notify_all();
        if (overlap && i == 0) changed.wait(lock, [&] { return seen.size() > 1; });
      },
      1);
  return seen;
}

TEST(WorkerPool, OneCoreThreadKeepsEveryItemOnTheCaller) {
  CoreThreads one(1);
  EXPECT_EQ(coreThreads(), 1u);
  EXPECT_EQ(threadsOfFanOut(500, false), std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(WorkerPool, AFanOutUsesNoMoreThreadsThanTheSetting) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned setting : {2u, 3u, 4u}) {
    SCOPED_TRACE(setting);
    CoreThreads threads(setting);
    // The pool has one thread per processor; the caller takes items too.
    const unsigned allowed = std::min(setting, processors + 1);
    EXPECT_EQ(coreThreads(), allowed);
    std::set<std::thread::id> seen = threadsOfFanOut(2000, true);
    EXPECT_GE(seen.size(), 2u);
    EXPECT_LE(seen.size(), allowed);
  }
}

TEST(WorkerPool, TheDefaultIsOneThreadPerProcessor) {
  CoreThreads all(0);
  EXPECT_EQ(coreThreads(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace tarn::mls::ffi
