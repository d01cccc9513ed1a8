/*
 * Builds the console's queue and ring group rows, derives how an agent is displayed, and sends the
 * small writes behind its switches. Queue rows merge the stored configuration with an optional
 * live picture, while ring group rows come from configuration alone and are loaded through a
 * provider. The writes take the row the user acted on: its version goes into the If-Match tag, or
 * its login or pause state decides the direction. They discard the server's reply, so a caller
 * that wants to show the result has to read the data again.
 */
#include "app/admin/routing/queues/routing_queues.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/state/permission_state.h"

#include <QtCore/QHash>

#include <algorithm>

namespace tarn::admin {

namespace {
constexpr int kPageSize = 200;

const QStringList& liveStates() {
  static const QStringList states{QStringLiteral("available"), QStringLiteral("busy"), QStringLiteral("paused"),
                                  QStringLiteral("wrap_up"), QStringLiteral("logged_out")};
  return states;
}
}  // namespace

// The configuration decides which agents appear and in what order; an agent found only in the live
// picture gets no row. The hash holds pointers into live->agents, which is fine because they are
// used only within this call.
QueueOverviewRow queueOverviewRowOf(const core::QueueConfig& queue, const core::LiveQueueState* live) {
  QHash<QString, const core::LiveQueueAgent*> byExtension;
  if (live)
    for (const core::LiveQueueAgent& a : live->agents) byExtension.insert(a.extensionId, &a);
  // The last field tells "no live data" from "nobody waiting": both give waiting 0, but live is
  // false only in the first case.
  QueueOverviewRow row{queue.id, queue.name, queue.number, queue.enabled, queue.version, {}, 0, live != nullptr};
  for (const core::QueueMember& m : queue.agents) {
    QueueAgentRow agent{m.extensionId, m.name, m.number, m.loggedIn, std::nullopt};
    if (const core::LiveQueueAgent* a = byExtension.value(m.extensionId)) {
      agent.loggedIn = a->loggedIn;
      // The live login flag is taken over regardless, but a state outside the known five leaves
      // agent.state empty, which agentDisplayState shows as "logged_in" for an agent who is logged
      // in.
      if (a->state && liveStates().contains(*a->state)) agent.state = a->state;
    }
    row.agents.append(agent);
  }
  if (live) row.waiting = int(live->waiting.size());
  return row;
}

RingGroupRow ringGroupRowOf(const core::RingGroup& group) {
  // A copy, because the group is const. The stable sort keeps the reply's order for equal
  // positions: A at 2, B at 1 and C at 1 become B, C, A.
  QList<core::RingGroupMember> members = group.members;
  std::stable_sort(members.begin(), members.end(), [](const core::RingGroupMember& a, const core::RingGroupMember& b) {
    return a.position < b.position;
  });
  RingGroupRow row{group.id, group.name, group.number, group.enabled, group.version, {}};
  for (const core::RingGroupMember& m : members) row.members.append({m.name, m.number});
  return row;
}

// Numbers are compared as strings, not as integers, and rows with the same number keep their
// earlier order.
void sortByNumber(QList<QueueOverviewRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const QueueOverviewRow& a, const QueueOverviewRow& b) { return a.number < b.number; });
}
void sortByNumber(QList<RingGroupRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const RingGroupRow& a, const RingGroupRow& b) { return a.number < b.number; });
}

QCoro::Task<QList<RingGroupRow>> loadRingGroupOverview(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<QList<RingGroupRow>> guarded =
      core::guardAdminCall<QList<RingGroupRow>>([api]() -> QCoro::Task<QList<RingGroupRow>> {
        // Only this one page is read, with no cursor passed on, so groups beyond kPageSize do not
        // appear. Sorting comes afterwards and orders just the rows received.
        QCoro::Task<core::CursorPage<core::RingGroup>> reading =
            core::ringGroupsApi(*api).list(kPageSize, std::nullopt);
        const core::CursorPage<core::RingGroup> got = co_await std::move(reading);
        QList<RingGroupRow> rows;
        for (const core::RingGroup& g : got.items) rows.append(ringGroupRowOf(g));
        sortByNumber(rows);
        co_return rows;
      });
  co_return co_await std::move(guarded);
}

const platform::FutureProvider<QList<RingGroupRow>> ringGroupOverviewProvider(
    QStringLiteral("ringGroupOverviewProvider"), [](platform::Ref& ref) -> QCoro::Task<QList<RingGroupRow>> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // Without a client the provider ends in an ApiError, the same kind of failure callers get
      // from the guarded load.
      if (!api) throw core::ApiError::blankForm();
      QCoro::Task<QList<RingGroupRow>> loading = loadRingGroupOverview(api);
      co_return co_await std::move(loading);
    });

// The login flag wins over the state: a logged-out agent whose state is "busy" gives "logged_out".
// A logged-in agent with no state, or with the contradictory state "logged_out", gives
// "logged_in".
QString agentDisplayState(const QueueAgentRow& agent) {
  if (!agent.loggedIn) return QStringLiteral("logged_out");
  const QString s = agent.state.value_or(QString());
  if (s == u"available" || s == u"busy" || s == u"paused" || s == u"wrap_up") return s;
  return QStringLiteral("logged_in");
}

// Expects a result of agentDisplayState. Whatever is not named here falls through to "busy", which
// covers "paused" and "wrap_up" and would also cover a display state added later.
QString agentStateTone(const QString& displayState) {
  if (displayState == u"logged_out") return QStringLiteral("neutral");
  if (displayState == u"available" || displayState == u"logged_in") return QStringLiteral("available");
  return QStringLiteral("busy");
}

int loggedInCount(const QueueOverviewRow& row) {
  return int(std::count_if(row.agents.begin(), row.agents.end(), [](const QueueAgentRow& a) { return a.loggedIn; }));
}

// Each check asks for a single key. canWriteQueues does not consult canReadQueues, so a caller
// that needs both rights must test both.
bool canReadQueues(const types::PermissionState& p) { return p.has(QStringLiteral("queues:read")); }
bool canReadRingGroups(const types::PermissionState& p) { return p.has(QStringLiteral("ring_groups:read")); }
bool canWriteQueues(const types::PermissionState& p) { return p.has(QStringLiteral("queues:write")); }
bool canWriteRingGroups(const types::PermissionState& p) { return p.has(QStringLiteral("ring_groups:write")); }
bool canMonitorQueues(const types::PermissionState& p) { return p.has(QStringLiteral("queues:monitor")); }

core::QueuePatch queueEnabledPatch(bool enabled) {
  core::QueuePatch patch;
  patch.enabled = enabled;
  return patch;
}
core::RingGroupPatch ringGroupEnabledPatch(bool enabled) {
  core::RingGroupPatch patch;
  patch.enabled = enabled;
  return patch;
}

// The version is that of the row as it was loaded, so a queue changed since then no longer matches
// the tag; pass a freshly read row after each write.
QCoro::Task<void> setQueueEnabled(std::shared_ptr<core::ApiClient> api, QueueOverviewRow row, bool enabled) {
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, row, enabled]() -> QCoro::Task<void> {
    QCoro::Task<core::QueueConfig> writing =
        core::queuesApi(*api).patchQueue(row.id, core::versionTag(row.version), queueEnabledPatch(enabled));
    co_await std::move(writing);
  });
  co_await std::move(guarded);
}

QCoro::Task<void> setRingGroupEnabled(std::shared_ptr<core::ApiClient> api, RingGroupRow row, bool enabled) {
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, row, enabled]() -> QCoro::Task<void> {
    QCoro::Task<core::RingGroup> writing =
        core::ringGroupsApi(*api).patchRingGroup(row.id, core::versionTag(row.version), ringGroupEnabledPatch(enabled));
    co_await std::move(writing);
  });
  co_await std::move(guarded);
}

// The direction comes from the row, not from the server's present state: a row with loggedIn true
// sends false, even if the agent has logged out meanwhile.
QCoro::Task<void> toggleAgentLogin(std::shared_ptr<core::ApiClient> api, QueueAgentRow agent) {
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, agent]() -> QCoro::Task<void> {
    QCoro::Task<core::AgentLoginReply> writing =
        core::queueAgentsApi(*api).setAgentLogin(agent.extensionId, !agent.loggedIn);
    co_await std::move(writing);
  });
  co_await std::move(guarded);
}

QCoro::Task<void> toggleAgentPause(std::shared_ptr<core::ApiClient> api, QueueAgentRow agent) {
  // Compares the raw live state, not the display state. An empty optional equals no string, so an
  // agent with an unknown state is sent "away".
  const types::StatusKindDto kind =
      agent.state == QStringLiteral("paused") ? types::StatusKindDto::available : types::StatusKindDto::away;
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, agent, kind]() -> QCoro::Task<void> {
    QCoro::Task<core::AgentStatusReply> writing = core::queueAgentsApi(*api).setAgentStatus(agent.extensionId, kind);
    co_await std::move(writing);
  });
  co_await std::move(guarded);
}

}  // namespace tarn::admin
