/*
 * Turns milliseconds into clock text, dropping any part of a second.
 */
#include "app/core/history/call_age.h"

#include <algorithm>

namespace tarn::core {

QString formatCallAge(qint64 ageMs) {
  const qint64 total = std::max<qint64>(0, ageMs) / 1000;
  auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  // 3599999 ms is 3599 s, so 59:59; 3600000 ms gives 1:00:00.
  if (total < 3600) return QString::number(total / 60) + u':' + two(total % 60);
  return QString::number(total / 3600) + u':' + two(total / 60 % 60) + u':' + two(total % 60);
}

}  // namespace tarn::core
