#include "app/sip/transport/backoff.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace tarn::sip {

Backoff::Backoff(Millis base, Millis cap, std::function<double()> random)
    : base_(base), cap_(cap), random_(std::move(random)) {
  if (!random_) {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    random_ = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
  }
}

Backoff::Millis Backoff::next() {
  const int k = std::min(attempts_, 20);
  const long long raw = std::min<long long>(cap_.count(), base_.count() * (1LL << k));
  const double r = std::clamp(random_(), 0.0, 0.999999);
  ++attempts_;
  return Millis(std::llround(double(raw) * (0.8 + 0.4 * r)));
}

}  // namespace tarn::sip
