/*
 * Describes the server's upgrade data as typed records and offers the calls that fetch it and the
 * rules that interpret it. Each record comes from a field list macro that ties a C++ member to its
 * JSON key. UpgradesApi maps one method to each endpoint, and UpgradesRepository wraps those
 * methods and sorts their failures. The usual path is to load an UpgradeCheck and an UpgradeStatus
 * through the repository and hand both to the free functions, which decide whether an upgrade may
 * start and which notes apply.
 */
#pragma once
// The server's upgrades: its status, its last check for releases, a check now and an upgrade.
//   GET  /api/v1/system/upgrades             -> UpgradeStatus
//   GET  /api/v1/system/upgrades/available   ?lang -> UpgradeCheck (the last check's result)
//   POST /api/v1/system/upgrades/check       ?lang -> UpgradeCheck (checks now)
//   POST /api/v1/system/upgrades/upgrade     {version} -> UpgradeRequestReply
// A server without the interface (404 without an upgrade code, 405, 501, or a reply that does not
// read) gives UpgradeUnavailable from the two check calls; an unreadable status gives no status.
// Every other failure is an ApiError.
// Threading: event loop only.

#include "app/admin/people/failures/admin_failures.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace tarn::admin {

// Each F entry gives the type, the C++ member and the JSON key, so fromVersion belongs to
// "from_version". The result has to stay optional: its absence is what marks an upgrade as still
// running, and an empty string would count as finished.
#define TARN_RUNNING_UPGRADE(F)               \
  F(QString, detail, "detail")                \
  F(QString, fromVersion, "from_version")     \
  F(QString, phase, "phase")                  \
  F(QString, requestedBy, "requested_by")     \
  F(std::optional<QString>, result, "result") \
  F(QString, startedAt, "started_at")         \
  F(QString, updatedAt, "updated_at")         \
  F(QString, version, "version")
// Stands for the upgrade in progress as well as the last finished one; only result tells them
// apart.
struct RunningUpgrade {
  TARN_RECORD(RunningUpgrade, TARN_RUNNING_UPGRADE)
  TARN_RECORD_JSON(RunningUpgrade)
};

// Here result is a plain string, so its absence cannot signal a rollback in progress. A waiting
// rollback shows in UpgradeStatus::rollbackPending instead.
#define TARN_ROLLBACK_RECORD(F)           \
  F(QString, at, "at")                    \
  F(QString, requestedBy, "requested_by") \
  F(QString, result, "result")            \
  F(QString, snapshot, "snapshot")
struct RollbackRecord {
  TARN_RECORD(RollbackRecord, TARN_ROLLBACK_RECORD)
  TARN_RECORD_JSON(RollbackRecord)
};

// The days, window and lastAt stay as the server's text and are not parsed here. Only tz may be
// absent.
#define TARN_AUTO_UPDATE_SCHEDULE(F)    \
  F(QString, channel, "channel")        \
  F(QString, days, "days")              \
  F(bool, enabled, "enabled")           \
  F(QString, lastAt, "last_at")         \
  F(QString, lastDetail, "last_detail") \
  F(QString, lastResult, "last_result") \
  F(bool, notifyEmail, "notify_email")  \
  F(std::optional<QString>, tz, "tz")   \
  F(QString, window, "window")
struct AutoUpdateSchedule {
  TARN_RECORD(AutoUpdateSchedule, TARN_AUTO_UPDATE_SCHEDULE)
  TARN_RECORD_JSON(AutoUpdateSchedule)
};

// sizeKb is 64 bits wide; a 32-bit int would end at 2,147,483,647.
#define TARN_UPGRADE_SNAPSHOT(F)          \
  F(QString, createdAt, "created_at")     \
  F(QString, fromVersion, "from_version") \
  F(QString, id, "id")                    \
  F(qint64, sizeKb, "size_kb")            \
  F(QString, state, "state")              \
  F(QString, toVersion, "to_version")
struct UpgradeSnapshot {
  TARN_RECORD(UpgradeSnapshot, TARN_UPGRADE_SNAPSHOT)
  TARN_RECORD_JSON(UpgradeSnapshot)
};

// upgradePending and upgrade are separate signals, and isUpgradeBusy needs both: the first covers
// a request that has not started, the second an upgrade that has no result yet. A filled upgrade
// with a result describes the past and blocks nothing.
#define TARN_UPGRADE_STATUS(F)                                     \
  F(std::optional<AutoUpdateSchedule>, autoUpdate, "auto_update")  \
  F(bool, available, "available")                                  \
  F(std::optional<QString>, installedVersion, "installed_version") \
  F(std::optional<RollbackRecord>, lastRollback, "last_rollback")  \
  F(bool, rollbackPending, "rollback_pending")                     \
  F(bool, selfUpgrade, "self_upgrade")                             \
  F(QList<UpgradeSnapshot>, snapshots, "snapshots")                \
  F(std::optional<QString>, updatedAt, "updated_at")               \
  F(std::optional<RunningUpgrade>, upgrade, "upgrade")             \
  F(bool, upgradePending, "upgrade_pending")
struct UpgradeStatus {
  TARN_RECORD(UpgradeStatus, TARN_UPGRADE_STATUS)
  TARN_RECORD_JSON(UpgradeStatus)
};

// Items are raw text that may still hold bold and code marks; releaseNoteSpans splits such text
// into runs.
#define TARN_RELEASE_NOTES_SECTION(F) \
  F(QStringList, items, "items")      \
  F(QString, kind, "kind")
struct ReleaseNotesSection {
  TARN_RECORD(ReleaseNotesSection, TARN_RELEASE_NOTES_SECTION)
  TARN_RECORD_JSON(ReleaseNotesSection)
};

// The version is compared as exact text in justInstalledNotes, so it should not be trimmed or
// reformatted on the way in.
#define TARN_RELEASE_NOTES(F)                         \
  F(QString, date, "date")                            \
  F(QString, locale, "locale")                        \
  F(QList<ReleaseNotesSection>, sections, "sections") \
  F(std::optional<QString>, security, "security")     \
  F(std::optional<QString>, summary, "summary")       \
  F(QString, version, "version")
struct ReleaseNotes {
  TARN_RECORD(ReleaseNotes, TARN_RELEASE_NOTES)
  TARN_RECORD_JSON(ReleaseNotes)
};

// The status is kept as the server's string, and "available" is the value that canInstallUpgrade
// and notesToShow look for; with another value they give false and an empty list. latestVersion is
// optional, so test it before reading it, whereas installedVersion is a plain string.
#define TARN_UPGRADE_CHECK(F)                                       \
  F(QString, baseUrl, "base_url")                                   \
  F(QStringList, blockers, "blockers")                              \
  F(bool, canConfigure, "can_configure")                            \
  F(bool, canSelfUpgrade, "can_self_upgrade")                       \
  F(QString, channel, "channel")                                    \
  F(std::optional<QString>, checkedAt, "checked_at")                \
  F(QString, deployment, "deployment")                              \
  F(bool, direct, "direct")                                         \
  F(QList<ReleaseNotes>, earlierNotes, "earlier_notes")             \
  F(bool, enabled, "enabled")                                       \
  F(std::optional<QString>, error, "error")                         \
  F(std::optional<ReleaseNotes>, installedNotes, "installed_notes") \
  F(QString, installedVersion, "installed_version")                 \
  F(std::optional<QString>, latestCommit, "latest_commit")          \
  F(std::optional<QString>, latestVersion, "latest_version")        \
  F(QStringList, lockedByEnv, "locked_by_env")                      \
  F(QString, manualCommand, "manual_command")                       \
  F(QList<ReleaseNotes>, notes, "notes")                            \
  F(std::optional<QString>, notesUrl, "notes_url")                  \
  F(QString, status, "status")
struct UpgradeCheck {
  TARN_RECORD(UpgradeCheck, TARN_UPGRADE_CHECK)
  TARN_RECORD_JSON(UpgradeCheck)
};

// requestUpgrade decodes this reply and then drops it, so its fields do not reach the repository's
// callers.
#define TARN_UPGRADE_REQUEST_REPLY(F)     \
  F(bool, requested, "requested")         \
  F(QString, requestedAt, "requested_at") \
  F(QString, version, "version")
struct UpgradeRequestReply {
  TARN_RECORD(UpgradeRequestReply, TARN_UPGRADE_REQUEST_REPLY)
  TARN_RECORD_JSON(UpgradeRequestReply)
};

// Pending, or an upgrade without a result. A pending rollback alone is not busy.
bool isUpgradeBusy(const std::optional<UpgradeStatus>& status);
// Pass the status whenever there is one: without it a pending upgrade or rollback goes unnoticed,
// and the answer rests on the check alone.
bool canInstallUpgrade(const UpgradeCheck& check, const std::optional<UpgradeStatus>& status);
// Gives an empty list, not an error, when no release is available.
QList<ReleaseNotes> notesToShow(const UpgradeCheck& check);
// Needs both a finished upgrade and a check that already reports the new version. A check loaded
// before the upgrade still names the old version and yields nothing.
std::optional<ReleaseNotes> justInstalledNotes(const UpgradeCheck& check, const std::optional<UpgradeStatus>& status);

// For text of another shape, version holds the whole text and both optionals are empty, so version
// can be shown either way.
struct BuildVersion {
  QString version;
  // May be empty while commit is set, when the 14 digits do not form a real date; test each one
  // separately.
  std::optional<QDateTime> built;  // UTC
  std::optional<QString> commit;
  bool operator==(const BuildVersion&) const = default;
};
// "1.4.2+20260301120000.abc123f" -> {1.4.2, 2026-03-01 12:00:00 UTC, abc123f}; else the text.
BuildVersion parseBuildVersion(const QString& text);
// Plain, bold ("**…**") and code ("`…`") runs: [{text, kind: "plain" | "bold" | "code"}].
QVariantList releaseNoteSpans(const QString& text);
// The text key (after "app.admin_updates.") of a failed check or upgrade request, or "" for the
// console's own text of the error.
QString upgradeErrorKey(const core::ApiError& error);

// The thin layer over HTTP: its methods let send and decode failures through unsorted. Code that
// relies on UpgradeUnavailable or on an empty status has to go through UpgradesRepository.
class UpgradesApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<UpgradeStatus> getStatus() const;
  QCoro::Task<UpgradeCheck> getAvailable(std::optional<QString> lang) const;
  QCoro::Task<UpgradeCheck> check(std::optional<QString> lang) const;
  // The version goes into the request body exactly as given, so pass the server's own name for the
  // release, not a display form.
  QCoro::Task<UpgradeRequestReply> upgrade(QString version) const;
};

class UpgradesRepository {
 public:
  // A null client is accepted here; each method then fails with an ApiError when it is used.
  explicit UpgradesRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  // Reads the stored result of the last check, while checkNow makes the server look again. Both
  // return the same record and fail in the same ways, so a caller can handle them alike.
  QCoro::Task<UpgradeCheck> available(std::optional<QString> lang);
  QCoro::Task<UpgradeCheck> checkNow(std::optional<QString> lang);
  // None for a reply that does not read; an ApiError for an HTTP failure.
  QCoro::Task<std::optional<UpgradeStatus>> status();
  // Completes once the server has answered the request, not when the upgrade is done. Progress and
  // the final result have to be read through status().
  QCoro::Task<void> requestUpgrade(QString version);

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<UpgradesRepository>> upgradesRepositoryProvider;
// Holds a duration with its unit, so a timer can take it without converting from seconds.
extern const platform::Provider<std::chrono::milliseconds> upgradePollInterval;

}  // namespace tarn::admin
