// When the rating question is due: good calls counted and reset, the days of use and the 90
// days between questions, and the stored record read loosely and written whole.
#include "app/status/review_prompt.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::status;
using types::CallEndReason;

namespace {

const QDateTime kStart(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);

call::CallInfo ended(CallEndReason reason, std::optional<int> connectedSecs, const QDateTime& now) {
  call::CallInfo c;
  c.endReason = reason;
  if (connectedSecs) c.connectedAt = now.addSecs(-*connectedSecs);
  return c;
}

TEST(ReviewPrompt, CountsGoodCallsAndAsksOnTheFifthAfterAWeek) {
  struct Step {
    CallEndReason reason;
    std::optional<int> connected;
    int goodCalls;
    bool ask;
  };
  ReviewState state{kStart, 0, std::nullopt};
  const QDateTime day7 = kStart.addDays(7);
  const QList<Step> steps{
      {CallEndReason::localHangup, 60, 1, false},
      {CallEndReason::remoteHangup, 20, 2, false},
      {CallEndReason::localHangup, 19, 2, false},             // too short: neither counts nor resets
      {CallEndReason::remoteHangup, std::nullopt, 2, false},  // never connected
      {CallEndReason::missed, std::nullopt, 0, false},        // anything but a hang-up starts again
      {CallEndReason::localHangup, 30, 1, false},
      {CallEndReason::localHangup, 30, 2, false},
      {CallEndReason::localHangup, 30, 3, false},
      {CallEndReason::localHangup, 30, 4, false},
      {CallEndReason::localHangup, 30, 5, true},
  };
  for (int i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const ReviewStep step = reviewAfterCall(state, ended(steps[i].reason, steps[i].connected, day7), day7);
    EXPECT_EQ(step.state.goodCalls, steps[i].goodCalls);
    EXPECT_EQ(step.ask, steps[i].ask);
    state = step.state;
  }
  // The same five good calls on day 6 do not ask; after an answer, not for 90 days.
  EXPECT_FALSE(isReviewDue(ReviewState{kStart, 5, std::nullopt}, kStart.addDays(6)));
  const ReviewState asked = askedAt(state, day7);
  EXPECT_EQ(asked.goodCalls, 0);
  EXPECT_FALSE(isReviewDue(ReviewState{kStart, 9, asked.lastAsked}, day7.addDays(89)));
  EXPECT_TRUE(isReviewDue(ReviewState{kStart, 9, asked.lastAsked}, day7.addDays(90)));
  EXPECT_FALSE(isReviewDue(ReviewState{std::nullopt, 9, std::nullopt}, day7));
}

TEST(ReviewPrompt, TheStoredRecordReadsLooselyAndIsWrittenWhole) {
  EXPECT_EQ(ReviewState::fromJsonText("not json"), ReviewState{});
  EXPECT_EQ(ReviewState::fromJsonText(R"({"first_seen": 5, "good_calls": "3", "last_asked": "soon"})"), ReviewState{});
  const ReviewState s{kStart, 3, std::nullopt};
  EXPECT_EQ(s.toJsonText(), R"({"first_seen":"2025-03-01T09:00:00.000Z","good_calls":3,"last_asked":null})");
  EXPECT_EQ(ReviewState::fromJsonText(s.toJsonText()), s);
}

}  // namespace
