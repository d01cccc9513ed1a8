#include "mls/core/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace tarn::mls {
namespace {

std::atomic<TaskRunner*> gRunner{nullptr};

struct Batch {
  explicit Batch(size_t n, const std::function<void(size_t)>& f) : n(n), f(&f) {}

  // Takes items until none are left.
  void work() {
    for (;;) {
      size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= n) return;
      if (!failed.load(std::memory_order_relaxed)) {
        try {
          (*f)(i);
        } catch (...) {
          std::lock_guard lock(mutex);
          if (!error) error = std::current_exception();
          failed.store(true, std::memory_order_relaxed);
        }
      }
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == n) {
        std::lock_guard lock(mutex);
        finished.notify_all();
      }
    }
  }

  void wait() {
    std::unique_lock lock(mutex);
    finished.wait(lock, [this] { return done.load(std::memory_order_acquire) == n; });
  }

  const size_t n;
  // Only dereferenced for a claimed item, and the caller waits for every claimed item.
  const std::function<void(size_t)>* f;
  std::atomic<size_t> next{0}, done{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable finished;
  std::exception_ptr error;
};

}  // namespace

void setTaskRunner(TaskRunner* runner) { gRunner.store(runner, std::memory_order_release); }

size_t parallelWidth() {
  TaskRunner* runner = gRunner.load(std::memory_order_acquire);
  return runner ? std::max<size_t>(runner->concurrency(), 1) : 1;
}

void parallelFor(size_t n, const std::function<void(size_t)>& f, size_t itemsPerHelper) {
  if (n == 0) return;
  TaskRunner* runner = gRunner.load(std::memory_order_acquire);
  size_t helpers = runner ? std::min<size_t>(runner->concurrency(), n / std::max<size_t>(itemsPerHelper, 1)) : 0;
  if (helpers <= 1) {
    for (size_t i = 0; i < n; ++i) f(i);
    return;
  }
  // Helpers that start late find nothing left; the batch lives until the last of them is done.
  auto batch = std::make_shared<Batch>(n, f);
  for (size_t h = 0; h + 1 < helpers; ++h) runner->post([batch] { batch->work(); });
  batch->work();
  batch->wait();
  if (batch->error) std::rethrow_exception(batch->error);
}

}  // namespace tarn::mls
