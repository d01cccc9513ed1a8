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
#include <optional>
#include <stdexcept>

namespace tarn::test {

// Path of a file in tests/data (public test material kept in the project).
QString testDataPath(const QString& relative);

// This test's own folder under the build folder (screenshots, files worth a look after a run);
// test_main clears it when the test starts.
QString outputDir();
// Screenshots go to TARN_SCREENSHOT_DIR when it is set, else to outputDir().
QString screenshotDir();

// How much longer than usual a loaded or instrumented machine may take (TARN_TEST_TIME_FACTOR,
// at least 1); every wait limit below is stretched by it.
double timeFactor();
std::chrono::milliseconds scaled(std::chrono::milliseconds limit);

// Spins the event loop until pred() holds or the wall-clock limit (scaled) passes; true when it
// held.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10));

// The same wait as an assertion that names what it waited for and how long:
// ASSERT_TRUE(waitFor("the sign-in page", [&] { ... }));
::testing::AssertionResult waitFor(const QString& what, const std::function<bool()>& pred,
                                   std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs what is already due on the event loop until nothing is left: deferred steps, queued
// signals, and what they post in turn (for tests on a fake clock, where no real time needs to
// pass). Stops after `limit` (scaled) if something keeps posting.
void drainEvents(std::chrono::milliseconds limit = std::chrono::seconds(5));

// Processes pending events for a short while (deferred steps, queued signals). Waiting for
// something to happen is waitUntil's work, not this one's.
void spin(std::chrono::milliseconds duration = std::chrono::milliseconds(0));

struct TaskTimeout : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs the task on the event loop until it completes; rethrows its exception. Throws
// TaskTimeout when it has not completed within the limit (the task is then abandoned).
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  std::optional<T> result;
  std::exception_ptr error;
  bool done = false;
  auto runner = [&]() -> QCoro::Task<void> {
    try {
      result.emplace(co_await std::move(task));
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
  };
  auto started = runner();
  if (!waitUntil([&] { return done; }, limit)) throw TaskTimeout("task did not finish in time");
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void runTask(QCoro::Task<void> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  std::exception_ptr error;
  bool done = false;
  auto runner = [&]() -> QCoro::Task<void> {
    try {
      co_await std::move(task);
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
  };
  auto started = runner();
  if (!waitUntil([&] { return done; }, limit)) throw TaskTimeout("task did not finish in time");
  if (error) std::rethrow_exception(error);
}

}  // namespace tarn::test
