#include "app/admin/people/calls/admin_live_calls.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/call_age.h"
#include "app/core/records/cursor_page.h"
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

const platform::Provider<std::optional<std::chrono::milliseconds>> liveCallsReloadInterval(
    QStringLiteral("liveCallsReloadInterval"),
    [](platform::Ref&) { return std::optional<std::chrono::milliseconds>(std::chrono::seconds(5)); });

}  // namespace tarn::admin
