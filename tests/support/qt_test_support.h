#pragma once
// Helpers for tests on the one event loop: run a task to its end, spin the loop until a
// condition holds, and find the shared test material and this test's own folders.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarn::test {

// Path of a file in tests/data (public test material kept in the project).
QString testDataPath(const QString& relative);

// Sanitizer builds run the same code several times slower, so every wait bound of the tests
// (waitUntil, runTask) stretches by this factor there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kWaitScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kWaitScale = 4;
#else
inline constexpr int kWaitScale = 1;
#endif
#else
inline constexpr int kWaitScale = 1;
#endif

// This test's own folder under the build folder (screenshots, files worth a look after a run);
// test_main clears it when the test starts.
QString outputDir();
// Screenshots go to TARN_SCREENSHOT_DIR when it is set, else to outputDir().
QString screenshotDir();

// How much longer than usual a loaded or instrumented machine may take (TARN_TEST_TIME_FACTOR,
// at least 1) times kWaitScale; every wait limit below is stretched by it.
double timeFactor();
std::chrono::milliseconds scaled(std::chrono::milliseconds limit);

// Spins the event loop until pred() holds or the wall-clock limit (scaled) passes; true when it
// held.
// A wait that ran out is the caller's to act on (fail, or return what it found).
[[nodiscard]] bool waitUntil(const std::function<bool()>& pred,
                             std::chrono::milliseconds limit = std::chrono::seconds(10));

// The same wait as an assertion that names what it waited for and how long:
// ASSERT_TRUE(waitFor("the sign-in page", [&] { ... }));
::testing::AssertionResult waitFor(const QString& what, const std::function<bool()>& pred,
                                   std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs what is already due on the event loop until nothing is left: deferred steps, queued
// signals, and what they post in turn (for tests on a fake clock, where no real time needs to
// pass). Stops after `limit` (scaled) if something keeps posting.
void drainEvents(std::chrono::milliseconds limit = std::chrono::seconds(5));

// Waits for the work on the global thread pool and runs what it hands back to the event loop,
// until neither has anything left: before a test reads back what background work wrote, and in a
// fixture's TearDown, so that it ends while the members it uses are there (and leaves no
// suspended coroutine behind).
void settleWorkers(std::chrono::milliseconds limit = std::chrono::seconds(10));

// Processes pending events for a short while (deferred steps, queued signals). Waiting for
// something to happen is waitUntil's work, not this one's.
void spin(std::chrono::milliseconds duration = std::chrono::milliseconds(0));

struct TaskTimeout : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// "task did not finish within N s …", the limit as stretched.
std::string unfinishedTask(std::chrono::milliseconds limit);

// Runs the task on the event loop until it completes; rethrows its exception. Throws
// TaskTimeout when it has not completed within the limit (the task is then abandoned).
// The runner keeps the task and its outcome in its own frame (parameters, no captures): an
// abandoned task that finishes later writes there, not into a stack that is gone.
template <typename T>
struct TaskOutcome {
  std::optional<T> result;
  std::exception_ptr error;
  bool done = false;
};

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  auto outcome = std::make_shared<TaskOutcome<T>>();
  auto runner = [](QCoro::Task<T> t, std::shared_ptr<TaskOutcome<T>> out) -> QCoro::Task<void> {
    try {
      out->result.emplace(co_await std::move(t));
    } catch (...) {
      out->error = std::current_exception();
    }
    out->done = true;
  };
  auto started = runner(std::move(task), outcome);
  if (!waitUntil([&] { return outcome->done; }, limit)) throw TaskTimeout(unfinishedTask(limit));
  if (outcome->error) std::rethrow_exception(outcome->error);
  return std::move(*outcome->result);
}

inline void runTask(QCoro::Task<void> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  auto outcome = std::make_shared<TaskOutcome<bool>>();
  auto runner = [](QCoro::Task<void> t, std::shared_ptr<TaskOutcome<bool>> out) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      out->error = std::current_exception();
    }
    out->done = true;
  };
  auto started = runner(std::move(task), outcome);
  if (!waitUntil([&] { return outcome->done; }, limit)) throw TaskTimeout(unfinishedTask(limit));
  if (outcome->error) std::rethrow_exception(outcome->error);
}

}  // namespace tarn::test
