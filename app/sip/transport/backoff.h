#pragma once
// Exponential back-off with +/-20 % jitter: base x 2^n capped, for transport reconnects and
// registration retries.

#include <chrono>
#include <functional>

namespace tarn::sip {

class Backoff {
 public:
  using Millis = std::chrono::milliseconds;
  // random() returns a value in [0, 1); a seeded pseudo-random generator by default.
  Backoff(Millis base, Millis cap, std::function<double()> random = {});

  // min(cap, base x 2^min(n, 20)) x (0.8 + 0.4 r), rounded to whole milliseconds; counts one attempt.
  Millis next();
  void reset() { attempts_ = 0; }
  int attempts() const { return attempts_; }

 private:
  Millis base_;
  Millis cap_;
  std::function<double()> random_;
  int attempts_ = 0;
};

}  // namespace tarn::sip
