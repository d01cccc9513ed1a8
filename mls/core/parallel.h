#pragma once
// Fan-out of independent per-item work (leaf signatures, parent hashes, key packages, Welcome
// secrets) over the threads of a task runner that the embedding installs once. Without a runner,
// or for few items, the caller runs every item itself. The caller always takes items too and
// only waits for items already started, so a runner whose threads are all busy (or one that
// runs the caller itself) can slow a fan-out down but never block it.

#include <cstddef>
#include <functional>

namespace tarn::mls {

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Runs the task soon on another thread; it may run after parallelFor has returned.
  virtual void post(std::function<void()> task) = 0;
  // How many tasks can run at once.
  virtual unsigned concurrency() const = 0;
};

// The runner must outlive every later fan-out; nullptr goes back to running on the caller.
void setTaskRunner(TaskRunner* runner);

// How many threads a fan-out runs on (the caller's own included).
size_t parallelWidth();

// Calls f(i) once for each i in [0, n). The first exception thrown by f is rethrown here once
// every started item has finished; items not yet started are then skipped. A helper thread is
// only worth it for `itemsPerHelper` items or more (small items: a few signatures each).
void parallelFor(size_t n, const std::function<void(size_t)>& f, size_t itemsPerHelper = 8);

}  // namespace tarn::mls
