#include "app/core/state/live_poll.h"

#include <algorithm>

namespace tarn::types {

LivePoll::LivePoll(platform::TimerService& timers, platform::Millis interval, int everyNthWhileLive,
                   std::function<void()> refresh)
    : every_(std::max(1, everyNthWhileLive)), refresh_(std::move(refresh)) {
  timer_ = timers.periodic(interval, [this] { tick(); });
}

void LivePoll::tick() {
  ++ticks_;
  if (live_ && ticks_ % every_ != 0) return;
  refresh_();
}

}  // namespace tarn::types
