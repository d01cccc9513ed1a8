#include "app/platform/async/backoff.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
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

Backoff Backoff::jittered(double spread, std::function<double()> random) && {
  spread_ = std::clamp(spread, 0.0, 1.0);
  random_ = std::move(random);
  if (!random_) {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    random_ = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
  }
  return std::move(*this);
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
  if (!random_) return d;
  const double r = std::clamp(random_(), 0.0, 0.999999);
  return Millis(std::llround(double(d.count()) * ((1.0 - spread_) + 2 * spread_ * r)));
}

}  // namespace tarn::platform
