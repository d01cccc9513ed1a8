/*
 * Exercises the coroutine helpers with hand-driven time: detached errors, deferred callbacks, a
 * mutex and a queue, shared flights, timeouts and liveness guards. A Promise serves as a gate on
 * which a coroutine waits, and resolving it runs the waiter before the call returns. Work put off
 * to a later turn runs when a test calls spin(), and FakeClock moves only when told to. The error
 * hook and the frame scheduler are global state, so the tests that set them put them back.
 */
#include "app/platform/async/alive.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/serial_queue.h"
#include "app/platform/async/single_flight.h"
#include "app/platform/async/timeout.h"
#include "tests/platform/async/launch.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

using namespace tarn::platform;
using namespace std::chrono_literals;
using tarn::test::runTask;
using tarn::test::spin;

TEST(Detach, EscapedErrorGoesToTheHookWithItsContext) {
  QStringList seen;
  // The new hook captures a local list by reference, so it must not stay installed after the test;
  // the previous one is kept for that.
  auto previous =
      setUnhandledErrorHook([&](std::exception_ptr e, const QString& ctx) { seen << ctx + ": " + describeError(e); });
  Promise<void> gate;
  // The gate goes in as a parameter because a coroutine copies its parameters into its own frame.
  // A capture would live in the lambda object, a temporary that is gone once this statement ends,
  // while the coroutine still waits.
  detach(
      [](Promise<void> g) -> QCoro::Task<void> {
        co_await g;
        throw std::runtime_error("refresh failed");
      }(gate),
      "token refresh");
  detach([]() -> QCoro::Task<int> { co_return 1; }(), "fine");
  EXPECT_TRUE(seen.isEmpty());
  // Resolving resumes the task, which throws inside this call. The hook must therefore still be
  // installed here and may be put back only afterwards.
  gate.resolve();
  setUnhandledErrorHook(previous);
  EXPECT_EQ(seen, QStringList{"token refresh: refresh failed"});
}

TEST(Deferred, RunsAfterTheCurrentHandlerInOrder) {
  QStringList log;
  deferred([&] { log << "first"; });
  deferred([&] { log << "second"; });
  log << "handler";
  EXPECT_EQ(log, QStringList{"handler"});
  spin();
  EXPECT_EQ(log, (QStringList{"handler", "first", "second"}));
}

TEST(Deferred, DroppedWhenTheContextOrGuardIsGone) {
  int ran = 0;
  auto ctx = std::make_unique<QObject>();
  deferred(ctx.get(), [&] { ++ran; });
  ctx.reset();
  Lifetime life;
  deferred(life.guard(), [&] { ++ran; });
  life.end();
  Lifetime kept;
  // The weight of 10 tells the callbacks apart: had either dropped one run as well, the sum would
  // be 11 or 12.
  deferred(kept.guard(), [&] { ran += 10; });
  spin();
  EXPECT_EQ(ran, 10);
}

TEST(Deferred, NextTurnResumesLater) {
  QStringList log;
  // The task runs up to its first wait before launch returns, which is why "before" comes ahead of
  // "caller".
  auto t = tarn::test::launch([&]() -> QCoro::Task<void> {
    log << "before";
    co_await nextTurn();
    log << "after";
  });
  log << "caller";
  spin();
  EXPECT_EQ(log, (QStringList{"before", "caller", "after"}));
}

// A turn that a teardown may never give: cancelling ends the wait at once, and the turn that
// comes later finds nothing to resume.
TEST(NextTurn, ACancelledWaitEndsAtOnceWithoutATurnOfTheLoop) {
  // Both orders are tried because the loser must find the wait already over. With cancel first,
  // the count is 1 without any spin, and the turn that follows must not resume the coroutine
  // again.
  for (const bool cancelFirst : {true, false}) {
    SCOPED_TRACE(cancelFirst ? "cancelled before the turn" : "the turn first");
    CancelSource source;
    int resumed = 0;
    auto t = tarn::test::launch([&]() -> QCoro::Task<void> {
      co_await nextTurn(source.token());
      ++resumed;
    });
    EXPECT_EQ(resumed, 0);
    if (cancelFirst) {
      source.cancel();
      EXPECT_EQ(resumed, 1);
    }
    spin();
    EXPECT_EQ(resumed, 1);
    source.cancel();
    EXPECT_EQ(resumed, 1);
  }
}

TEST(AfterNextFrame, UsesTheSchedulerAndFallsBackHeadless) {
  int ran = 0;
  afterNextFrame([&] { ++ran; });  // no scheduler: deferred
  EXPECT_EQ(ran, 0);
  spin();
  EXPECT_EQ(ran, 1);

  std::vector<std::function<void()>> frame;
  // Returning true means the scheduler has taken the callback, so spin() alone runs nothing until
  // the test plays the frame itself.
  setFrameScheduler([&](std::function<void()> fn) {
    frame.push_back(std::move(fn));
    return true;
  });
  afterNextFrame([&] { ++ran; });
  spin();
  EXPECT_EQ(ran, 1);  // waits for the frame
  for (auto& f : frame) f();
  EXPECT_EQ(ran, 2);

  // A scheduler that returns false has refused the callback, which then falls back to a plain
  // deferral and is not lost.
  setFrameScheduler([](std::function<void()>) { return false; });  // window hidden
  afterNextFrame([&] { ++ran; });
  spin();
  EXPECT_EQ(ran, 3);
  setFrameScheduler({});
}

TEST(AsyncMutex, HandsTheLockOnInArrivalOrder) {
  AsyncMutex m;
  QStringList log;
  std::vector<Promise<void>> gates(3);
  // The coroutine reads its captures through this lambda object, so the named local must outlive
  // all three workers.
  auto worker = [&](int i) -> QCoro::Task<void> {
    auto lock = co_await m.lock();
    log << QString("start %1").arg(i);
    co_await gates[i];
    log << QString("end %1").arg(i);
  };
  // Tasks start at once: the first takes the lock and stops at its gate, and the other two queue
  // up behind it, hence two waiting.
  auto a = worker(0);
  auto b = worker(1);
  auto c = worker(2);
  EXPECT_EQ(m.waiting(), 2);
  gates[1].resolve();  // finishing out of turn changes nothing
  EXPECT_EQ(log, QStringList{"start 0"});
  // One resolve runs a whole chain. Worker 0 ends and frees the lock as its frame goes, worker 1
  // passes its gate, already open, without a pause, and worker 2 starts and stops at its own.
  gates[0].resolve();
  EXPECT_EQ(log, (QStringList{"start 0", "end 0", "start 1", "end 1", "start 2"}));
  gates[2].resolve();
  EXPECT_FALSE(m.isLocked());
}

TEST(SerialQueue, RunsOneAfterAnotherAndAFailureDoesNotBlockTheRest) {
  SerialQueue q;
  QStringList log;
  Promise<void> first;
  auto op = [&](QString name, bool fail, Promise<void> gate) {
    // The queue may start this operation after op() has returned, so name, fail and gate are
    // captured by value; only the log, which outlives the queue's work, is a reference.
    return q.run([&log, name, fail, gate]() -> QCoro::Task<QString> {
      log << "run " + name;
      // Captures are const in a lambda that is not mutable, so a copy is awaited. Copies share one
      // state: resolving the outer promise wakes this one.
      Promise<void> g = gate;
      co_await g;
      if (fail) throw std::runtime_error("write failed");
      co_return name;
    });
  };
  Promise<void> open;
  open.resolve();
  std::optional<QString> r2;
  bool failed = false;
  auto t1 = tarn::test::launch([&]() -> QCoro::Task<void> {
    try {
      co_await op("a", true, first);
    } catch (const std::runtime_error&) {
      failed = true;
    }
  });
  auto t2 = tarn::test::launch([&]() -> QCoro::Task<void> { r2 = co_await op("b", false, open); });
  // The second operation has an open gate and still has not run, so it is the queue that holds it
  // back.
  EXPECT_EQ(log, QStringList{"run a"});
  EXPECT_TRUE(q.isBusy());
  first.resolve();
  EXPECT_TRUE(failed);
  EXPECT_EQ(r2, "b");
  EXPECT_EQ(log, (QStringList{"run a", "run b"}));
}

TEST(SingleFlight, ConcurrentCallersShareOneRunPerKey) {
  SingleFlight<QString, int> flights;
  int starts = 0;
  Promise<int> gate;
  auto refresh = [&]() -> QCoro::Task<int> {
    ++starts;
    // The running flight waits on its own copy, so the test can later put a new promise into gate.
    Promise<int> g = gate;
    co_return co_await g;
  };
  std::vector<int> results;
  auto caller = [&](QString key) -> QCoro::Task<void> { results.push_back(co_await flights.run(key, refresh)); };
  auto a = caller("token");
  auto b = caller("token");
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(flights.isRunning("token"));
  gate.resolve(7);
  EXPECT_EQ(results, (std::vector<int>{7, 7}));
  EXPECT_FALSE(flights.isRunning("token"));
  // The new promise is resolved before the call, so the third flight finishes inside caller() and
  // its result can be read at once.
  gate = Promise<int>();
  gate.resolve(8);
  auto c = caller("token");  // a new flight after the first ended
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(results.back(), 8);
}

TEST(SingleFlight, SharedFailureReachesEveryCaller) {
  SingleFlight<int, int> flights;
  Promise<int> gate;
  int failures = 0;
  auto caller = [&]() -> QCoro::Task<void> {
    try {
      co_await flights.run(1, [&]() -> QCoro::Task<int> {
        Promise<int> g = gate;
        co_return co_await g;
      });
    } catch (const std::runtime_error&) {
      ++failures;
    }
  };
  auto a = caller();
  auto b = caller();
  // A single rejection ends the shared run, and the error is thrown in both waiting callers.
  gate.reject(std::make_exception_ptr(std::runtime_error("refused")));
  EXPECT_EQ(failures, 2);
}

TEST(WithTimeout, ResultBeforeTheLimitAndTimeoutAfter) {
  FakeClock clock;
  Promise<int> fast;
  std::optional<int> got;
  auto a = tarn::test::launch([&]() -> QCoro::Task<void> {
    got = co_await withTimeout([](Promise<int> p) -> QCoro::Task<int> { co_return co_await p; }(fast), 5s, clock);
  });
  clock.advance(4s);
  fast.resolve(1);
  EXPECT_EQ(got, 1);
  // A result in time also removes the timer, so nothing is left to fire at 5 s.
  EXPECT_EQ(clock.pendingTimers(), 0);

  Promise<int> slow;
  bool timedOut = false;
  auto b = tarn::test::launch([&]() -> QCoro::Task<void> {
    try {
      co_await withTimeout([](Promise<int> p) -> QCoro::Task<int> { co_return co_await p; }(slow), 5s, clock);
    } catch (const TimeoutError&) {
      timedOut = true;
    }
  });
  // 4999 ms and then 1 ms pin the edge: the wait expires at exactly 5 s, not a step before.
  clock.advance(4999ms);
  EXPECT_FALSE(timedOut);
  clock.advance(1ms);
  EXPECT_TRUE(timedOut);
  slow.resolve(2);  // late result is dropped
}

TEST(Guards, LifetimeAndGeneration) {
  AliveGuard none;
  EXPECT_FALSE(none);
  Lifetime life;
  auto g1 = life.guard();
  EXPECT_TRUE(g1);
  // Renewing ends the guards handed out so far, while the same Lifetime goes on to issue valid
  // ones.
  life.renew();
  EXPECT_FALSE(g1);
  EXPECT_TRUE(life.guard());
  AliveGuard g2;
  {
    Lifetime scoped;
    // The guard outlives its Lifetime here and must then read as false.
    g2 = scoped.guard();
  }
  EXPECT_FALSE(g2);

  // Only the newest number is current, so a result that carries an older one can be recognised as
  // stale.
  Generation gen;
  auto first = gen.next();
  auto second = gen.next();
  EXPECT_FALSE(gen.isCurrent(first));
  EXPECT_TRUE(gen.isCurrent(second));
}
