/*
 * Turns the REST answers about running calls into what the administration console shows.
 * liveCallRows() lists the calls, converts each through adminLiveCallRow() and sorts them, while
 * monitorableQueueCallIds() reduces the supervisor panel's queues to a set of call ids. Both raise
 * NoAccount without an API client. The first lets that and other failures reach its caller; the
 * second catches them, notes them in the log and returns an empty set.
 */
#include "app/contactcentre/supervisor/admin_live_calls.h"

#include "app/contactcentre/agent/agent_services.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/state/permission_state.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tarn::contactcentre {

namespace {
std::optional<QDateTime> parsed(const QString& text) {
  const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
}
}  // namespace

AdminLiveCallRow adminLiveCallRow(const LiveCall& call, const QDateTime& now) {
  AdminLiveCallRow r;
  r.callId = call.callId;
  r.direction = call.direction;
  r.state = call.state;
  r.startedAt = parsed(call.startedAt).value_or(now);
  // Unlike the start, an unreadable answer time gets no substitute: answeredAt stays empty, as for
  // a call without one.
  if (call.answeredAt) r.answeredAt = parsed(*call.answeredAt);
  r.emergency = call.emergency;
  for (const LiveParticipant& p : call.participants)
    r.parties.append(AdminLiveCallParty{p.number, p.name, p.role, p.trunkId.has_value()});
  return r;
}

QCoro::Task<QList<AdminLiveCallRow>> AdminConsoleRepository::liveCallRows() const {
  if (!api_) throw NoAccount();
  CallControlService service(api_);
  QCoro::Task<QList<LiveCall>> reading = service.listCalls();
  const QList<LiveCall> calls = co_await std::move(reading);
  // Read after the wait and shared by the rows, so one reply has one fallback time.
  const QDateTime now = QDateTime::currentDateTime();
  QList<AdminLiveCallRow> rows;
  for (const LiveCall& c : calls) rows.append(adminLiveCallRow(c, now));
  // Stable, so calls with equal starts, among them those that fell back to the shared now, keep
  // the order of the reply.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const AdminLiveCallRow& a, const AdminLiveCallRow& b) { return a.startedAt < b.startedAt; });
  co_return rows;
}

QCoro::Task<QSet<QString>> AdminConsoleRepository::monitorableQueueCallIds() const {
  QSet<QString> out;
  try {
    // Thrown inside the try, so that a missing account also ends in the empty set.
    if (!api_) throw NoAccount();
    SupervisorService service(api_);
    QCoro::Task<Fetched<SupervisorPanelData>> reading = service.panel();
    const Fetched<SupervisorPanelData> picture = co_await std::move(reading);
    for (const LiveQueue& q : picture.value.queues)
      for (const QueueCall& c : q.calls)
        if (!c.supervision) out.insert(c.callId);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[supervisor] queue calls not read:" << e.what();
    out.clear();
  }
  co_return out;
}

bool canMonitorQueueCalls(const types::PermissionState& permissions) {
  return permissions.has(QStringLiteral("queues:monitor"));
}

const platform::Provider<std::shared_ptr<AdminConsoleRepository>> adminConsoleRepositoryProvider(
    QStringLiteral("adminConsoleRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<AdminConsoleRepository>(ref.watch(core::apiClientProvider)); });
const platform::Provider<std::optional<std::chrono::milliseconds>> adminLiveCallsRefreshInterval(
    QStringLiteral("adminLiveCallsRefreshInterval"),
    [](platform::Ref&) { return std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(5000)); });

}  // namespace tarn::contactcentre
