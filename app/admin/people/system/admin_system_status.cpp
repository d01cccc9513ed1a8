/*
 * Fetches system status data over the REST API and reduces it to the smaller item types that the
 * status cards use. The API group methods build a path and hand it to getObject or getPage, which
 * send the GET and decode the JSON reply. The AdminRepository loaders call these inside
 * core::guardAdminCall and map the records to items. Trunks come from the dashboard group through
 * getTrunks; the other areas have their own groups. The loaders keep no results, so a new call
 * sends a new request.
 */
#include "app/admin/people/system/admin_system_status.h"

#include "app/admin/people/alerts/admin_alerts.h"
#include "app/core/directory/dashboard_api.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/record_io.h"

namespace tarn::admin {

TARN_RECORD_DEFINE(BackupRunBrief)
TARN_RECORD_DEFINE(BackupOverview)
TARN_RECORD_DEFINE(StorageDestination)
TARN_RECORD_DEFINE(CopyRetention)
TARN_RECORD_DEFINE(StorageCopy)
TARN_RECORD_DEFINE(StorageStatus)
TARN_RECORD_DEFINE(BackupRun)
TARN_RECORD_DEFINE(CertificateRsaTwin)
TARN_RECORD_DEFINE(ServerCertificate)
TARN_RECORD_DEFINE(DiskVolume)
TARN_RECORD_DEFINE(DiskSpaceReport)
TARN_RECORD_DEFINE(TrunkSummary)
TARN_RECORD_DEFINE(TrunkRegistration)
TARN_RECORD_DEFINE(TrunkInfo)
TARN_RECORD_DEFINE(TrunkReport)

namespace {

// The path and query are taken by value and so live in the coroutine's frame. The group is a
// reference and must outlive the returned task.
template <typename T>
QCoro::Task<T> getObject(const core::RestGroup& group, core::ApiPath path, core::OptionalPairs query = {}) {
  QCoro::Task<platform::Response> sending = group.send(group.compose(QStringLiteral("GET"), path, query));
  const platform::Response reply = co_await std::move(sending);
  co_return T::fromJson(core::RestGroup::objectOf(reply));
}

// Reads a single page. A caller that wants the whole list has to pass the next cursor itself, as
// loadCertificates does through collectPages20. The group must outlive the task here too.
template <typename T>
QCoro::Task<core::CursorPage<T>> getPage(const core::RestGroup& group, core::ApiPath path,
                                         std::optional<QString> cursor, int limit) {
  QCoro::Task<platform::Response> sending = group.send(
      group.compose(QStringLiteral("GET"), path,
                    {{QStringLiteral("cursor"), cursor}, {QStringLiteral("limit"), QString::number(limit)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<T>::fromJson(core::RestGroup::objectOf(reply));
}

// The second segment is optional: ("storage", "status") gives system, storage, status, while
// ("certificates") stops after two segments.
core::ApiPath systemPath(const char* a, const char* b = nullptr) {
  core::ApiPath p(QStringLiteral("system"));
  p.seg(QLatin1String(a));
  if (b) p.seg(QLatin1String(b));
  return p;
}

}  // namespace

QCoro::Task<StorageStatus> StorageApi::getStorageStatus() const {
  return getObject<StorageStatus>(*this, systemPath("storage", "status"));
}

QCoro::Task<core::CursorPage<BackupRun>> BackupsApi::listBackupRuns(std::optional<QString> cursor, int limit) const {
  return getPage<BackupRun>(*this, systemPath("backups", "runs"), std::move(cursor), limit);
}

// Differs from the system list below just in its path. The records have the same type, so the
// caller has to remember which list a certificate came from.
QCoro::Task<core::CursorPage<ServerCertificate>> CertificatesApi::listCompanyCertificates(std::optional<QString> cursor,
                                                                                          int limit) const {
  return getPage<ServerCertificate>(*this, core::ApiPath(QStringLiteral("certificates")), std::move(cursor), limit);
}

QCoro::Task<core::CursorPage<ServerCertificate>> CertificatesApi::listSystemCertificates(std::optional<QString> cursor,
                                                                                         int limit) const {
  return getPage<ServerCertificate>(*this, systemPath("certificates"), std::move(cursor), limit);
}

QCoro::Task<DiskSpaceReport> SystemApi::getDiskSpace() const {
  return getObject<DiskSpaceReport>(*this, systemPath("disk-space"));
}

// A free function because it works on the dashboard group, which belongs to another module.
QCoro::Task<TrunkReport> getTrunks(const contacts::DashboardApi& dashboard) {
  core::ApiPath path(QStringLiteral("dashboard"));
  path.seg(QStringLiteral("trunks"));
  return getObject<TrunkReport>(dashboard, path);
}

StorageHealth storageHealthOf(const StorageStatus& s) {
  StorageHealth h;
  h.health = s.health;
  h.late = s.backups.late;
  h.failures = s.backups.failures24h;
  h.copiesTotal = int(s.copies.size());
  // lastOk has three states, and a copy without a result matches neither test. With one good, one
  // failed and one unreported copy, the total is 3, copiesOk is 1 and failedCopies has one entry,
  // so good and failed need not add up to the total.
  for (const StorageCopy& c : s.copies) {
    if (c.lastOk == true) ++h.copiesOk;
    // Falls back to the destination's id so that a failed copy without a name can still be told
    // apart.
    if (c.lastOk == false) h.failedCopies.append(c.destinationName.value_or(c.destinationId));
  }
  return h;
}

types::TrunkState decodeTrunkState(const QString& wire) {
  using types::TrunkState;
  // Compares against toWire instead of a second table of strings, so the spelling is kept in one
  // place. A new state must be added to this list, or it decodes as unknownValue.
  for (TrunkState m : {TrunkState::up, TrunkState::down, TrunkState::registering, TrunkState::registrationFailed,
                       TrunkState::unregistered, TrunkState::disabled, TrunkState::notReported})
    if (types::toWire(m) == wire) return m;
  return TrunkState::unknownValue;
}

TrunksOverview trunksOverviewOf(const TrunkReport& r) {
  TrunksOverview o;
  for (const TrunkInfo& t : r.items) {
    const types::TrunkState state = t.state.value();
    // An unknown state is replaced before toWire is asked for its text, so trunkStatePill gets a
    // word it has a text for.
    o.trunks.append({t.id, t.name,
                     state == types::TrunkState::unknownValue ? QStringLiteral("not_reported") : types::toWire(state)});
  }
  // Both counts are taken from the reply's summary, not counted from the items, so they need not
  // match the length of the trunk list.
  o.total = r.summary.total;
  o.up = r.summary.up;
  return o;
}

// --- the repository's loaders

QCoro::Task<StorageHealth> AdminRepository::loadStorageHealth() {
  // The local copy keeps the client alive for the whole request, even if the repository goes away
  // meanwhile; nothing after this line uses this. The other loaders do the same.
  std::shared_ptr<core::ApiClient> api = api_;
  // The mapping runs inside the guarded call as well, so an error thrown while reading or while
  // converting passes through guardAdminCall before it reaches the caller.
  QCoro::Task<StorageHealth> guarded = core::guardAdminCall<StorageHealth>([api]() -> QCoro::Task<StorageHealth> {
    QCoro::Task<StorageStatus> reading = api->group<StorageApi>().getStorageStatus();
    co_return storageHealthOf(co_await std::move(reading));
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<BackupRunItem>> AdminRepository::loadBackupRuns(int limit) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<QList<BackupRunItem>> guarded =
      core::guardAdminCall<QList<BackupRunItem>>([api, limit]() -> QCoro::Task<QList<BackupRunItem>> {
        // Asks for the first page alone, with no cursor, so runs beyond the limit are not seen.
        // The order of the reply is kept, and summariseBackups depends on it when it picks the
        // first run of a kind.
        QCoro::Task<core::CursorPage<BackupRun>> reading = api->group<BackupsApi>().listBackupRuns(std::nullopt, limit);
        const core::CursorPage<BackupRun> page = co_await std::move(reading);
        QList<BackupRunItem> out;
        for (const BackupRun& r : page.items)
          out.append({r.id, r.kind, r.status, r.startedAt, r.finishedAt, r.errorCode, r.bytes});
        co_return out;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<CertificateItem>> AdminRepository::loadCertificates(bool companyScope, bool systemScope) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<QList<CertificateItem>> guarded = core::guardAdminCall<QList<CertificateItem>>(
      [api, companyScope, systemScope]() -> QCoro::Task<QList<CertificateItem>> {
        QList<CertificateItem> out;
        // The system flag comes from the list being read, since the record itself is not asked for
        // its scope. It later decides between the install and the company pill.
        auto append = [&out](const QList<ServerCertificate>& list, bool system) {
          for (const ServerCertificate& c : list) out.append({c.id, c.name, c.domains, c.status, system, c.notAfter});
        };
        const CertificatesApi& certificates = api->group<CertificatesApi>();
        // The lists are read one after the other, company first, and appear in that order. With
        // both flags false no request is sent and the result is empty. If the second walk throws,
        // the certificates of the first are dropped with it, so the card shows an error rather
        // than half a list.
        if (companyScope) {
          QCoro::Task<QList<ServerCertificate>> walking =
              core::collectPages20<ServerCertificate>([&certificates](std::optional<QString> cursor) {
                // The walk calls this again with the cursor for the next page; 200 is the page
                // size, not a cap on the result.
                return certificates.listCompanyCertificates(std::move(cursor), 200);
              });
          append(co_await std::move(walking), false);
        }
        if (systemScope) {
          QCoro::Task<QList<ServerCertificate>> walking =
              core::collectPages20<ServerCertificate>([&certificates](std::optional<QString> cursor) {
                return certificates.listSystemCertificates(std::move(cursor), 200);
              });
          append(co_await std::move(walking), true);
        }
        co_return out;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<DiskItem>> AdminRepository::loadDiskSpace() {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<QList<DiskItem>> guarded = core::guardAdminCall<QList<DiskItem>>([api]() -> QCoro::Task<QList<DiskItem>> {
    QCoro::Task<DiskSpaceReport> reading = api->group<SystemApi>().getDiskSpace();
    const DiskSpaceReport report = co_await std::move(reading);
    QList<DiskItem> out;
    // Figures are passed on as reported. freePercent is not worked out from the byte counts, so
    // the low mark on the card follows the server's number.
    for (const DiskVolume& v : report.items) out.append({v.path, v.freeBytes, v.totalBytes, v.freePercent});
    co_return out;
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<TrunksOverview> AdminRepository::loadTrunks() {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<TrunksOverview> guarded = core::guardAdminCall<TrunksOverview>([api]() -> QCoro::Task<TrunksOverview> {
    // Goes through the dashboard group, so it is the one loader here whose path does not start at
    // system or certificates.
    QCoro::Task<TrunkReport> reading = getTrunks(api->group<contacts::DashboardApi>());
    co_return trunksOverviewOf(co_await std::move(reading));
  });
  co_return co_await std::move(guarded);
}

}  // namespace tarn::admin
