/*
 * Turns a snapshot of the queue report and an optional service level report into ready-made tile
 * texts and queue lines, and keeps them current. The loader calls load, which reads the figures
 * since local midnight, sets the badge, replaces the held snapshot and derives both the tiles and
 * the list from it before it emits changed. A read that fails stops before any of these steps, so
 * badge, tiles and lines stay in step with each other.
 */
#include "app/contactcentre/supervisor/kpi_panel.h"

#include "app/contactcentre/supervisor/report_api.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::contactcentre {

QVariantMap kpiFigures(const KpiSnapshot& snapshot) {
  const QueueTotals& t = snapshot.queues.totals;
  // A percentage needs at least one graded call. With no report, or a report that counts 0 calls,
  // the tile shows "-" and not a misleading "0 %".
  const bool graded = snapshot.sla && snapshot.sla->totals.handledOrLeft.value() != 0;
  return {
      {QStringLiteral("offered"), QString::number(t.offered.value())},
      {QStringLiteral("answered"), QString::number(t.answered.value())},
      {QStringLiteral("abandoned"), QString::number(t.abandoned.value())},
      {QStringLiteral("abandonedTone"), t.abandoned.value() >= 1 ? QStringLiteral("missed") : QString()},
      {QStringLiteral("answerRate"), QString::number(roundPercent(t.answerRatePct)) + QStringLiteral(" %")},
      {QStringLiteral("wait"), formatMinutesSeconds(t.avgWaitAnsweredMs.value())},
      {QStringLiteral("talk"), formatMinutesSeconds(t.avgTalkMs.value())},
      {QStringLiteral("sla"), graded ? QString::number(roundPercent(snapshot.sla->totals.slaPct)) + QStringLiteral(" %")
                                     : QStringLiteral("-")}};
}

QList<KpiQueueRow> kpiQueueRows(const QueueReport& report) {
  QList<KpiQueueRow> rows;
  for (const QueueReportRow& r : report.items) {
    // Deleted queues get no line. The tiles use the report's own totals and are not summed from
    // these rows, so the lines need not add up to them.
    if (r.deleted) continue;
    rows.append({r.queueId, supervisorText(QStringLiteral("kpi_queue_line"),
                                           {{QStringLiteral("name"), r.name},
                                            {QStringLiteral("offered"), r.offered.value()},
                                            {QStringLiteral("answered"), r.answered.value()},
                                            {QStringLiteral("abandoned"), r.abandoned.value()}})});
  }
  return rows;
}

KpiPanelState::KpiPanelState(QObject* parent)
    : platform::ViewModel(parent),
      queues_(std::make_unique<platform::KeyedListModel<KpiQueueRow>>(
          [](const KpiQueueRow& r) { return r.queueId; },
          std::vector<platform::ListRole<KpiQueueRow>>{platform::listRole("queueId", &KpiQueueRow::queueId),
                                                       platform::listRole("line", &KpiQueueRow::line)})),
      loader_(*this, QStringLiteral("[supervisor] key figures"),
              {[this] { return load(); }, [this] { return data_.has_value(); }, [this] { emit changed(); }}) {}

// Ends the lifetime so that a load still waiting for its answer finds its guard false and leaves
// the destroyed members alone.
KpiPanelState::~KpiPanelState() { lifetime_.end(); }

void KpiPanelState::start() {
  if (loader_.started()) return;
  // The interval is optional, and without one the loader gets none either. An interval of 30 s
  // would reload these figures every 300 s.
  const std::optional<std::chrono::milliseconds> every = container().read(panelRefreshInterval);
  loader_.start(every ? std::optional(10 * *every) : std::nullopt);
}

void KpiPanelState::retry() { loader_.retry(); }

QCoro::Task<void> KpiPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<KpiRepository> kpis = container().read(kpiRepositoryProvider);
  // Today restarts at local midnight.
  const QDateTime from = localMidnightOf(core::nowFor(*this));
  std::optional<KpiSnapshot> got;
  auto attempt = platform::valueOrNothing([&] { return kpis->load(from); }, "supervisor", "key figures not read");
  got = co_await std::move(attempt);
  // The guard is tested first because loader_ belongs to this object and may be gone after the
  // wait.
  if (!alive || !loader_.finish(got.has_value())) co_return;
  // Clamped in 64 bits before the cast, so a count of 3,000,000,000 gives 1,000,000 and does not
  // overflow int; a negative one gives 0. This must come before got is moved from below.
  setWorkBadge(container(), SupervisorCount::missed,
               int(std::clamp<qint64>(got->queues.totals.abandoned.value(), 0, 1'000'000)));
  data_ = std::move(*got);
  figures_ = kpiFigures(*data_);
  try {
    // The model throws on a repeated id. That is caught here so that the new tiles are still
    // announced below.
    queues_->setItems(kpiQueueRows(data_->queues));
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[supervisor] queues not shown:" << e.what();  // a repeated id
  }
  emit changed();
}

}  // namespace tarn::contactcentre
