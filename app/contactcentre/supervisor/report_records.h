#pragma once
// The contact-centre reports the server computes (ring groups, service level, queues): strict
// readers (a missing key or a value of another kind fails the whole reply), counts and durations
// from any JSON number cut to whole ones, percentages as read. A row carries every field of its
// totals. `from` and `until` are the server's period bounds, kept as text and never shown.
// Also the period texts sent to the server and the rounding of shown percentages.
// Threading: values only.

#include "app/contactcentre/supervisor/supervisor_records.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <optional>

namespace tarn::contactcentre {

#define TARN_RING_GROUP_TOTALS(F)              \
  F(double, answerRatePct, "answer_rate_pct")  \
  F(WholeNumber, answered, "answered")         \
  F(WholeNumber, avgAnswerMs, "avg_answer_ms") \
  F(WholeNumber, avgTalkMs, "avg_talk_ms")     \
  F(WholeNumber, missed, "missed")             \
  F(WholeNumber, offered, "offered")           \
  F(WholeNumber, talkMs, "talk_ms")
struct RingGroupTotals {
  TARN_RECORD(RingGroupTotals, TARN_RING_GROUP_TOTALS)
  TARN_RECORD_JSON(RingGroupTotals)
};

#define TARN_RING_GROUP_MEMBER_STATS(F)    \
  F(WholeNumber, answered, "answered")     \
  F(WholeNumber, avgTalkMs, "avg_talk_ms") \
  F(QString, name, "name")                 \
  F(QString, number, "number")             \
  F(WholeNumber, talkMs, "talk_ms")
struct RingGroupMemberStats {
  TARN_RECORD(RingGroupMemberStats, TARN_RING_GROUP_MEMBER_STATS)
  TARN_RECORD_JSON(RingGroupMemberStats)
};

#define TARN_RING_GROUP_REPORT_ROW(F)                \
  TARN_RING_GROUP_TOTALS(F)                          \
  F(QList<RingGroupMemberStats>, members, "members") \
  F(QString, name, "name")                           \
  F(QString, number, "number")                       \
  F(WholeNumber, otherAnswered, "other_answered")    \
  F(QString, ringGroupId, "ring_group_id")
struct RingGroupReportRow {
  TARN_RECORD(RingGroupReportRow, TARN_RING_GROUP_REPORT_ROW)
  TARN_RECORD_JSON(RingGroupReportRow)
};

#define TARN_RING_GROUP_REPORT(F)                       \
  F(WholeNumber, distinctAnswered, "distinct_answered") \
  F(WholeNumber, distinctCalls, "distinct_calls")       \
  F(QString, from, "from")                              \
  F(QList<RingGroupReportRow>, items, "items")          \
  F(RingGroupTotals, totals, "totals")                  \
  F(QString, until, "until")
struct RingGroupReport {
  TARN_RECORD(RingGroupReport, TARN_RING_GROUP_REPORT)
  TARN_RECORD_JSON(RingGroupReport)
};

#define TARN_SLA_TOTALS(F)                                  \
  F(WholeNumber, abandoned, "abandoned")                    \
  F(WholeNumber, answered, "answered")                      \
  F(WholeNumber, answeredInSla, "answered_in_sla")          \
  F(WholeNumber, avgWaitAnsweredMs, "avg_wait_answered_ms") \
  F(WholeNumber, handledOrLeft, "handled_or_left")          \
  F(WholeNumber, maxWaitMs, "max_wait_ms")                  \
  F(WholeNumber, offered, "offered")                        \
  F(WholeNumber, overflowExit, "overflow_exit")             \
  F(double, slaPct, "sla_pct")                              \
  F(WholeNumber, slaSecs, "sla_secs")
struct SlaTotals {
  TARN_RECORD(SlaTotals, TARN_SLA_TOTALS)
  TARN_RECORD_JSON(SlaTotals)
};

#define TARN_SLA_QUEUE_ROW(F)  \
  TARN_SLA_TOTALS(F)           \
  F(bool, deleted, "deleted")  \
  F(QString, name, "name")     \
  F(QString, number, "number") \
  F(QString, queueId, "queue_id")
struct SlaQueueRow {
  TARN_RECORD(SlaQueueRow, TARN_SLA_QUEUE_ROW)
  TARN_RECORD_JSON(SlaQueueRow)
};

#define TARN_SLA_REPORT(F)              \
  F(QString, from, "from")              \
  F(QList<SlaQueueRow>, items, "items") \
  F(SlaTotals, totals, "totals")        \
  F(QString, until, "until")
struct SlaReport {
  TARN_RECORD(SlaReport, TARN_SLA_REPORT)
  TARN_RECORD_JSON(SlaReport)
};

#define TARN_QUEUE_TOTALS(F)                                  \
  F(double, abandonRatePct, "abandon_rate_pct")               \
  F(WholeNumber, abandoned, "abandoned")                      \
  F(double, answerRatePct, "answer_rate_pct")                 \
  F(WholeNumber, answered, "answered")                        \
  F(WholeNumber, avgTalkMs, "avg_talk_ms")                    \
  F(WholeNumber, avgWaitAbandonedMs, "avg_wait_abandoned_ms") \
  F(WholeNumber, avgWaitAnsweredMs, "avg_wait_answered_ms")   \
  F(WholeNumber, exited, "exited")                            \
  F(WholeNumber, maxWaitMs, "max_wait_ms")                    \
  F(WholeNumber, offered, "offered")                          \
  F(WholeNumber, overflow, "overflow")                        \
  F(WholeNumber, talkMs, "talk_ms")
struct QueueTotals {
  TARN_RECORD(QueueTotals, TARN_QUEUE_TOTALS)
  TARN_RECORD_JSON(QueueTotals)
};

#define TARN_QUEUE_REPORT_ROW(F) \
  TARN_QUEUE_TOTALS(F)           \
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
  F(QueueTotals, totals, "totals")         \
  F(QString, until, "until")
struct QueueReport {
  TARN_RECORD(QueueReport, TARN_QUEUE_REPORT)
  TARN_RECORD_JSON(QueueReport)
};

struct KpiSnapshot {
  QueueReport queues;
  std::optional<SlaReport> sla;
};

// A local date-time as the server takes a period bound: UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ".
QString reportTimeText(const QDateTime& local);
// Local midnight at the start of the day of `now`.
QDateTime localMidnightOf(const QDateTime& now);
// Milliseconds as minutes ":" two-digit seconds, the seconds rounded half away from zero and no
// hour part (3 700 000 ms is 61:40, 59 500 ms is 1:00).
QString formatMinutesSeconds(qint64 ms);
// A percentage rounded to a whole number, halves away from zero (84.5 -> 85, 84.4 -> 84).
qint64 roundPercent(double pct);

// The bounds of a picked custom range of local days [first, last]: the end is local midnight
// after `last`; the start is local midnight of `first`, but never more than 366 calendar days
// before the end.
struct ReportBounds {
  QDateTime start;
  std::optional<QDateTime> end;
  bool operator==(const ReportBounds&) const = default;
};
ReportBounds customReportBounds(QDate first, QDate last);

}  // namespace tarn::contactcentre
