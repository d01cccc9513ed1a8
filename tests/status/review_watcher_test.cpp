// The flow after each ended call: what it stores, when it asks (no call running, a screen up),
// that the host without a review service only keeps the count, and the host's screen: the
// window's root view, shown.
#include "app/status/review_watcher.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/router/root_view.h"
#include "tests/platform/router/fake_root_view.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::status;
using types::CallEndReason;

namespace {

const QDateTime kFirstStart(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
constexpr std::chrono::seconds kAnswerAfter{10};

// The platform around the watcher: the stored record, the clock, the phone and the review service.
struct World {
  platform::FakeClock clock{kFirstStart};
  std::optional<QByteArray> stored;
  bool callRunning = false;
  bool screenUp = true;
  bool available = true;
  bool availabilityFails = false;
  bool answer = true;
  int availabilityAsks = 0;
  int questions = 0;
  int requests = 0;

  ReviewHooks hooks() {
    ReviewHooks h;
    h.load = [this]() -> QCoro::Task<std::optional<QByteArray>> {
      std::optional<QByteArray> copy = stored;
      co_return copy;
    };
    h.save = [this](QByteArray text) -> QCoro::Task<void> {
      stored = text;
      co_return;
    };
    h.now = [this] { return clock.now(); };
    h.wait = [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
      auto waiting = clock.wait(d);
      co_await std::move(waiting);
    };
    h.callInProgress = [this] { return callRunning; };
    h.screenShown = [this] { return screenUp; };
    h.reviewAvailable = [this]() -> QCoro::Task<bool> {
      ++availabilityAsks;
      if (availabilityFails) throw std::runtime_error("no service");
      co_return available;
    };
    h.askQuestion = [this]() -> QCoro::Task<bool> {
      ++questions;
      auto reading = clock.wait(kAnswerAfter);  // the user reads the question first
      co_await std::move(reading);
      co_return answer;
    };
    h.requestReview = [this]() -> QCoro::Task<void> {
      ++requests;
      throw std::runtime_error("the store said no");  // ignored
      co_return;
    };
    return h;
  }
  ReviewState state() const { return stored ? ReviewState::fromJsonText(*stored) : ReviewState{}; }
};

call::CallInfo ended(CallEndReason reason, std::optional<int> connectedSecs, const QDateTime& now) {
  call::CallInfo c;
  c.id = QStringLiteral("c-%1").arg(now.toMSecsSinceEpoch());
  c.endReason = reason;
  if (connectedSecs) c.connectedAt = now.addSecs(-*connectedSecs);
  return c;
}

TEST(ReviewWatcher, TheFirstStartIsKeptAndShortOrFailedCallsCountAsTheyShould) {
  World w;
  ReviewWatcher watcher(w.hooks());
  test::runTask(watcher.noteFirstSeen());
  EXPECT_EQ(w.state().firstSeen, kFirstStart);
  w.clock.advance(std::chrono::hours(24));
  test::runTask(watcher.noteFirstSeen());  // a later start keeps the first
  EXPECT_EQ(w.state().firstSeen, kFirstStart);

  test::runTask(watcher.onCallEndedForReview(ended(CallEndReason::remoteHangup, 60, w.clock.now())));
  test::runTask(watcher.onCallEndedForReview(ended(CallEndReason::remoteHangup, 60, w.clock.now())));
  EXPECT_EQ(w.state().goodCalls, 2);
  // Answered 19 s before the remote hang-up: neither counts nor resets.
  test::runTask(watcher.onCallEndedForReview(ended(CallEndReason::remoteHangup, 19, w.clock.now())));
  EXPECT_EQ(w.state().goodCalls, 2);
  // Missed: the series starts again.
  test::runTask(watcher.onCallEndedForReview(ended(CallEndReason::missed, std::nullopt, w.clock.now())));
  EXPECT_EQ(w.state().goodCalls, 0);
  EXPECT_EQ(w.availabilityAsks, 0);
  // An unreadable record is the empty one, and the next good call writes it whole.
  w.stored = QByteArray("{broken");
  test::runTask(watcher.onCallEndedForReview(ended(CallEndReason::localHangup, 30, w.clock.now())));
  EXPECT_EQ(w.state(), (ReviewState{std::nullopt, 1, std::nullopt}));
}

TEST(ReviewWatcher, TheFifthGoodCallAfterAWeekAsksAfterTwoSecondsUnlessACallBeganOrTheWindowWentMeanwhile) {
  enum class Meanwhile { nothing, aCallBegins, theWindowHides };
  for (const Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::aCallBegins, Meanwhile::theWindowHides}) {
    SCOPED_TRACE(static_cast<int>(meanwhile));
    const bool stops = meanwhile != Meanwhile::nothing;
    World w;
    w.stored = ReviewState{kFirstStart, 4, std::nullopt}.toJsonText();
    w.clock.setNow(kFirstStart.addDays(8));
    ReviewWatcher watcher(w.hooks());
    const QDateTime endedAt = w.clock.now();
    QCoro::Task<void> flow = watcher.onCallEndedForReview(ended(CallEndReason::localHangup, 120, endedAt));
    ASSERT_EQ(w.availabilityAsks, 1);
    EXPECT_EQ(w.state().goodCalls, 5);
    w.clock.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(w.questions, 0);
    w.callRunning = meanwhile == Meanwhile::aCallBegins;
    w.screenUp = meanwhile != Meanwhile::theWindowHides;
    w.clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(watcher.asking(), !stops);
    w.clock.advance(kAnswerAfter);
    test::runTask(std::move(flow));
    EXPECT_FALSE(watcher.asking());
    if (stops) {
      EXPECT_EQ(w.questions, 0);
      EXPECT_EQ(w.state().goodCalls, 5);
      EXPECT_FALSE(w.state().lastAsked.has_value());
    } else {
      EXPECT_EQ(w.questions, 1);
      EXPECT_EQ(w.requests, 1);  // a yes; the store's refusal is ignored
      EXPECT_EQ(w.state(), (ReviewState{kFirstStart, 0, endedAt}));
    }
  }
}

TEST(ReviewWatcher, WithoutAReviewServiceTheCountIsKeptAndNothingIsAsked) {
  for (const bool fails : {false, true}) {
    World w;
    w.available = false;
    w.availabilityFails = fails;
    w.stored = ReviewState{kFirstStart, 4, std::nullopt}.toJsonText();
    w.clock.setNow(kFirstStart.addDays(30));
    ReviewWatcher watcher(w.hooks());
    test::runTask(watcher.onCallEndedForReview(ended(CallEndReason::remoteHangup, 25, w.clock.now())));
    EXPECT_EQ(w.availabilityAsks, 1);
    EXPECT_EQ(w.questions, 0);
    EXPECT_EQ(w.state(), (ReviewState{kFirstStart, 5, std::nullopt}));
  }
}

TEST(ReviewWatcher, ThisHostSeesAScreenOnlyWhileTheWindowsRootViewIsShown) {
  platform::ProviderContainer c;
  const ReviewHooks h = reviewHooksFor(c);
  EXPECT_FALSE(h.screenShown());  // before the window
  test::FakeRootView view;
  c.readNotifier(platform::rootViewProvider).setState(&view);
  EXPECT_TRUE(h.screenShown());
  view.shown = false;  // hidden to the tray
  EXPECT_FALSE(h.screenShown());
  view.shown = true;
  view.item.reset();  // the root item gone
  EXPECT_FALSE(h.screenShown());
}

TEST(ReviewWatcher, OneQuestionAtATime) {
  World w;
  w.stored = ReviewState{kFirstStart, 4, std::nullopt}.toJsonText();
  w.clock.setNow(kFirstStart.addDays(8));
  w.answer = false;
  ReviewWatcher watcher(w.hooks());
  // A second good call ends within the wait: its wait ends while the first question is up.
  QCoro::Task<void> first = watcher.onCallEndedForReview(ended(CallEndReason::localHangup, 60, w.clock.now()));
  w.clock.advance(std::chrono::milliseconds(500));
  QCoro::Task<void> second = watcher.onCallEndedForReview(ended(CallEndReason::localHangup, 60, w.clock.now()));
  w.clock.advance(std::chrono::seconds(3));
  EXPECT_TRUE(watcher.asking());
  w.clock.advance(kAnswerAfter);
  test::runTask(std::move(first));
  test::runTask(std::move(second));
  EXPECT_EQ(w.questions, 1);
  EXPECT_EQ(w.requests, 0);  // a no
}

}  // namespace
