/*
 * Defines the report records whose fields the header lists, and the pure functions that make
 * period bounds, UTC texts and rounded figures.
 */
#include "app/contactcentre/supervisor/report_records.h"

#include <algorithm>
#include <cmath>

#include "app/contactcentre/agent/whole_number_io.h"

namespace tarn::contactcentre {

TARN_RECORD_DEFINE(RingGroupTotals)
TARN_RECORD_DEFINE(RingGroupMemberStats)
TARN_RECORD_DEFINE(RingGroupReportRow)
TARN_RECORD_DEFINE(RingGroupReport)
TARN_RECORD_DEFINE(SlaTotals)
TARN_RECORD_DEFINE(SlaQueueRow)
TARN_RECORD_DEFINE(SlaReport)
TARN_RECORD_DEFINE(QueueTotals)
TARN_RECORD_DEFINE(QueueReportRow)
TARN_RECORD_DEFINE(QueueReport)

QString reportTimeText(const QDateTime& local) {
  // The Z in the pattern is plain text, so without toUTC a local time would be labelled as UTC:
  // 09:30 at UTC+2 gives 07:30:00.000Z.
  return local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime localMidnightOf(const QDateTime& now) {
  return QDateTime(now.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
}

QString formatMinutesSeconds(qint64 ms) {
  const qint64 s = std::llround(double(std::max<qint64>(0, ms)) / 1000.0);
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

qint64 roundPercent(double pct) {
  // llround has no defined result for NaN or infinity, so these show as 0.
  if (!std::isfinite(pct)) return 0;
  return std::llround(pct);  // llround rounds halves away from zero
}

ReportBounds customReportBounds(QDate first, QDate last) {
  const QDateTime end(last.addDays(1), QTime(0, 0), Qt::LocalTime);
  // For a last day of 2024-12-31 the floor is 2024-01-01 and the end 2025-01-01, which is 366
  // days.
  const QDateTime floor(last.addDays(1 - 366), QTime(0, 0), Qt::LocalTime);
  const QDateTime start(first, QTime(0, 0), Qt::LocalTime);
  return {start < floor ? floor : start, end};
}

}  // namespace tarn::contactcentre
