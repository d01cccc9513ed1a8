#pragma once
// What the two conversation screens (a team conversation, an SMS thread) do alike with time:
// the timer service and clock they read (a test's fakes, else the container's), the day that
// counts as today for the day lines, and the poll tick. Every tick polls, but while the
// conversation's stream is connected only every nth; one poll runs at a time.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"

#include <QtCore/QDate>

#include <functional>
#include <utility>

namespace tarn::inbox {

class ConversationTicks {
 public:
  void setTimers(platform::TimerService* timers) { timers_ = timers; }
  void setClock(platform::Clock* clock) { clock_ = clock; }
  // Starts the tick on the given timers and clock where a test set none. A tick after `alive`
  // ended does nothing.
  void start(platform::TimerService* timers, platform::Clock* clock, platform::Millis interval, int everyNthWhileLive,
             platform::AliveGuard alive, std::function<bool()> live, std::function<void()> poll);
  void stop() { timer_.cancel(); }

  platform::TimerService* timers() const { return timers_; }
  platform::Clock* clock() const { return clock_; }
  QDate today() const { return clock_ ? clock_->now().toLocalTime().date() : QDate::currentDate(); }
  int ticks() const { return ticks_; }
  bool polling() const { return polling_; }
  // Takes the one poll in flight: false while another runs. pollDone() gives it back.
  bool claimPoll() { return !std::exchange(polling_, true); }
  void pollDone() { polling_ = false; }

 private:
  platform::TimerService* timers_ = nullptr;
  platform::Clock* clock_ = nullptr;
  platform::Timer timer_;
  int ticks_ = 0;
  bool polling_ = false;
};

}  // namespace tarn::inbox
