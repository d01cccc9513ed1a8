// The polling rule on a fake clock: every 5 s tick while the stream is down, only every 6th
// (or 12th) tick while it is up, back to every tick after a disconnection.
#include "app/core/state/live_poll.h"
#include "app/platform/async/fake_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using tarn::platform::FakeClock;
using tarn::platform::Millis;
using tarn::types::LivePoll;

namespace {

TEST(LivePoll, RefreshesOnEveryTickOnlyWhileTheStreamIsDown) {
  struct Case {
    int every;
    int liveFromTick;  // set live after this many ticks
    int downFromTick;  // set not live again after this many ticks
    int ticks;
    std::vector<int> refreshedAt;  // tick numbers
  } cases[] = {
      {6, 1000, 1000, 7, {1, 2, 3, 4, 5, 6, 7}}, {6, 0, 1000, 25, {6, 12, 18, 24}},
      {6, 2, 13, 15, {1, 2, 6, 12, 14, 15}},     {12, 0, 1000, 36, {12, 24, 36}},
      {12, 3, 1000, 24, {1, 2, 3, 12, 24}},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    std::vector<int> refreshed;
    std::optional<LivePoll> poll;
    poll.emplace(clock, Millis(5000), c.every, [&] { refreshed.push_back(poll->ticks()); });
    for (int t = 1; t <= c.ticks; ++t) {
      if (t - 1 == c.liveFromTick) poll->setLive(true);
      if (t - 1 == c.downFromTick) poll->setLive(false);
      clock.advance(Millis(4999));
      ASSERT_EQ(poll->ticks(), t - 1);
      clock.advance(Millis(1));
    }
    EXPECT_EQ(refreshed, c.refreshedAt) << "every " << c.every << " live from " << c.liveFromTick;
    poll.reset();
    EXPECT_EQ(clock.pendingTimers(), 0);
  }
}

}  // namespace
