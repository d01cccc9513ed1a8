#pragma once
// The polling rule of list holders fed by a realtime stream: a periodic tick (5 s); while the
// stream is down every tick refreshes, while it is up only every Nth tick does (6 for chat and
// inbox, 12 for SMS). The tick counter starts at 0 with each poll, so "every 6th" means ticks
// 6, 12, 18 … of this build.
//   LivePoll poll(timers, interval, 6, [this] { refreshIfForeground(); });
//   poll.setLive(true / false) from the stream's markers
// The timer stops when the object goes (holders keep it for their release).

#include "app/platform/async/clock.h"

#include <functional>

namespace tarn::types {

class LivePoll {
 public:
  LivePoll(platform::TimerService& timers, platform::Millis interval, int everyNthWhileLive,
           std::function<void()> refresh);
  LivePoll(const LivePoll&) = delete;
  LivePoll& operator=(const LivePoll&) = delete;

  void setLive(bool live) { live_ = live; }
  bool live() const { return live_; }
  int ticks() const { return ticks_; }

 private:
  void tick();
  int every_;
  std::function<void()> refresh_;
  bool live_ = false;
  int ticks_ = 0;
  platform::Timer timer_;
};

}  // namespace tarn::types
