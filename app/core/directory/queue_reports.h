#pragma once
// The queues' figures of a period (GET /api/v1/reports/queues ?from &until), for the supervisor's
// day report, and the report's periodic reload: every 20 live-refresh intervals (60 s with the
// default 3 s); no interval, no reload.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/platform/async/clock.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace tarn::core {

// Rates are real numbers, counts and times whole numbers (any JSON number, fraction dropped).
#define TARN_QUEUE_REPORT_TOTALS(F)                      \
  F(double, abandonRatePct, "abandon_rate_pct")          \
  F(double, abandoned, "abandoned")                      \
  F(double, answerRatePct, "answer_rate_pct")            \
  F(double, answered, "answered")                        \
  F(double, avgTalkMs, "avg_talk_ms")                    \
  F(double, avgWaitAbandonedMs, "avg_wait_abandoned_ms") \
  F(double, avgWaitAnsweredMs, "avg_wait_answered_ms")   \
  F(double, exited, "exited")                            \
  F(double, maxWaitMs, "max_wait_ms")                    \
  F(double, offered, "offered")                          \
  F(double, overflow, "overflow")                        \
  F(double, talkMs, "talk_ms")
struct QueueReportTotals {
  TARN_RECORD(QueueReportTotals, TARN_QUEUE_REPORT_TOTALS)
  TARN_RECORD_JSON(QueueReportTotals)
};

#define TARN_QUEUE_REPORT_ROW(F) \
  TARN_QUEUE_REPORT_TOTALS(F)    \
  F(bool, deleted, "deleted")    \
  F(QString, name, "name")       \
  F(QString, number, "number")   \
  F(QString, queueId, "queue_id")
struct QueueReportRow {
  TARN_RECORD(QueueReportRow, TARN_QUEUE_REPORT_ROW)
  TARN_RECORD_JSON(QueueReportRow)
};

#define TARN_QUEUE_REPORT(F)               \
  F(QString, from, "from")                 \
  F(QList<QueueReportRow>, items, "items") \
  F(QueueReportTotals, totals, "totals")   \
  F(QString, until, "until")
struct QueueReport {
  TARN_RECORD(QueueReport, TARN_QUEUE_REPORT)
  TARN_RECORD_JSON(QueueReport)
};

// The whole part of a figure read as a real number.
qint64 wholeFigure(double value);

class ReportsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QueueReport> queueReport(QString from, std::optional<QString> until) const;
};

inline ReportsApi& reportsApi(ApiClient& api) { return api.group<ReportsApi>(); }

// 20 times the live-refresh interval; none without one.
std::optional<std::chrono::milliseconds> dayReportReloadPeriod(std::optional<std::chrono::milliseconds> interval);

// Calls `reload` every dayReportReloadPeriod(interval) until it is destroyed.
class DayReportReloader {
 public:
  DayReportReloader(platform::TimerService& timers, std::optional<std::chrono::milliseconds> interval,
                    std::function<void()> reload);
  bool running() const { return running_; }

 private:
  platform::Timer timer_;
  bool running_ = false;
};

}  // namespace tarn::core
