#pragma once
// The bridge's worker pool: one thread per logical processor (at least one) and one first-in,
// first-out queue. Made on first use and never destroyed. A job that throws does not take its
// worker thread with it; a job still queued when the process ends is never run.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarn::mls::ffi {

class Job {
 public:
  virtual ~Job() = default;
  virtual void run() = 0;
};

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  static WorkerPool& global();

  void post(std::unique_ptr<Job> job);
  unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<Job>> queue_;
  std::vector<std::thread> threads_;
};

// Lets the core spread its per-member checks over the global pool (made on the first task).
// Idempotent; a device made by the bridge calls it.
void shareWorkersWithCore();

// How many threads one fan-out of the core may keep busy, its caller included: 1 runs it on the
// caller alone, 0 (the default) one per logical processor. Takes effect for later fan-outs.
void setCoreThreads(unsigned threads);
unsigned coreThreads();

}  // namespace tarn::mls::ffi
