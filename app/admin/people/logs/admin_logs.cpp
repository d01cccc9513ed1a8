#include "app/admin/people/logs/admin_logs.h"

#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

namespace tarn::admin {

TARN_RECORD_DEFINE(AuditEntry)
TARN_RECORD_DEFINE(SipEvent)
TARN_RECORD_DEFINE(SipEventPage)
TARN_RECORD_DEFINE(SipHeader)
TARN_RECORD_DEFINE(SipTraceMessage)

namespace {

QJsonObject bodyObject(const QJsonValue& body) {
  if (!body.isObject()) throw core::DecodeError("the reply is not a JSON object");
  return body.toObject();
}

QString plainKey(QString text) { return text.replace(u'_', u' '); }

}  // namespace

QDateTime adminPeriodStart(AdminPeriod period, const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  const QDateTime midnight(local.date(), QTime(0, 0), Qt::LocalTime);
  const qint64 days = period == AdminPeriod::week ? 6 : period == AdminPeriod::month ? 29 : 0;
  return midnight.addSecs(-days * 24 * 3600);
}

QString adminFilterTime(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

std::shared_ptr<AdminRepository> adminRepositoryOf(platform::ProviderContainer& container) {
  std::shared_ptr<AdminRepository> repo = container.read(adminRepositoryProvider);
  return repo ? repo : std::make_shared<AdminRepository>(nullptr);
}

// --- audit

AuditLogResult readAuditLogPage(const QJsonValue& body) {
  const QJsonObject o = bodyObject(body);
  const QJsonValue items = o.value(QStringLiteral("items"));
  if (!items.isArray()) throw core::DecodeError("AuditLogPage: \"items\" is missing or not a list");
  AuditLogResult out;
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) throw core::DecodeError("AuditLogPage: an item is not an object");
    const QJsonObject item = v.toObject();
    const AuditEntry e = AuditEntry::fromJson(item);
    AuditRow row{e.id,      e.ts,         e.action,   e.outcome, e.actorType, e.actorId,
                 e.channel, e.entityType, e.entityId, e.ip,      {}};
    const QJsonValue details = item.value(QStringLiteral("details"));
    if (details.isObject()) {
      // Qt's JSON object keeps its keys sorted, so that is the order shown.
      const QJsonObject d = details.toObject();
      for (auto it = d.begin(); it != d.end(); ++it) row.details.append({it.key(), it.value()});
    }
    out.rows.append(std::move(row));
  }
  const QJsonValue next = o.value(QStringLiteral("next_cursor"));
  if (next.isString())
    out.nextCursor = next.toString();
  else if (!next.isNull() && !next.isUndefined())
    throw core::DecodeError("AuditLogPage: \"next_cursor\" is not text");
  return out;
}

QStringList auditFilters(const AuditQuery& query, const QDateTime& now) {
  QStringList out{QStringLiteral("ts:gte:") + adminFilterTime(adminPeriodStart(query.period, now))};
  const QString search = query.search.trimmed();
  if (!search.isEmpty()) out.append(QStringLiteral("action:contains:") + search.toLower());
  return out;
}

QString auditActionLabel(const QString& action) {
  const QStringList parts = action.split(u'.');
  if (parts.size() < 2) return plainKey(action);
  QString first = plainKey(parts.first());
  if (!first.isEmpty()) first[0] = first[0].toUpper();
  return first + QStringLiteral(" · ") + plainKey(parts.mid(1).join(u'.'));
}

QString auditActorKey(const QString& actorType) {
  for (const char* k : {"user", "api_key", "system", "job"})
    if (actorType == QLatin1String(k)) return QStringLiteral("actor_") + actorType;
  return QStringLiteral("actor_other");
}

QString auditOutcomeKey(const QString& outcome) {
  for (const char* k : {"success", "failure", "denied"})
    if (outcome == QLatin1String(k)) return QStringLiteral("audit_outcome_") + outcome;
  return QStringLiteral("audit_outcome_failure");
}

QString auditValueText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return QStringLiteral("null");
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
      return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  }
  return {};
}

QCoro::Task<AuditLogResult> AuditApi::listAuditLog(std::optional<QString> cursor, QStringList filters,
                                                   int limit) const {
  core::OptionalPairs query{{QStringLiteral("cursor"), cursor}};
  for (const QString& f : filters) query.append({QStringLiteral("filter"), f});
  query.append({QStringLiteral("limit"), QString::number(limit)});
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("audit-log")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return readAuditLogPage(reply.data);
}

QCoro::Task<AuditLogResult> AdminRepository::fetchAuditLog(AuditQuery query, QDateTime now,
                                                           std::optional<QString> cursor) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<AuditLogResult> guarded =
      core::guardAdminCall<AuditLogResult>([api, query, now, cursor]() -> QCoro::Task<AuditLogResult> {
        if (!api) throw core::ApiError({}, std::nullopt, true);
        QCoro::Task<AuditLogResult> listing = api->group<AuditApi>().listAuditLog(cursor, auditFilters(query, now), 50);
        AuditLogResult page = co_await std::move(listing);
        // The server is never asked for failures: each page is filtered here.
        if (query.failuresOnly) page.rows.removeIf([](const AuditRow& r) { return r.outcome == u"success"; });
        co_return page;
      });
  co_return co_await std::move(guarded);
}

// --- SIP events

SipEventRow sipEventRow(const SipEvent& e) {
  return {e.id,        e.ts,        e.method,
          e.direction, e.status,    e.reason,
          e.cause,     e.velkCause, e.trunk,
          e.extension, e.userAgent, e.peerIp.isEmpty() ? QString() : e.peerIp + u':' + QString::number(e.peerPort)};
}

SipEventDetail readSipEventTrace(const QJsonValue& body) {
  const QJsonObject o = bodyObject(body);
  SipEventDetail out;
  out.event = sipEventRow(SipEvent::fromJson(o));
  const QJsonValue request = o.value(QStringLiteral("request"));
  const QJsonValue responses = o.value(QStringLiteral("responses"));
  if (!request.isObject()) throw core::DecodeError("SipEventTrace: \"request\" is missing or not an object");
  if (!responses.isArray()) throw core::DecodeError("SipEventTrace: \"responses\" is missing or not a list");
  auto view = [](const QJsonValue& v) {
    if (!v.isObject()) throw core::DecodeError("SipEventTrace: a response is not an object");
    const SipTraceMessage m = SipTraceMessage::fromJson(v.toObject());
    SipMessageView out{m.direction, m.startLine, {}, m.body, m.status};
    for (const SipHeader& h : m.headers) out.headers.append({h.name, h.value});
    return out;
  };
  out.messages.append(view(request));
  for (const QJsonValue& r : responses.toArray()) out.messages.append(view(r));
  return out;
}

QPair<QDateTime, QDateTime> sipTraceWindow(const SipCallRef& call) {
  const QDateTime from = call.start.addSecs(-120);
  QDateTime to = call.end.value_or(call.start).addSecs(120);
  if (from.secsTo(to) > 23 * 3600) to = from.addSecs(23 * 3600);
  return {from, to};
}

QStringList sipTraceFilters(const SipCallRef& call) {
  const auto [from, to] = sipTraceWindow(call);
  return {QStringLiteral("pbx_call_id:eq:") + call.callId, QStringLiteral("ts:gte:") + adminFilterTime(from),
          QStringLiteral("ts:lte:") + adminFilterTime(to)};
}

QString sipEventTitle(const SipEventRow& e) {
  QString out = e.method + (e.direction == u"out" ? QStringLiteral(" → ") : QStringLiteral(" ← ")) +
                (e.status >= 1 ? QString::number(e.status) : QStringLiteral("…"));
  if (!e.reason.isEmpty()) out += u' ' + e.reason;
  return out;
}

QString sipCauseText(const InsightLookup& text, const QString& code) {
  static const QRegularExpression rejected(QStringLiteral("^callee_rejected_?"));
  if (code.startsWith(QLatin1String("callee_rejected"))) {
    QString rest = code;
    rest.remove(rejected);
    return text(QStringLiteral("cause_callee_rejected"), {{QStringLiteral("code"), rest}});
  }
  for (const char* k : {"not_found", "forbidden", "internal_error", "call_limit", "emergency_unroutable",
                        "simultaneous_call_limit", "sc_limit", "all_routes_failed", "no_route_reachable", "trunk_full",
                        "no_answer", "callee_busy", "class_of_service", "rate_limited", "codec_mismatch", "trunk_down"})
    if (code == QLatin1String(k)) return text(QStringLiteral("cause_") + code, {});
  return plainKey(code);
}

QCoro::Task<SipEventPage> SipLogsApi::listSipEvents(std::optional<QString> cursor, QString sort, QStringList filters,
                                                    int limit) const {
  core::OptionalPairs query{{QStringLiteral("cursor"), cursor}, {QStringLiteral("sort"), sort}};
  for (const QString& f : filters) query.append({QStringLiteral("filter"), f});
  query.append({QStringLiteral("limit"), QString::number(limit)});
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("logs/sip")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return SipEventPage::fromJson(objectOf(reply));
}

QCoro::Task<SipEventDetail> SipLogsApi::getSipEvent(QString id) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("logs/sip")).id(id)));
  const platform::Response reply = co_await std::move(sending);
  co_return readSipEventTrace(reply.data);
}

QCoro::Task<QList<SipEventRow>> AdminRepository::fetchCallSipEvents(SipCallRef call) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<QList<SipEventRow>> guarded =
      core::guardAdminCall<QList<SipEventRow>>([api, call]() -> QCoro::Task<QList<SipEventRow>> {
        if (!api) throw core::ApiError({}, std::nullopt, true);
        // One bounded page: one call, at most 23 h, at most 200 events.
        QCoro::Task<SipEventPage> listing =
            api->group<SipLogsApi>().listSipEvents(std::nullopt, QStringLiteral("ts"), sipTraceFilters(call), 200);
        const SipEventPage page = co_await std::move(listing);
        QList<SipEventRow> out;
        for (const SipEvent& e : page.items) out.append(sipEventRow(e));
        co_return out;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<SipEventDetail> AdminRepository::fetchSipEventDetail(QString eventId) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<SipEventDetail> guarded =
      core::guardAdminCall<SipEventDetail>([api, eventId]() -> QCoro::Task<SipEventDetail> {
        if (!api) throw core::ApiError({}, std::nullopt, true);
        QCoro::Task<SipEventDetail> reading = api->group<SipLogsApi>().getSipEvent(eventId);
        co_return co_await std::move(reading);
      });
  co_return co_await std::move(guarded);
}

}  // namespace tarn::admin
