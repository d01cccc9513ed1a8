#include "mls/ffi/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "mls/core/parallel.h"
#include "mls/ffi/warning.h"

namespace tarn::mls::ffi {

WorkerPool::WorkerPool(unsigned threads) {
  threads = std::max(1u, threads);
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
}

namespace {

std::atomic<unsigned> gCoreThreads{0};

unsigned processors() { return std::max(1u, std::thread::hardware_concurrency()); }

class FunctionJob : public Job {
 public:
  explicit FunctionJob(std::function<void()> f) : f_(std::move(f)) {}
  void run() override { f_(); }

 private:
  std::function<void()> f_;
};

class CoreRunner : public TaskRunner {
 public:
  void post(std::function<void()> task) override {
    WorkerPool::global().post(std::make_unique<FunctionJob>(std::move(task)));
  }
  unsigned concurrency() const override { return coreThreads(); }
};

}  // namespace

void shareWorkersWithCore() {
  // Never destroyed, like the pool it posts to.
  static CoreRunner* runner = [] {
    auto* r = new CoreRunner;
    setTaskRunner(r);
    return r;
  }();
  (void)runner;
}

void setCoreThreads(unsigned threads) { gCoreThreads.store(threads, std::memory_order_relaxed); }

unsigned coreThreads() {
  // The pool has one thread per processor; more helpers than that would only queue.
  unsigned set = gCoreThreads.load(std::memory_order_relaxed);
  return set == 0 ? processors() : std::min(set, processors() + 1);
}

WorkerPool& WorkerPool::global() {
  // Never destroyed: its threads run until the process ends.
  static WorkerPool* pool = new WorkerPool(std::thread::hardware_concurrency());
  return *pool;
}

void WorkerPool::post(std::unique_ptr<Job> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkerPool::loop() {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !queue_.empty(); });
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      job->run();
      job.reset();
    } catch (...) {
      warn("a bridge job failed outside its fault guard");
    }
  }
}

}  // namespace tarn::mls::ffi
