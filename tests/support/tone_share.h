#pragma once
// How much of a recording is one tone: Goertzel power at `hz` in mono S16 samples (48 kHz
// unless `rate` says otherwise), relative to the total power (0 for silence or no samples).

#include <QtCore/QByteArray>

#include <cmath>

namespace tarn::test {

inline double toneShare(const QByteArray& pcm, double hz, double rate = 48000) {
  const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
  const int n = int(pcm.size() / 2);
  if (n == 0) return 0;
  const double coeff = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0, total = 0;
  for (int i = 0; i < n; ++i) {
    const double x = s[i] / 32768.0;
    const double s0 = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
    total += x * x;
  }
  return total > 0 ? (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (n / 2.0) / total : 0;
}

}  // namespace tarn::test
