/*
 * Runs the periodic timer that decides on which ticks a conversation polls.
 */
#include "app/inbox/conversation_ticks.h"

namespace tarn::inbox {

void ConversationTicks::start(platform::TimerService* timers, platform::Clock* clock, platform::Millis interval,
                              int everyNthWhileLive, platform::AliveGuard alive, std::function<bool()> live,
                              std::function<void()> poll) {
  if (!timers_) timers_ = timers;
  if (!clock_) clock_ = clock;
  timer_ = timers_->periodic(
      interval, [this, everyNthWhileLive, alive = std::move(alive), live = std::move(live), poll = std::move(poll)] {
        if (!alive) return;
        ++ticks_;
        // With everyNthWhileLive at 5, a live conversation skips ticks 1 to 4 and polls on 5. The
        // count must not be 0, as it divides here.
        if (live() && ticks_ % everyNthWhileLive != 0) return;
        poll();
      });
}

}  // namespace tarn::inbox
