#pragma once
// The console's logs: the audit trail and the SIP event log.
//   AuditApi::listAuditLog    GET /api/v1/audit-log ?cursor &filter (one per condition) &limit
//   SipLogsApi::listSipEvents GET /api/v1/logs/sip ?cursor &sort &filter &limit
//   SipLogsApi::getSipEvent   GET /api/v1/logs/sip/{id}
// Replies are read strictly: a missing required key, a value of another kind or a time that
// does not parse fails the whole reply. The AdminRepository operations defined here run inside
// guardAdminCall, so callers see only ApiError. SIP message text is kept for display only and
// never logged.
// Threading: event loop only.

#include "app/admin/people/alerts/admin_alerts.h"
#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::admin {

using types::AdminPeriod;

// The start of a console period: local midnight of now's day, minus 6 × 24 h (week) or
// 29 × 24 h (month); whole hours, so a DST change inside the window shifts the local hour.
QDateTime adminPeriodStart(AdminPeriod period, const QDateTime& now);
// UTC, ISO 8601 with milliseconds and "Z".
QString adminFilterTime(const QDateTime& t);

// The account's repository; signed out, one whose every call fails as unreachable.
std::shared_ptr<AdminRepository> adminRepositoryOf(platform::ProviderContainer& container);

// --- audit

#define TARN_AUDIT_ENTRY(F)                            \
  F(QString, action, "action")                         \
  F(QString, actorId, "actor_id")                      \
  F(std::optional<QString>, actorName, "actor_name")   \
  F(QString, actorType, "actor_type")                  \
  F(QString, channel, "channel")                       \
  F(QString, diffHash, "diff_hash")                    \
  F(QString, entityId, "entity_id")                    \
  F(std::optional<QString>, entityName, "entity_name") \
  F(QString, entityType, "entity_type")                \
  F(QString, id, "id")                                 \
  F(QString, ip, "ip")                                 \
  F(QString, outcome, "outcome")                       \
  F(QDateTime, ts, "ts")

// `details` (any JSON value) is read beside the record: see readAuditLogPage.
struct AuditEntry {
  TARN_RECORD(AuditEntry, TARN_AUDIT_ENTRY)
  TARN_RECORD_JSON(AuditEntry)
};

struct AuditRow {
  QString id;
  QDateTime time;
  QString action;
  QString outcome;
  QString actorType;
  QString actorId;
  QString channel;
  QString entityType;
  QString entityId;
  QString ip;
  QList<QPair<QString, QJsonValue>> details;  // in key order
  bool operator==(const AuditRow&) const = default;
};

struct AuditLogResult {
  QList<AuditRow> rows;
  std::optional<QString> nextCursor;
};

// The reply of GET /audit-log as rows (details: an object's members, anything else none).
AuditLogResult readAuditLogPage(const QJsonValue& body);

struct AuditQuery {
  AdminPeriod period = AdminPeriod::week;
  QString search;
  bool failuresOnly = false;
  bool operator==(const AuditQuery&) const = default;
};

QStringList auditFilters(const AuditQuery& query, const QDateTime& now);
// user.password_reset -> "User · password reset"; bulk_import -> "bulk import".
QString auditActionLabel(const QString& action);
// The insight keys of the row texts.
QString auditActorKey(const QString& actorType);
QString auditOutcomeKey(const QString& outcome);
// A details value as the sheet shows it (text as is, null as "null", others in JSON).
QString auditValueText(const QJsonValue& value);

class AuditApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<AuditLogResult> listAuditLog(std::optional<QString> cursor, QStringList filters, int limit) const;
};

// --- SIP events

#define TARN_SIP_EVENT(F)                      \
  F(QString, auth, "auth")                     \
  F(QString, callId, "call_id")                \
  F(QString, cause, "cause")                   \
  F(qint64, cseq, "cseq")                      \
  F(QString, direction, "direction")           \
  F(qint64, durationMs, "duration_ms")         \
  F(std::optional<qint64>, expires, "expires") \
  F(QString, extension, "extension")           \
  F(QString, fromUri, "from_uri")              \
  F(QString, id, "id")                         \
  F(QString, kind, "kind")                     \
  F(QString, method, "method")                 \
  F(QString, peerIp, "peer_ip")                \
  F(qint64, peerPort, "peer_port")             \
  F(QString, reason, "reason")                 \
  F(QString, requestUri, "request_uri")        \
  F(qint64, status, "status")                  \
  F(QString, toUri, "to_uri")                  \
  F(QString, transport, "transport")           \
  F(QString, trunk, "trunk")                   \
  F(QDateTime, ts, "ts")                       \
  F(QString, userAgent, "user_agent")          \
  F(QString, velkCause, "velk_cause")

struct SipEvent {
  TARN_RECORD(SipEvent, TARN_SIP_EVENT)
  TARN_RECORD_JSON(SipEvent)
};

#define TARN_SIP_EVENT_PAGE(F)                         \
  F(QDateTime, from, "from")                           \
  F(QList<SipEvent>, items, "items")                   \
  F(std::optional<QString>, nextCursor, "next_cursor") \
  F(QDateTime, until, "until")

struct SipEventPage {
  TARN_RECORD(SipEventPage, TARN_SIP_EVENT_PAGE)
  TARN_RECORD_JSON(SipEventPage)
};

#define TARN_SIP_HEADER(F) \
  F(QString, name, "name") \
  F(QString, value, "value")

struct SipHeader {
  TARN_RECORD(SipHeader, TARN_SIP_HEADER)
  TARN_RECORD_JSON(SipHeader)
};

#define TARN_SIP_TRACE_MESSAGE(F)            \
  F(std::optional<QString>, body, "body")    \
  F(QString, direction, "direction")         \
  F(QList<SipHeader>, headers, "headers")    \
  F(QString, raw, "raw")                     \
  F(QString, startLine, "start_line")        \
  F(std::optional<qint64>, status, "status") \
  F(std::optional<QDateTime>, ts, "ts")

struct SipTraceMessage {
  TARN_RECORD(SipTraceMessage, TARN_SIP_TRACE_MESSAGE)
  TARN_RECORD_JSON(SipTraceMessage)
};

struct SipEventRow {
  QString id;
  QDateTime time;
  QString method;
  QString direction;
  qint64 status = 0;
  QString reason;
  QString cause;
  QString velkCause;
  QString trunk;
  QString extension;
  QString userAgent;
  QString peer;  // "ip:port", or empty without an ip
  bool operator==(const SipEventRow&) const = default;
};
SipEventRow sipEventRow(const SipEvent& event);

struct SipMessageView {
  QString direction;
  QString startLine;
  QList<QPair<QString, QString>> headers;
  std::optional<QString> body;
  std::optional<qint64> status;
  bool operator==(const SipMessageView&) const = default;
};

struct SipEventDetail {
  SipEventRow event;
  QList<SipMessageView> messages;  // the request, then the responses
};
// The reply of GET /logs/sip/{id}: every SipEvent key, `request` and `responses`.
SipEventDetail readSipEventTrace(const QJsonValue& body);

// What the trace of one call is asked for with.
struct SipCallRef {
  QString callId;
  QDateTime start;
  std::optional<QDateTime> end;
};
// ±120 s around the call, at most 23 h long.
QPair<QDateTime, QDateTime> sipTraceWindow(const SipCallRef& call);
QStringList sipTraceFilters(const SipCallRef& call);

// INVITE → 200 OK; BYE ← …
QString sipEventTitle(const SipEventRow& event);
// The text of a cause code: a lookup of an insight key with named values.
using InsightLookup = std::function<QString(const QString& key, const QVariantMap& args)>;
QString sipCauseText(const InsightLookup& text, const QString& code);

class SipLogsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<SipEventPage> listSipEvents(std::optional<QString> cursor, QString sort, QStringList filters,
                                          int limit) const;
  QCoro::Task<SipEventDetail> getSipEvent(QString id) const;
};

}  // namespace tarn::admin
