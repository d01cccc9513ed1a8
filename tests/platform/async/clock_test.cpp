#include "app/platform/async/backoff.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "tests/platform/async/launch.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarn::platform;
using namespace std::chrono_literals;

TEST(FakeClock, OneShotFiresAtItsDueTimeAndNotBefore) {
  FakeClock clock;
  int fired = 0;
  Millis seenAt{-1};
  Timer t = clock.singleShot(500ms, [&] {
    ++fired;
    seenAt = clock.monotonic();
  });
  clock.advance(499ms);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(t.isActive());
  clock.advance(10ms);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(seenAt, 500ms);  // callback sees its own due time
  EXPECT_EQ(clock.monotonic(), 509ms);
  EXPECT_FALSE(t.isActive());
  clock.advance(10s);
  EXPECT_EQ(fired, 1);
}

TEST(FakeClock, PeriodicFiresEveryIntervalUntilCancelled) {
  FakeClock clock;
  std::vector<Millis> at;
  Timer t = clock.periodic(1s, [&] { at.push_back(clock.monotonic()); });
  clock.advance(3500ms);
  EXPECT_EQ(at, (std::vector<Millis>{1s, 2s, 3s}));
  t.cancel();
  clock.advance(5s);
  EXPECT_EQ(at.size(), 3u);
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(FakeClock, DroppingTheHandleStopsTheTimer) {
  FakeClock clock;
  int fired = 0;
  {
    Timer t = clock.singleShot(1s, [&] { ++fired; });
  }
  clock.advance(2s);
  EXPECT_EQ(fired, 0);
}

TEST(FakeClock, TimersFireInDueOrderAndTiesInStartOrder) {
  FakeClock clock;
  std::vector<int> order;
  Timer a = clock.singleShot(2s, [&] { order.push_back(1); });
  Timer b = clock.singleShot(1s, [&] { order.push_back(2); });
  Timer c = clock.singleShot(2s, [&] { order.push_back(3); });
  Timer z = clock.singleShot(0ms, [&] { order.push_back(0); });
  clock.advance(0ms);
  EXPECT_EQ(order, (std::vector<int>{0}));
  clock.advance(5s);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1, 3}));
}

TEST(FakeClock, CallbackCanCancelItselfAndStartNewTimers) {
  FakeClock clock;
  int ticks = 0;
  Timer chained;
  Timer t;
  t = clock.periodic(1s, [&] {
    if (++ticks == 2) {
      t.cancel();
      chained = clock.singleShot(500ms, [&] { ticks += 100; });
    }
  });
  clock.advance(10s);
  EXPECT_EQ(ticks, 102);  // the chained timer fell due within the same advance
}

TEST(FakeClock, WallClockJumpDoesNotFireTimers) {
  FakeClock clock;
  int fired = 0;
  Timer t = clock.singleShot(1min, [&] { ++fired; });
  QDateTime before = clock.now();
  clock.setNow(before.addDays(1));
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(clock.now(), before.addDays(1));
  clock.advance(1min);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(clock.now(), before.addDays(1).addSecs(60));
}

TEST(FakeClock, AdvanceToNextAndNextDue) {
  FakeClock clock;
  EXPECT_FALSE(clock.nextDue().has_value());
  EXPECT_FALSE(clock.advanceToNext());
  int fired = 0;
  Timer t = clock.singleShot(7s, [&] { ++fired; });
  EXPECT_EQ(clock.nextDue(), 7s);
  EXPECT_TRUE(clock.advanceToNext());
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(clock.monotonic(), 7s);
}

TEST(TimerServiceWait, CompletesTrueAfterTheDelay) {
  FakeClock clock;
  std::optional<bool> result;
  auto task = tarn::test::launch([&]() -> QCoro::Task<void> { result = co_await clock.wait(3s); });
  clock.advance(2999ms);
  EXPECT_FALSE(result.has_value());
  clock.advance(1ms);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(*result);
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(TimerServiceWait, CancellationCutsTheWaitShort) {
  FakeClock clock;
  CancelSource cancel;
  std::optional<bool> result;
  auto task = tarn::test::launch([&]() -> QCoro::Task<void> { result = co_await clock.wait(30s, cancel.token()); });
  clock.advance(1s);
  cancel.cancel();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(*result);
  EXPECT_EQ(clock.pendingTimers(), 0);  // the timer went with the wait
}

TEST(TimerServiceWait, AlreadyCancelledTokenReturnsAtOnce) {
  FakeClock clock;
  CancelSource cancel;
  cancel.cancel();
  std::optional<bool> result;
  auto task = tarn::test::launch([&]() -> QCoro::Task<void> { result = co_await clock.wait(30s, cancel.token()); });
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(*result);
}

// A reconnect loop as the event streams run it: attempts, back-off waits, stop on cancel.
TEST(TimerServiceWait, FakeClockDrivesABackoffLoop) {
  FakeClock clock;
  CancelSource cancel;
  std::vector<Millis> attempts;
  bool ended = false;
  auto loop = tarn::test::launch([&]() -> QCoro::Task<void> {
    auto backoff = Backoff::doubling(1s, 30s);
    while (!cancel.isCancelled()) {
      attempts.push_back(clock.monotonic());
      if (!co_await clock.wait(backoff.next(), cancel.token())) break;
    }
    ended = true;
  });
  for (int i = 0; i < 7; ++i) clock.advanceToNext();
  // Attempts at 0, then after waits 1, 2, 4, 8, 16, 30, 30.
  std::vector<Millis> expected{0s, 1s, 3s, 7s, 15s, 31s, 61s, 91s};
  EXPECT_EQ(attempts, expected);
  clock.advance(10s);  // in the middle of the next 30 s wait
  cancel.cancel();
  EXPECT_TRUE(ended);
  EXPECT_EQ(attempts.size(), expected.size());
}

TEST(Backoff, Sequences) {
  struct Case {
    const char* name;
    Backoff backoff;
    std::vector<Millis> expected;
  };
  std::vector<Case> cases{
      {"doubling 1..30", Backoff::doubling(1s, 30s), {1s, 2s, 4s, 8s, 16s, 30s, 30s}},
      {"doubling 1..60", Backoff::doubling(1s, 60s), {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}},
      {"steps", Backoff::steps({2s, 4s, 8s, 15s, 30s}), {2s, 4s, 8s, 15s, 30s, 30s, 30s}},
      {"max below initial", Backoff::doubling(5s, 1s), {5s, 5s}},
      {"jittered low", Backoff::steps({1s, 2s}).jittered(0.25, [] { return 0.0; }), {750ms, 1500ms, 1500ms}},
      {"jittered high", Backoff::doubling(1s, 4s).jittered(0.25, [] { return 2.0; }), {1250ms, 2500ms, 5000ms, 5000ms}},
  };
  for (auto& c : cases) {
    std::vector<Millis> got;
    for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(c.backoff.next());
    EXPECT_EQ(got, c.expected) << c.name;
    c.backoff.reset();
    EXPECT_EQ(c.backoff.next(), c.expected.front()) << c.name;
  }
  EXPECT_THROW(Backoff::steps({}), std::invalid_argument);
}

TEST(Promise, SeveralWaitersResumeInOrderWithTheValue) {
  Promise<int> p;
  std::vector<int> seen;
  auto a = tarn::test::launch([&]() -> QCoro::Task<void> { seen.push_back(co_await p); });
  auto b = tarn::test::launch([&]() -> QCoro::Task<void> { seen.push_back(co_await p + 1); });
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(p.resolve(41));
  EXPECT_EQ(seen, (std::vector<int>{41, 42}));
  EXPECT_FALSE(p.resolve(7));  // first settle wins
  auto c = tarn::test::launch([&]() -> QCoro::Task<void> { seen.push_back(co_await p); });
  EXPECT_EQ(seen.back(), 41);
}

TEST(Promise, RejectRethrowsInEachWaiter) {
  Promise<void> p;
  int caught = 0;
  auto waiter = [&]() -> QCoro::Task<void> {
    try {
      co_await p;
    } catch (const std::runtime_error&) {
      ++caught;
    }
  };
  auto a = waiter();
  auto b = waiter();
  p.reject(std::make_exception_ptr(std::runtime_error("x")));
  EXPECT_EQ(caught, 2);
}

TEST(Cancel, CallbacksRunOnceInOrderAndRegistrationsUnregister) {
  CancelSource src;
  std::vector<int> order;
  auto r1 = src.token().onCancel([&] { order.push_back(1); });
  auto r2 = src.token().onCancel([&] { order.push_back(2); });
  auto r3 = src.token().onCancel([&] { order.push_back(3); });
  r2.reset();
  src.cancel();
  src.cancel();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  auto late = src.token().onCancel([&] { order.push_back(4); });  // runs at once
  EXPECT_EQ(order.back(), 4);
  EXPECT_FALSE(CancelToken().isCancelled());
}

// The real service, briefly (a few ms of real time, no timing rule is checked).
TEST(QtTimerService, WaitAndCancelOnTheEventLoop) {
  auto& timers = systemTimers();
  EXPECT_TRUE(tarn::test::runTask(timers.wait(1ms)));
  CancelSource cancel;
  QTimer::singleShot(0, [&] { cancel.cancel(); });
  EXPECT_FALSE(tarn::test::runTask(timers.wait(1h, cancel.token())));
  int ticks = 0;
  Timer p = timers.periodic(1ms, [&] { ++ticks; });
  EXPECT_TRUE(tarn::test::waitUntil([&] { return ticks >= 3; }));
  p.cancel();
  EXPECT_FALSE(p.isActive());
  int fired = 0;
  Timer s = timers.singleShot(0ms, [&] { ++fired; });
  EXPECT_TRUE(tarn::test::waitUntil([&] { return fired == 1; }));
  EXPECT_FALSE(s.isActive());
}
