#pragma once
// Backoff: the sequence of waits between retries.
//
// Two shapes: doubling (initial, maximum): initial, 2x, 4x, ... capped at the maximum
// (1 s..30 s gives 1, 2, 4, 8, 16, 30, 30, ...); and a fixed list whose last entry repeats
// ([2, 4, 8, 15, 30] gives 2, 4, 8, 15, 30, 30, ...). next() returns the wait for this
// attempt and steps on; reset() starts again at the first wait (after a success).
// jittered(spread) scales each wait by a random factor in [1 - spread, 1 + spread), rounded to
// whole milliseconds (0.2 on doubling(500 ms, 30 s): 400..600 ms, 800..1200 ms, ...); peek()
// gives the wait before it.
// Typical loop:  while (!token.isCancelled()) { ...; if (!co_await timers.wait(b.next(), token)) break; }

#include "app/platform/async/clock.h"

#include <functional>
#include <vector>

namespace tarn::platform {

class Backoff {
 public:
  static Backoff doubling(Millis initial, Millis maximum);
  static Backoff steps(std::vector<Millis> waits);  // at least one entry
  // random() returns a value in [0, 1); a seeded pseudo-random generator by default.
  Backoff jittered(double spread, std::function<double()> random = {}) &&;

  Millis next();
  Millis peek() const;
  void reset() { attempt_ = 0; }
  int attempt() const { return attempt_; }

 private:
  Millis at(int attempt) const;
  Millis initial_{0};
  Millis maximum_{0};
  std::vector<Millis> steps_;
  double spread_ = 0;
  std::function<double()> random_;
  int attempt_ = 0;
};

}  // namespace tarn::platform
