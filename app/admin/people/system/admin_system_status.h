/*
 * Declares the wire records, the REST groups that fetch them and the smaller value types that the
 * page draws. A wire record is a list macro whose rows give type, member and wire key; its struct
 * passes that list to TARN_RECORD, so a field is added or dropped in one row. Data goes from a
 * group's task into a wire record and from there into a page struct, for storage and trunks
 * through storageHealthOf and trunksOverviewOf. Nested records stand before the records that hold
 * them, because optional and by-value members need a complete type.
 */
#pragma once
// The server's system status: the replies of the storage, backup runs, certificates, disk space
// and trunks reads, and the small records the status page draws from them.
//   StorageApi.getStorageStatus          GET /api/v1/system/storage/status   -> StorageStatus
//   BackupsApi.listBackupRuns(limit)     GET /api/v1/system/backups/runs ?limit -> page of BackupRun
//   CertificatesApi.listCompany/SystemCertificates(cursor)
//                                        GET /api/v1/certificates | /api/v1/system/certificates
//                                        ?cursor &limit=200 -> page of ServerCertificate
//   SystemApi.getDiskSpace               GET /api/v1/system/disk-space       -> DiskSpaceReport
//   getTrunks(DashboardApi)              GET /api/v1/dashboard/trunks        -> TrunkReport
// Replies are read strictly: a missing or ill-typed required key fails the whole reply. The
// loaders (AdminRepository's loadStorageHealth, loadBackupRuns, loadCertificates, loadDiskSpace,
// loadTrunks) are guarded: callers see ApiError only. Nothing is cached.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/types/enums/server_model_enums.h"
#include "app/types/enums/wire_enum.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::contacts {
// A forward declaration is enough here, since getTrunks only takes a reference. Code that calls
// members of DashboardApi has to include its header.
class DashboardApi;
}

namespace tarn::admin {

// The type in a row is one macro argument, so a type with a bare comma, such as a two-parameter
// template, would be split in two; give such a type an alias first. std::optional marks what may
// be absent, which leaves status and trigger as the required keys.
#define TARN_BACKUP_RUN_BRIEF(F)                         \
  F(std::optional<qint64>, bytes, "bytes")               \
  F(std::optional<QString>, errorCode, "error_code")     \
  F(std::optional<QDateTime>, finishedAt, "finished_at") \
  F(std::optional<QDateTime>, startedAt, "started_at")   \
  F(QString, status, "status")                           \
  F(QString, trigger, "trigger")
struct BackupRunBrief {
  TARN_RECORD(BackupRunBrief, TARN_BACKUP_RUN_BRIEF)
  TARN_RECORD_JSON(BackupRunBrief)
};

// The last backup and the last verify share one shape, and either can be absent without the other.
// late and failures24h arrive ready made, so nothing here has to compare nextRunAt with the local
// clock.
#define TARN_BACKUP_OVERVIEW(F)                                 \
  F(bool, enabled, "enabled")                                   \
  F(qint64, failures24h, "failures_24h")                        \
  F(std::optional<BackupRunBrief>, lastBackup, "last_backup")   \
  F(std::optional<QDateTime>, lastSuccessAt, "last_success_at") \
  F(std::optional<BackupRunBrief>, lastVerify, "last_verify")   \
  F(bool, late, "late")                                         \
  F(std::optional<QDateTime>, nextRunAt, "next_run_at")         \
  F(QString, schedule, "schedule")                              \
  F(QString, target, "target")
struct BackupOverview {
  TARN_RECORD(BackupOverview, TARN_BACKUP_OVERVIEW)
  TARN_RECORD_JSON(BackupOverview)
};

// lastTestOk has three states: absent, true and false. A bare test of the optional asks only
// whether a result exists, so the value must be read separately.
#define TARN_STORAGE_DESTINATION(F)                       \
  F(bool, enabled, "enabled")                             \
  F(QString, id, "id")                                    \
  F(std::optional<QDateTime>, lastTestAt, "last_test_at") \
  F(std::optional<bool>, lastTestOk, "last_test_ok")      \
  F(QString, name, "name")                                \
  F(QString, provider, "provider")                        \
  F(std::optional<QString>, region, "region")             \
  F(QStringList, usedBy, "used_by")                       \
  F(bool, worm, "worm")
struct StorageDestination {
  TARN_RECORD(StorageDestination, TARN_STORAGE_DESTINATION)
  TARN_RECORD_JSON(StorageDestination)
};

#define TARN_COPY_RETENTION(F)           \
  F(qint64, keepDaily, "keep_daily")     \
  F(qint64, keepLast, "keep_last")       \
  F(qint64, keepMonthly, "keep_monthly") \
  F(qint64, keepWeekly, "keep_weekly")
struct CopyRetention {
  TARN_RECORD(CopyRetention, TARN_COPY_RETENTION)
  TARN_RECORD_JSON(CopyRetention)
};

// destinationId is required but destinationName is not, so a label needs a fallback. lastOk has
// three states as well: of three copies with true, false and no value, one succeeded, one failed
// and one has no result to count either way.
#define TARN_STORAGE_COPY(F)                                      \
  F(QString, destinationId, "destination_id")                     \
  F(std::optional<QString>, destinationName, "destination_name")  \
  F(bool, enabled, "enabled")                                     \
  F(qint64, everyHours, "every_hours")                            \
  F(QString, id, "id")                                            \
  F(std::optional<qint64>, lastBytes, "last_bytes")               \
  F(std::optional<QString>, lastErrorCode, "last_error_code")     \
  F(std::optional<QDateTime>, lastFinishedAt, "last_finished_at") \
  F(std::optional<qint64>, lastLocked, "last_locked")             \
  F(std::optional<bool>, lastOk, "last_ok")                       \
  F(std::optional<qint64>, lastSets, "last_sets")                 \
  F(std::optional<QDateTime>, lastStartedAt, "last_started_at")   \
  F(std::optional<QDateTime>, nextDueAt, "next_due_at")           \
  F(CopyRetention, retention, "retention")                        \
  F(qint64, version, "version")
struct StorageCopy {
  TARN_RECORD(StorageCopy, TARN_STORAGE_COPY)
  TARN_RECORD_JSON(StorageCopy)
};

// backups is held by value, so a reply without that object fails as a whole, even if copies and
// destinations are fine. health stays plain text, so a new word from the server still passes
// reading and has to be handled where it is shown.
#define TARN_STORAGE_STATUS(F)                               \
  F(BackupOverview, backups, "backups")                      \
  F(std::optional<QDateTime>, checkedAt, "checked_at")       \
  F(QList<StorageCopy>, copies, "copies")                    \
  F(QList<StorageDestination>, destinations, "destinations") \
  F(QString, health, "health")                               \
  F(std::optional<QString>, manifestKey, "manifest_key")
struct StorageStatus {
  TARN_RECORD(StorageStatus, TARN_STORAGE_STATUS)
  TARN_RECORD_JSON(StorageStatus)
};

// "details" (any JSON value) is not kept: nothing here reads it.
#define TARN_BACKUP_RUN(F)                               \
  F(std::optional<QString>, backupId, "backup_id")       \
  F(std::optional<qint64>, bytes, "bytes")               \
  F(std::optional<QString>, errorCode, "error_code")     \
  F(std::optional<QDateTime>, finishedAt, "finished_at") \
  F(QString, id, "id")                                   \
  F(QString, kind, "kind")                               \
  F(std::optional<QDateTime>, startedAt, "started_at")   \
  F(QString, status, "status")                           \
  F(QString, trigger, "trigger")
// Unlike BackupRunBrief this has an id and a kind, so runs of different kinds can share one list.
// A run may lack startedAt, finishedAt or both, so check them before working out a duration.
struct BackupRun {
  TARN_RECORD(BackupRun, TARN_BACKUP_RUN)
  TARN_RECORD_JSON(BackupRun)
};

// The twin has its own notAfter, renewAfter and failure count, which need not agree with those of
// the certificate that holds it. Only renewalFailures is required.
#define TARN_CERTIFICATE_RSA_TWIN(F)                                 \
  F(std::optional<QString>, fingerprintSha256, "fingerprint_sha256") \
  F(std::optional<QString>, issuer, "issuer")                        \
  F(std::optional<QString>, keyType, "key_type")                     \
  F(std::optional<QString>, lastErrorCode, "last_error_code")        \
  F(std::optional<QDateTime>, notAfter, "not_after")                 \
  F(std::optional<QDateTime>, renewAfter, "renew_after")             \
  F(qint64, renewalFailures, "renewal_failures")
struct CertificateRsaTwin {
  TARN_RECORD(CertificateRsaTwin, TARN_CERTIFICATE_RSA_TWIN)
  TARN_RECORD_JSON(CertificateRsaTwin)
};

// Company and system certificates arrive in this same shape, and no field tells which list one
// came from. The caller has to remember that while it still knows which call it made.
#define TARN_SERVER_CERTIFICATE(F)                                   \
  F(QStringList, domains, "domains")                                 \
  F(std::optional<QString>, fingerprintSha256, "fingerprint_sha256") \
  F(QString, id, "id")                                               \
  F(bool, isDefault, "is_default")                                   \
  F(std::optional<QString>, issuer, "issuer")                        \
  F(std::optional<QString>, keyType, "key_type")                     \
  F(std::optional<QDateTime>, lastErrorAt, "last_error_at")          \
  F(std::optional<QString>, lastErrorCode, "last_error_code")        \
  F(std::optional<QDateTime>, lastRenewedAt, "last_renewed_at")      \
  F(QString, name, "name")                                           \
  F(std::optional<QDateTime>, notAfter, "not_after")                 \
  F(std::optional<QDateTime>, notBefore, "not_before")               \
  F(std::optional<QDateTime>, renewAfter, "renew_after")             \
  F(qint64, renewalFailures, "renewal_failures")                     \
  F(std::optional<CertificateRsaTwin>, rsaTwin, "rsa_twin")          \
  F(std::optional<QString>, serial, "serial")                        \
  F(QString, source, "source")                                       \
  F(QString, status, "status")                                       \
  F(qint64, version, "version")
struct ServerCertificate {
  TARN_RECORD(ServerCertificate, TARN_SERVER_CERTIFICATE)
  TARN_RECORD_JSON(ServerCertificate)
};

// freePercent is a whole number, so it can read 0 while freeBytes is still above zero.
#define TARN_DISK_VOLUME(F)              \
  F(qint64, freeBytes, "free_bytes")     \
  F(qint64, freePercent, "free_percent") \
  F(QString, path, "path")               \
  F(qint64, totalBytes, "total_bytes")
struct DiskVolume {
  TARN_RECORD(DiskVolume, TARN_DISK_VOLUME)
  TARN_RECORD_JSON(DiskVolume)
};

// The list comes wrapped in an object under "items" and without a cursor, so there is no further
// page to ask for.
#define TARN_DISK_SPACE_REPORT(F) F(QList<DiskVolume>, items, "items")
struct DiskSpaceReport {
  TARN_RECORD(DiskSpaceReport, TARN_DISK_SPACE_REPORT)
  TARN_RECORD_JSON(DiskSpaceReport)
};

#define TARN_TRUNK_SUMMARY(F)     \
  F(qint64, disabled, "disabled") \
  F(qint64, problem, "problem")   \
  F(qint64, total, "total")       \
  F(qint64, unknown, "unknown")   \
  F(qint64, up, "up")
struct TrunkSummary {
  TARN_RECORD(TrunkSummary, TARN_TRUNK_SUMMARY)
  TARN_RECORD_JSON(TrunkSummary)
};

// expiresAt is kept as the text that was sent. Unlike the QDateTime fields of the other records,
// it is not checked as a date when the reply is read.
#define TARN_TRUNK_REGISTRATION(F)                   \
  F(std::optional<QString>, expiresAt, "expires_at") \
  F(std::optional<QString>, lastError, "last_error") \
  F(QString, state, "state")
struct TrunkRegistration {
  TARN_RECORD(TrunkRegistration, TARN_TRUNK_REGISTRATION)
  TARN_RECORD_JSON(TrunkRegistration)
};

// state is a wire enum, while kind and transport stay plain text. failures, lastRttMs and
// lastCheckedAt may be absent, which is not the same as zero, and registration is missing as a
// whole when there is none.
#define TARN_TRUNK_INFO(F)                                          \
  F(bool, enabled, "enabled")                                       \
  F(std::optional<qint64>, failures, "failures")                    \
  F(bool, healthChecked, "health_checked")                          \
  F(QString, host, "host")                                          \
  F(QString, id, "id")                                              \
  F(QString, kind, "kind")                                          \
  F(std::optional<QString>, lastCheckedAt, "last_checked_at")       \
  F(std::optional<qint64>, lastRttMs, "last_rtt_ms")                \
  F(qint64, maxChannels, "max_channels")                            \
  F(QString, name, "name")                                          \
  F(qint64, optionsIntervalSecs, "options_interval_secs")           \
  F(std::optional<TrunkRegistration>, registration, "registration") \
  F(types::WireEnum<types::TrunkState>, state, "state")             \
  F(QString, transport, "transport")
struct TrunkInfo {
  TARN_RECORD(TrunkInfo, TARN_TRUNK_INFO)
  TARN_RECORD_JSON(TrunkInfo)
};

// The summary is sent beside the items and truncated says whether the list was cut, so take totals
// from the summary and not from items.size().
#define TARN_TRUNK_REPORT(F)              \
  F(QString, generatedAt, "generated_at") \
  F(QList<TrunkInfo>, items, "items")     \
  F(TrunkSummary, summary, "summary")     \
  F(bool, truncated, "truncated")
struct TrunkReport {
  TARN_RECORD(TrunkReport, TARN_TRUNK_REPORT)
  TARN_RECORD_JSON(TrunkReport)
};

// The groups only inherit the constructors of RestGroup and add no state of their own.
class StorageApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // A QCoro task starts running at the call and hands over its result or exception at co_await.
  // Dropping the task unawaited therefore loses the error too.
  QCoro::Task<StorageStatus> getStorageStatus() const;
};
class BackupsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // Fetches a single page: limit bounds that page, not the whole list, and the cursor picks where
  // it starts.
  QCoro::Task<core::CursorPage<BackupRun>> listBackupRuns(std::optional<QString> cursor, int limit) const;
};
class CertificatesApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // This list and the system list are paged separately, so each needs its own run of cursors.
  QCoro::Task<core::CursorPage<ServerCertificate>> listCompanyCertificates(std::optional<QString> cursor,
                                                                           int limit) const;
  QCoro::Task<core::CursorPage<ServerCertificate>> listSystemCertificates(std::optional<QString> cursor,
                                                                          int limit) const;
};
class SystemApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<DiskSpaceReport> getDiskSpace() const;
};
// The dashboard is taken by reference, so it must stay alive until the task has finished.
QCoro::Task<TrunkReport> getTrunks(const contacts::DashboardApi& dashboard);

// What the page draws.
struct StorageHealth {
  // A word, not a text. The English table has the endings ok, healthy, warning and failing for its
  // health keys.
  QString health;
  bool late = false;
  qint64 failures = 0;
  // copiesOk and the length of failedCopies need not add up to copiesTotal, because a copy's
  // lastOk may be absent.
  int copiesTotal = 0;
  int copiesOk = 0;
  QStringList failedCopies;
  bool operator==(const StorageHealth&) const = default;
};
// Leaves out backupId and trigger of BackupRun, so two runs that differ only there compare equal.
struct BackupRunItem {
  QString id, kind, status;
  std::optional<QDateTime> startedAt, finishedAt;
  std::optional<QString> errorCode;
  std::optional<qint64> bytes;
  bool operator==(const BackupRunItem&) const = default;
};
struct CertificateItem {
  QString id, name;
  QStringList domains;
  QString status;
  // Tells the two certificate lists apart, since ServerCertificate has no field for it.
  bool isSystem = false;
  // Without a value there is no expiry to count days to.
  std::optional<QDateTime> notAfter;
  bool operator==(const CertificateItem&) const = default;
};
struct DiskItem {
  QString path;
  // The initializers matter: without them a default-made item would hold indeterminate numbers,
  // and comparing two would be meaningless.
  qint64 freeBytes = 0, totalBytes = 0, freePercent = 0;
  bool operator==(const DiskItem&) const = default;
};
// Holds only what is drawn, so a new round-trip time or check time alone does not make two items
// differ.
struct TrunkItem {
  QString id, name, state;  // state: a wire value; one not known reads "not_reported"
  bool operator==(const TrunkItem&) const = default;
};
struct TrunksOverview {
  QList<TrunkItem> trunks;
  // Kept apart from the list, so total can be larger than trunks.size().
  qint64 total = 0, up = 0;
  bool operator==(const TrunksOverview&) const = default;
};

// The result holds values only, so the status may be dropped afterwards.
StorageHealth storageHealthOf(const StorageStatus& status);
TrunksOverview trunksOverviewOf(const TrunkReport& report);
// The first match among the seven wire values, else unknown.
types::TrunkState decodeTrunkState(const QString& wire);

}  // namespace tarn::admin
