/*
 * Sends the report requests as GET calls and turns each reply into a typed report or, for the
 * export, raw bytes. ReportsApi takes texts that are ready for the query and does the sending; the
 * two repositories stand above it, turn date-times into UTC text and pass nullopt for the filters
 * they do not use. Failures travel up as exceptions through each co_await, except for the service
 * level in KpiRepository::load, which is tried after the queue report and may stay empty. The two
 * providers build the repositories around the API client.
 */
#include "app/contactcentre/supervisor/report_api.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_path.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QDebug>

namespace tarn::contactcentre {

namespace {

// The path is returned by value, built while the temporary it comes from still exists, so callers
// can add segments to it or pass it on.
core::ApiPath reportPath(const char* name) {
  return std::move(core::ApiPath(QStringLiteral("reports")).seg(QLatin1String(name)));
}

}  // namespace

// The parameters are taken by value, so the coroutine owns the texts while the request is under
// way, whatever the caller does with its own.
QCoro::Task<RingGroupReport> ReportsApi::ringGroups(QString from, std::optional<QString> until,
                                                    std::optional<QString> siteId) const {
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("GET"), reportPath("ring-groups"),
              {{QStringLiteral("from"), from}, {QStringLiteral("until"), until}, {QStringLiteral("site_id"), siteId}}));
  const platform::Response reply = co_await std::move(sending);
  co_return RingGroupReport::fromJson(objectOf(reply));
}

QCoro::Task<SlaReport> ReportsApi::sla(QString from, std::optional<QString> until, std::optional<QString> basis,
                                       std::optional<QString> siteId) const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), reportPath("sla"),
                                                         {{QStringLiteral("from"), from},
                                                          {QStringLiteral("until"), until},
                                                          {QStringLiteral("basis"), basis},
                                                          {QStringLiteral("site_id"), siteId}}));
  const platform::Response reply = co_await std::move(sending);
  co_return SlaReport::fromJson(objectOf(reply));
}

QCoro::Task<QueueReport> ReportsApi::queues(QString from, std::optional<QString> until, std::optional<QString> basis,
                                            std::optional<QString> siteId) const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), reportPath("queues"),
                                                         {{QStringLiteral("from"), from},
                                                          {QStringLiteral("until"), until},
                                                          {QStringLiteral("basis"), basis},
                                                          {QStringLiteral("site_id"), siteId}}));
  const platform::Response reply = co_await std::move(sending);
  co_return QueueReport::fromJson(objectOf(reply));
}

QCoro::Task<QByteArray> ReportsApi::exportRingGroups(QString format, QString from, std::optional<QString> until) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), std::move(reportPath("ring-groups").seg(QStringLiteral("export"))),
              {{QStringLiteral("format"), format}, {QStringLiteral("from"), from}, {QStringLiteral("until"), until}});
  // Must be set before the request is moved into send. The body is then taken from reply.bytes and
  // not read as a JSON object like the other reports.
  request.responseType = platform::ResponseType::bytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  // The bytes go up as received; the report page checks them with exportMatchesFormat.
  co_return reply.bytes;
}

// An absent until stays absent instead of becoming an empty text, so the query carries no until at
// all.
QCoro::Task<RingGroupReport> ReportsRepository::ringGroups(QDateTime from, std::optional<QDateTime> until) const {
  QCoro::Task<RingGroupReport> reading = api_->group<ReportsApi>().ringGroups(
      reportTimeText(from), until ? std::optional(reportTimeText(*until)) : std::nullopt, std::nullopt);
  co_return co_await std::move(reading);
}

QCoro::Task<QByteArray> ReportsRepository::exportRingGroups(QDateTime from, QString format,
                                                            std::optional<QDateTime> until) const {
  QCoro::Task<QByteArray> fetching = api_->group<ReportsApi>().exportRingGroups(
      std::move(format), reportTimeText(from), until ? std::optional(reportTimeText(*until)) : std::nullopt);
  co_return co_await std::move(fetching);
}

QCoro::Task<SlaReport> ReportsRepository::slaSince(QDateTime from) const {
  QCoro::Task<SlaReport> reading =
      api_->group<ReportsApi>().sla(reportTimeText(from), std::nullopt, std::nullopt, std::nullopt);
  co_return co_await std::move(reading);
}

QCoro::Task<KpiSnapshot> KpiRepository::load(QDateTime from) const {
  const QString since = reportTimeText(from);
  ReportsApi& reports = api_->group<ReportsApi>();
  // Awaited before the service level is asked for: if the queue report fails, the load ends here
  // and no second request is sent. Both requests use the same since text, so their periods start
  // at the same instant.
  QCoro::Task<QueueReport> reading = reports.queues(since, std::nullopt, std::nullopt, std::nullopt);
  KpiSnapshot snapshot;
  snapshot.queues = co_await std::move(reading);
  // The lambda holds since by reference, which works because since lives in this coroutine's frame
  // until the await below is done.
  auto attempt = platform::valueOrNothing([&] { return reports.sla(since, std::nullopt, std::nullopt, std::nullopt); },
                                          "supervisor", "service level not read");
  snapshot.sla = co_await std::move(attempt);  // the figures show without it
  co_return snapshot;
}

// The extern declaration in the header gives this const external linkage; without it the provider
// would be private to this file.
const platform::Provider<std::shared_ptr<ReportsRepository>> reportsRepositoryProvider(
    QStringLiteral("reportsRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<ReportsRepository>(ref.watch(core::apiClientProvider)); });
const platform::Provider<std::shared_ptr<KpiRepository>> kpiRepositoryProvider(
    QStringLiteral("kpiRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<KpiRepository>(ref.watch(core::apiClientProvider)); });

}  // namespace tarn::contactcentre
