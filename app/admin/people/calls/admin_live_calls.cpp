#include "app/admin/people/calls/admin_live_calls.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/call_age.h"
#include "app/core/http/cursor_page.h"
#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>

#include <algorithm>

namespace tarn::admin {

TARN_RECORD_DEFINE(LiveCallPartyRecord)
TARN_RECORD_DEFINE(LiveCallRecord)

QString LiveCallParty::label() const {
  const QString n = name.value_or(QString()).trimmed();
  return n.isEmpty() ? number : n;
}

const LiveCallParty* LiveCallRow::caller() const {
  for (const LiveCallParty& p : parties)
    if (p.role == u"caller") return &p;
  return parties.isEmpty() ? nullptr : &parties.first();
}

QList<LiveCallParty> LiveCallRow::others() const {
  QList<LiveCallParty> out;
  const LiveCallParty* c = caller();
  for (const LiveCallParty& p : parties)
    if (&p != c) out.append(p);
  return out;
}

bool LiveCallRow::isTrunkCall() const {
  return std::any_of(parties.begin(), parties.end(), [](const LiveCallParty& p) { return p.onTrunk; });
}

LiveCallRow liveCallRow(const LiveCallRecord& c, const QDateTime& now) {
  LiveCallRow row;
  row.callId = c.callId;
  row.direction = c.direction;
  row.state = c.state;
  const QDateTime started = QDateTime::fromString(c.startedAt, Qt::ISODateWithMs);
  row.startedAt = started.isValid() ? started : now;
  if (c.answeredAt) {
    const QDateTime answered = QDateTime::fromString(*c.answeredAt, Qt::ISODateWithMs);
    if (answered.isValid()) row.answeredAt = answered;
  }
  row.emergency = c.emergency;
  for (const LiveCallPartyRecord& p : c.participants)
    row.parties.append({p.number, p.name, p.role, p.trunkId.has_value()});
  return row;
}

QString liveCallClock(const LiveCallRow& row, const QDateTime& now) {
  return core::formatCallAge(row.answeredAt.value_or(row.startedAt).msecsTo(now));
}

QString liveCallsErrorKey(const core::ApiError& e) {
  if (e.code == u"VELK-CALL-ENGINE-UNAVAILABLE" || e.code == u"VELK-SUP-ENGINE-UNAVAILABLE")
    return QStringLiteral("app.admin.calls_failed_engine");
  if (e.code == u"VELK-API-NOT-CONFIGURED") return QStringLiteral("app.admin.calls_failed_not_set_up");
  if (isOutdatedServerError(e)) return adminErrorKey(e);
  if (e.status == 401 || e.status == 403) return QStringLiteral("app.admin.calls_failed_forbidden");
  if (e.status == 503) return QStringLiteral("app.admin.calls_failed_engine");
  if (e.status && *e.status > 499) return QStringLiteral("app.admin.calls_failed_server");
  if (!e.status && e.unreachable) return QStringLiteral("app.admin.calls_failed_offline");
  return QStringLiteral("app.admin.calls_failed_other");
}

namespace {

class LiveCallsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<LiveCallRecord>> list() const {
    QCoro::Task<platform::Response> sending =
        send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("call-control/calls"))));
    const platform::Response reply = co_await std::move(sending);
    co_return core::CursorPage<LiveCallRecord>::fromJson(reply.data).items;
  }
  QCoro::Task<QJsonObject> panel() const {
    QCoro::Task<platform::Response> sending =
        send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("supervisor/panel"))));
    const platform::Response reply = co_await std::move(sending);
    co_return objectOf(reply);
  }
  QCoro::Task<void> monitor(QString callId, QString mode) const {
    core::ApiPath path(QStringLiteral("supervisor/calls"));
    path.id(callId).seg(QStringLiteral("monitor"));
    // Both keys always written: the device as JSON null.
    const QJsonObject body{{QStringLiteral("device_id"), QJsonValue::Null}, {QStringLiteral("mode"), mode}};
    QCoro::Task<platform::Response> sending =
        send(compose(QStringLiteral("POST"), path, {}, platform::RequestBody(body)));
    (void)co_await std::move(sending);
  }
  QCoro::Task<void> drop(QString callId) const {
    core::ApiPath path(QStringLiteral("call-control/calls"));
    path.id(callId).seg(QStringLiteral("drop"));
    QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), path));
    (void)co_await std::move(sending);
  }
};

}  // namespace

QCoro::Task<QList<LiveCallRow>> CallConsoleRepository::fetchLiveCalls(QDateTime now) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<QList<LiveCallRow>> guarded =
      core::guardAdminCall<QList<LiveCallRow>>([api, now]() -> QCoro::Task<QList<LiveCallRow>> {
        if (!api) throw core::ApiError({}, std::nullopt, true);
        QCoro::Task<QList<LiveCallRecord>> listing = api->group<LiveCallsApi>().list();
        const QList<LiveCallRecord> calls = co_await std::move(listing);
        QList<LiveCallRow> rows;
        for (const LiveCallRecord& c : calls) rows.append(liveCallRow(c, now));
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LiveCallRow& a, const LiveCallRow& b) { return a.startedAt < b.startedAt; });
        co_return rows;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<QSet<QString>> CallConsoleRepository::fetchMonitorableCallIds() {
  QSet<QString> out;
  try {
    if (!api_) throw core::DecodeError("signed out");
    QCoro::Task<QJsonObject> reading = api_->group<LiveCallsApi>().panel();
    const QJsonObject panel = co_await std::move(reading);
    const QJsonValue queues = panel.value(QStringLiteral("queues"));
    if (!queues.isArray()) throw core::DecodeError("panel: no queues");
    for (const QJsonValue& q : queues.toArray())
      for (const QJsonValue& c : q.toObject().value(QStringLiteral("calls")).toArray()) {
        const QJsonObject call = c.toObject();
        const QJsonValue supervision = call.value(QStringLiteral("supervision"));
        if (call.value(QStringLiteral("call_id")).isString() && (supervision.isUndefined() || supervision.isNull()))
          out.insert(call.value(QStringLiteral("call_id")).toString());
      }
  } catch (...) {
    // Not reported: the calls then offer only the hang-up.
    out.clear();
  }
  co_return out;
}

QCoro::Task<void> CallConsoleRepository::monitorCall(QString callId, AdminMonitorMode mode) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, callId, mode]() -> QCoro::Task<void> {
    if (!api) throw core::ApiError({}, std::nullopt, true);
    QCoro::Task<void> sending = api->group<LiveCallsApi>().monitor(callId, types::memberName(mode));
    co_await std::move(sending);
  });
  co_await std::move(guarded);
}

QCoro::Task<void> CallConsoleRepository::dropCall(QString callId) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, callId]() -> QCoro::Task<void> {
    if (!api) throw core::ApiError({}, std::nullopt, true);
    QCoro::Task<void> sending = api->group<LiveCallsApi>().drop(callId);
    co_await std::move(sending);
  });
  co_await std::move(guarded);
}

const platform::Provider<std::shared_ptr<CallConsoleRepository>> callConsoleRepositoryProvider(
    QStringLiteral("callConsoleRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<CallConsoleRepository>(ref.watch(core::apiClientProvider)); });

const platform::Provider<std::optional<std::chrono::milliseconds>> liveCallsReloadInterval(
    QStringLiteral("liveCallsReloadInterval"),
    [](platform::Ref&) { return std::optional<std::chrono::milliseconds>(std::chrono::seconds(5)); });

}  // namespace tarn::admin
