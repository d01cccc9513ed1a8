#include "app/chat/message/voice_player.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace tarn::chat {

int voiceBarCount(double width) {
  if (!std::isfinite(width) || width <= 0) return kMinVoiceBars;
  return std::clamp(int(std::floor(width / 5)), kMinVoiceBars, kMaxVoiceBars);
}

QList<int> resampleBars(const QList<int>& bars, int count) {
  QList<int> out;
  if (count < 1) return out;
  out.reserve(count);
  if (bars.isEmpty()) {
    for (int i = 0; i < count; ++i) out.append(int((qint64(i) * 37) % 5) * 6 + 40);
    return out;
  }
  const qint64 length = bars.size();
  for (qint64 i = 0; i < count; ++i) {
    const qint64 start = i * length / count;
    // The bucket's end rounded up, so that every source bar lands in some bucket.
    const qint64 end = std::clamp(((i + 1) * length + count - 1) / count, start + 1, length);
    int peak = 0;
    for (qint64 j = start; j < end; ++j) peak = std::max(peak, bars.at(j));
    out.append(peak);
  }
  return out;
}

QString formatPlayerTime(qint64 ms) {
  const qint64 seconds = std::clamp<qint64>(std::llround(double(ms) / 1000.0), 0, 4'294'967'296LL);
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString speedLabel(double speed) {
  const QString number = speed == std::floor(speed) ? QString::number(qint64(speed))
                                                    : QString::number(speed, 'g', QLocale::FloatingPointShortest);
  return number + QStringLiteral("×");
}

double voiceSeekFraction(double x, double width, bool rightToLeft) {
  if (!(width > 0)) return 0;
  const double f = std::clamp(x / width, 0.0, 1.0);
  return rightToLeft ? 1 - f : f;
}

}  // namespace tarn::chat
