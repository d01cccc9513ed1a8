#pragma once
// The alerts of the console: the server's recent events and its firing rule alerts merged into
// one feed, newest first, and the administrator's alert notification kinds.
//   GET /api/v1/app-alerts               -> AppAlerts (core::fetchAppAlerts)
//   GET /api/v1/system/alerts?state=firing&limit=50[&locale=]  -> SystemAlertPage (first page)
//   GET|PUT /api/v1/me/admin-alerts      -> AlertSubscription
// AdminRepository runs every call inside guardAdminCall, so callers only see ApiError.
// firingAlertsCountProvider: the firing rule alerts of that feed (at most 50), 0 without the
// alerts tab, without "system.settings:read" or on any failure; nothing is fetched without the tab.

#include "app/admin/people/console/admin_gate.h"
#include "app/core/directory/app_alerts.h"
#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::admin {

#define TARN_SYSTEM_ALERT(F)                           \
  F(std::optional<QString>, ackedAt, "acked_at")       \
  F(std::optional<QString>, ackedBy, "acked_by")       \
  F(QString, detail, "detail")                         \
  F(QString, firstFiredAt, "first_fired_at")           \
  F(QString, id, "id")                                 \
  F(QString, lastSeenAt, "last_seen_at")               \
  F(QJsonObject, messageArgs, "message_args")          \
  F(QString, messageKey, "message_key")                \
  F(std::optional<QString>, resolvedAt, "resolved_at") \
  F(QString, rule, "rule")                             \
  F(QString, severity, "severity")                     \
  F(QString, state, "state")                           \
  F(QString, subject, "subject")                       \
  F(QString, summary, "summary")                       \
  F(std::optional<double>, value, "value")

struct SystemAlert {
  TARN_RECORD(SystemAlert, TARN_SYSTEM_ALERT)
  TARN_RECORD_JSON(SystemAlert)
};

#define TARN_FIRING_COUNTS(F)  \
  F(int, critical, "critical") \
  F(int, info, "info")         \
  F(int, warning, "warning")

struct FiringCounts {
  TARN_RECORD(FiringCounts, TARN_FIRING_COUNTS)
  TARN_RECORD_JSON(FiringCounts)
};

#define TARN_SYSTEM_ALERT_PAGE(F)       \
  F(FiringCounts, firing, "firing")     \
  F(QList<SystemAlert>, items, "items") \
  F(std::optional<QString>, nextCursor, "next_cursor")

struct SystemAlertPage {
  TARN_RECORD(SystemAlertPage, TARN_SYSTEM_ALERT_PAGE)
  TARN_RECORD_JSON(SystemAlertPage)
};

// The app alerts' records are core's (app/core/directory/app_alerts.h).
using core::AppAlertItem;
using core::AppAlerts;

#define TARN_ALERT_KIND_SETTING(F) \
  F(bool, enabled, "enabled")      \
  F(QString, kind, "kind")

struct AlertKindSetting {
  TARN_RECORD(AlertKindSetting, TARN_ALERT_KIND_SETTING)
  TARN_RECORD_JSON(AlertKindSetting)
};

#define TARN_ALERT_SUBSCRIPTION(F)           \
  F(QList<AlertKindSetting>, kinds, "kinds") \
  F(std::optional<QList<AlertKindSetting>>, mail, "mail")

struct AlertSubscription {
  TARN_RECORD(AlertSubscription, TARN_ALERT_SUBSCRIPTION)
  TARN_RECORD_JSON(AlertSubscription)
};

// One row of the merged feed.
struct AlertFeedEntry {
  QString id;
  QString kind;  // the app alert's kind, or the rule's name
  QDateTime time;
  bool system = false;
  QString subject;
  QString summary;
  QString detail;
  QString severity;
  bool firing = false;
  bool operator==(const AlertFeedEntry&) const = default;
};

AlertFeedEntry feedEntryOf(const AppAlertItem& item, const QDateTime& now);
AlertFeedEntry feedEntryOf(const SystemAlert& alert, const QDateTime& now);
// Newest first.
QList<AlertFeedEntry> mergeAlertFeed(const QList<AppAlertItem>& app, const QList<SystemAlert>& system,
                                     const QDateTime& now);

using AlertKindToggle = AlertKindSetting;

// The label key of a kind: "app.admin_insight.push_kind_" + the kind, "other" for unknown ones.
QString pushKindTextKey(const QString& kind);
// The title key of a feed row and its name argument (empty for a system alert's own text).
QString alertRowTitleKey(const AlertFeedEntry& entry);

class AdminAlertsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<SystemAlertPage> listAlerts(std::optional<QString> locale) const;
  QCoro::Task<AlertSubscription> getAdminAlerts() const;
  QCoro::Task<AlertSubscription> putAdminAlerts(QList<AlertKindSetting> kinds) const;
};

struct AuditQuery;
struct AuditLogResult;
struct SipCallRef;
struct SipEventRow;
struct SipEventDetail;
struct AdminCallQuery;
struct AdminCallPage;
struct StorageHealth;
struct BackupRunItem;
struct CertificateItem;
struct DiskItem;
struct TrunksOverview;

class AdminRepository {
 public:
  explicit AdminRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<QList<AlertFeedEntry>> fetchSystemAlerts(bool includeSystem, std::optional<QString> locale,
                                                       QDateTime now);
  QCoro::Task<QList<AlertKindToggle>> fetchAlertKinds();
  QCoro::Task<QList<AlertKindToggle>> setAlertKind(QString kind, bool enabled);
  // The logs (logs/admin_logs.cpp) and the call history (calls/admin_call_history.cpp).
  QCoro::Task<AuditLogResult> fetchAuditLog(AuditQuery query, QDateTime now, std::optional<QString> cursor);
  QCoro::Task<QList<SipEventRow>> fetchCallSipEvents(SipCallRef call);
  QCoro::Task<SipEventDetail> fetchSipEventDetail(QString eventId);
  QCoro::Task<AdminCallPage> fetchCallHistory(AdminCallQuery query, QDateTime now, std::optional<QString> cursor);
  // The system status (system/admin_system_status.cpp).
  QCoro::Task<StorageHealth> loadStorageHealth();
  QCoro::Task<QList<BackupRunItem>> loadBackupRuns(int limit = 10);
  QCoro::Task<QList<CertificateItem>> loadCertificates(bool companyScope, bool systemScope);
  QCoro::Task<QList<DiskItem>> loadDiskSpace();
  QCoro::Task<TrunksOverview> loadTrunks();

 private:
  std::shared_ptr<core::ApiClient> api_;
};

// The list shown after a switch of `kind` failed: only that kind goes back to what it was
// before the switch; the other kinds keep what the server last said.
QList<AlertKindToggle> rollBackKind(const QList<AlertKindToggle>& current, const QList<AlertKindToggle>& before,
                                    const QString& kind);
QList<AlertKindToggle> withKind(const QList<AlertKindToggle>& list, const QString& kind, bool enabled);

// True when the effective system scopes hold "system.settings:read".
bool alertsIncludeSystem(const QSet<QString>& systemScopes);

extern const platform::Provider<std::shared_ptr<AdminRepository>> adminRepositoryProvider;
extern const platform::FutureProvider<int> firingAlertsCountProvider;

}  // namespace tarn::admin
