#pragma once
// The reports REST group and the services the report views reach it through.
//   ReportsApi        GET /api/v1/reports/ring-groups, /sla, /queues (?from &until &basis
//                     &site_id, each left out when absent); every reply must parse whole
//   ReportsRepository the ring-group report for local bounds, and its export as a file
//                     (GET .../ring-groups/export ?format &from [&until], the raw bytes)
//   KpiRepository     today's queue report, then the service level, whose failure only leaves
//                     it out
// Threading: event loop only.

#include "app/contactcentre/supervisor/report_records.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

class ReportsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<RingGroupReport> ringGroups(QString from, std::optional<QString> until,
                                          std::optional<QString> siteId) const;
  QCoro::Task<SlaReport> sla(QString from, std::optional<QString> until, std::optional<QString> basis,
                             std::optional<QString> siteId) const;
  QCoro::Task<QueueReport> queues(QString from, std::optional<QString> until, std::optional<QString> basis,
                                  std::optional<QString> siteId) const;
  // The body bytes; empty when the reply has none.
  QCoro::Task<QByteArray> exportRingGroups(QString format, QString from, std::optional<QString> until) const;
};

class ReportsRepository {
 public:
  explicit ReportsRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<RingGroupReport> ringGroups(QDateTime from, std::optional<QDateTime> until) const;
  // format: "csv", "xlsx" or "pdf".
  QCoro::Task<QByteArray> exportRingGroups(QDateTime from, QString format, std::optional<QDateTime> until) const;
  // The service levels since a local time (the wallboard's).
  QCoro::Task<SlaReport> slaSince(QDateTime from) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

class KpiRepository {
 public:
  explicit KpiRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<KpiSnapshot> load(QDateTime from) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<ReportsRepository>> reportsRepositoryProvider;
extern const platform::Provider<std::shared_ptr<KpiRepository>> kpiRepositoryProvider;

}  // namespace tarn::contactcentre
