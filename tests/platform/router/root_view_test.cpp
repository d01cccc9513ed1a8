// The wait for a context to ask the user on, on a fake clock and a fake root view: its bounds
// without a view, a view registered late, the router still on "/", a hidden window, and an
// owner that stops waiting.
#include "app/platform/router/root_view.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/router/router.h"
#include "tests/platform/router/fake_root_view.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::platform;
using tarn::test::drainEvents;
using tarn::test::FakeRootView;

namespace {

Router::Options routes() {
  Router::Options o;
  o.routes = {{QStringLiteral("/"), QStringLiteral("splash")}, {QStringLiteral("/login"), QStringLiteral("login")}};
  return o;
}

class DialogContextWait : public ::testing::Test {
 protected:
  struct Outcome {
    bool done = false;
    QObject* context = nullptr;
  };
  // Starts the wait; its end lands in `outcome`.
  void start() {
    task_ = [](ProviderContainer& c, Router* r, TimerService& t, std::function<bool()> stop,
               std::shared_ptr<Outcome> out) -> QCoro::Task<void> {
      out->context = co_await waitForDialogContext(c, r, t, std::move(stop));
      out->done = true;
    }(
                                                 container, &router, clock, [this] { return stopped; }, outcome);
    drainEvents();
  }
  // One frame period on the clock, and what it set off.
  void period(int times = 1) {
    for (int i = 0; i < times; ++i) {
      clock.advance(kFramePeriod);
      drainEvents();
    }
  }
  void frames(int times) {
    for (int i = 0; i < times; ++i) {
      view.endFrame();
      drainEvents();
    }
  }
  void registerView() { container.readNotifier(rootViewProvider).setState(QPointer<RootView>(&view)); }

  FakeClock clock;
  Router router{routes()};
  FakeRootView view;
  ProviderContainer container;
  bool stopped = false;
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();

 private:
  std::optional<QCoro::Task<void>> task_;
};

}  // namespace

TEST_F(DialogContextWait, WithoutAViewItEndsWithNoneAfterThirtyFramePeriods) {
  router.go(QStringLiteral("/login"));
  start();
  period(kDialogContextTries - 1);
  EXPECT_FALSE(outcome->done);
  period();
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(outcome->context, nullptr);
}

TEST_F(DialogContextWait, AViewRegisteredLateIsUsedAtOnce) {
  router.go(QStringLiteral("/login"));
  start();
  period(10);
  ASSERT_FALSE(outcome->done);
  registerView();  // no time passes: the registration itself ends the try
  drainEvents();
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(outcome->context, view.item.get());
}

TEST_F(DialogContextWait, OnTheSplashItWaitsForTheViewsFramesThenTakesWhatTheViewHas) {
  registerView();
  start();
  EXPECT_FALSE(outcome->done);
  EXPECT_EQ(view.framesAsked, 1);
  // The window's frames pace it, not the clock (short of a frame that never comes).
  clock.advance(kFrameCeiling - Millis(1));
  drainEvents();
  EXPECT_EQ(view.framesAsked, 1);
  frames(5);
  EXPECT_FALSE(outcome->done);
  EXPECT_EQ(view.framesAsked, 6);
  router.go(QStringLiteral("/login"));
  EXPECT_FALSE(outcome->done);  // seen at the end of the next frame
  frames(1);
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(outcome->context, view.item.get());

  // Still on the splash after thirty frames: whatever the view has then.
  router.go(QStringLiteral("/"));
  outcome = std::make_shared<Outcome>();
  start();
  frames(kDialogContextTries - 1);
  EXPECT_FALSE(outcome->done);
  frames(1);
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(outcome->context, view.item.get());
}

TEST_F(DialogContextWait, AHiddenWindowsTriesArePacedByTheClockAndAFrameThatNeverComesByItsCeiling) {
  view.shown = false;
  registerView();
  start();
  period(kDialogContextTries - 1);
  EXPECT_FALSE(outcome->done);
  EXPECT_EQ(view.framesAsked, 0);
  period();
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(outcome->context, view.item.get());

  // Shown, but its frames stop (hidden just after the frame was asked): each try ends after the
  // ceiling.
  view.shown = true;
  outcome = std::make_shared<Outcome>();
  start();
  for (int i = 0; i < kDialogContextTries; ++i) {
    EXPECT_FALSE(outcome->done);
    clock.advance(kFrameCeiling);
    drainEvents();
  }
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(view.framesAsked, kDialogContextTries);
}

TEST_F(DialogContextWait, AnOwnerThatStopsGetsNoneAndAViewThatGoesLeavesNone) {
  start();
  period(3);
  stopped = true;
  registerView();
  router.go(QStringLiteral("/login"));
  drainEvents();
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(outcome->context, nullptr);

  // The view's item gone while it waits on "/": nothing to ask on at the end.
  stopped = false;
  router.go(QStringLiteral("/"));
  outcome = std::make_shared<Outcome>();
  start();
  view.item.reset();
  frames(kDialogContextTries);
  ASSERT_TRUE(outcome->done);
  EXPECT_EQ(outcome->context, nullptr);
}
