#include "app/platform/async/backoff.h"

#include <algorithm>
#include <stdexcept>

namespace tarn::platform {

Backoff Backoff::doubling(Millis initial, Millis maximum) {
  Backoff b;
  b.initial_ = std::max(Millis(0), initial);
  b.maximum_ = std::max(b.initial_, maximum);
  return b;
}

Backoff Backoff::steps(std::vector<Millis> waits) {
  if (waits.empty()) throw std::invalid_argument("Backoff::steps needs at least one wait");
  Backoff b;
  b.steps_ = std::move(waits);
  return b;
}

Millis Backoff::at(int attempt) const {
  if (!steps_.empty()) return steps_[std::min<size_t>(attempt, steps_.size() - 1)];
  Millis d = initial_;
  for (int i = 0; i < attempt && d < maximum_; ++i) d = std::min(maximum_, d * 2);
  return std::min(d, maximum_);
}

Millis Backoff::peek() const { return at(attempt_); }

Millis Backoff::next() {
  Millis d = at(attempt_);
  if (attempt_ < 1 << 20) ++attempt_;
  return d;
}

}  // namespace tarn::platform
