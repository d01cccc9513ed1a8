/*
 * Drives a toast's lifecycle on a fake clock, so each deadline is checked to the millisecond
 * without real waiting. A timeout, an action press or a fast fling starts a 120 ms exit and the
 * callback fires at its end, while a swipe fires it immediately. The tests count callbacks to show
 * that one toast reports its dismissal once.
 */
#include "app/design/rules/toast_lifecycle.h"
#include "app/platform/async/fake_clock.h"

#include <gtest/gtest.h>

using namespace tarn::design;
using tarn::platform::FakeClock;
using tarn::platform::Millis;

namespace {
struct Fixture {
  FakeClock clock;
  int dismissedCalls = 0;
  // The callback captures this, so a Fixture must stay where it was built; clock comes first
  // because members are initialised in declaration order.
  ToastLifecycle toast{clock, [this] { ++dismissedCalls; }};
};
}  // namespace

TEST(ToastLifecycle, LeavesAfterItsDurationThenExit) {
  Fixture f;
  f.toast.start();
  f.clock.advance(Millis(200));
  EXPECT_EQ(f.toast.phase(), ToastLifecycle::Phase::shown);
  // 200 + 3799 = 3999 ms, one short of the default 4000.
  f.clock.advance(Millis(3799));
  EXPECT_EQ(f.toast.phase(), ToastLifecycle::Phase::shown);
  f.clock.advance(Millis(1));
  EXPECT_EQ(f.toast.phase(), ToastLifecycle::Phase::leaving);
  EXPECT_EQ(f.dismissedCalls, 0);
  f.clock.advance(Millis(120));
  EXPECT_EQ(f.dismissedCalls, 1);
  f.clock.advance(Millis(10000));
  EXPECT_EQ(f.dismissedCalls, 1);
}

TEST(ToastLifecycle, ActionRunsAtOnceWhileAnimatingOut) {
  Fixture f;
  f.toast.start(Millis(6000));
  f.clock.advance(Millis(500));
  int action = 0;
  f.toast.pressAction([&] {
    ++action;
    EXPECT_TRUE(f.toast.dismissed());
  });
  EXPECT_EQ(action, 1);
  EXPECT_FALSE(f.toast.timerActive());
  EXPECT_EQ(f.dismissedCalls, 0);
  f.clock.advance(Millis(119));
  EXPECT_EQ(f.dismissedCalls, 0);
  f.clock.advance(Millis(1));
  EXPECT_EQ(f.dismissedCalls, 1);
}

TEST(ToastLifecycle, SwipeEndsAtOnceAndOnlyOnce) {
  Fixture f;
  f.toast.start();
  f.toast.swipe();
  EXPECT_EQ(f.dismissedCalls, 1);
  f.toast.dismiss();
  // Fast enough to dismiss a toast still on show.
  f.toast.fling(1000);
  f.clock.advance(Millis(5000));
  EXPECT_EQ(f.dismissedCalls, 1);
}

TEST(ToastLifecycle, FlingNeedsSpeed) {
  Fixture f;
  f.toast.start();
  f.toast.fling(200);  // not above 200 px/s
  EXPECT_FALSE(f.toast.dismissed());
  f.toast.fling(-900);  // upwards
  EXPECT_FALSE(f.toast.dismissed());
  f.toast.fling(201);
  EXPECT_TRUE(f.toast.dismissed());
  f.clock.advance(Millis(120));
  EXPECT_EQ(f.dismissedCalls, 1);
}
