/*
 * Fetches the queue report with one GET decoded into records, and runs a periodic reload whose
 * period comes from an optional interval, leaving the timer service untouched when no period
 * results.
 */
#include "app/core/directory/queue_reports.h"

#include "app/core/records/record_io.h"

#include <cmath>

namespace tarn::core {

TARN_RECORD_DEFINE(QueueReportTotals)
TARN_RECORD_DEFINE(QueueReportRow)
TARN_RECORD_DEFINE(QueueReport)

qint64 wholeFigure(double value) { return std::isfinite(value) ? qint64(std::trunc(value)) : 0; }

QCoro::Task<QueueReport> ReportsApi::queueReport(QString from, std::optional<QString> until) const {
  OptionalPairs query{{QStringLiteral("from"), from}, {QStringLiteral("until"), std::move(until)}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), ApiPath(QStringLiteral("reports/queues")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return QueueReport::fromJson(objectOf(reply));
}

std::optional<std::chrono::milliseconds> dayReportReloadPeriod(std::optional<std::chrono::milliseconds> interval) {
  // An interval of 500 ms gives a period of 10 s; zero or a negative interval counts as none, so a
  // timer never gets a period of zero.
  if (!interval || interval->count() <= 0) return std::nullopt;
  return *interval * 20;
}

DayReportReloader::DayReportReloader(platform::TimerService& timers, std::optional<std::chrono::milliseconds> interval,
                                     std::function<void()> reload) {
  const std::optional<std::chrono::milliseconds> period = dayReportReloadPeriod(interval);
  // Leaves running_ false and the reload callback unused, which running() then reports to the
  // owner.
  if (!period) return;
  timer_ = timers.periodic(*period, std::move(reload));
  running_ = true;
}

}  // namespace tarn::core
