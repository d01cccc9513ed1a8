#pragma once
// The console's queues and ring groups: rows built from the configurations and the live
// supervisor picture, the ring groups' list provider, the agent display rules and the writes.
//   queue rows             CallConsoleRepository::fetchQueueOverviews joins them
//                          (app/admin/routing/call_console_repository.h)
//   loadRingGroupOverview  one page of at most 200 ring groups, members by position, sorted
//   setQueueEnabled / setRingGroupEnabled   a PATCH with only "enabled", If-Match of the row
// Every call runs inside guardAdminCall: callers see ApiError only.
// Threading: event loop only.

#include "app/core/directory/routing_lists.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::types {
struct PermissionState;
}

namespace tarn::admin {

struct QueueAgentRow {
  QString extensionId;
  QString name;
  QString number;
  bool loggedIn = false;
  std::optional<QString> state;  // the live state's wire name, when known
  bool operator==(const QueueAgentRow&) const = default;
};

struct QueueOverviewRow {
  QString id;
  QString name;
  QString number;
  bool enabled = false;
  qint64 version = 0;
  QList<QueueAgentRow> agents;
  int waiting = 0;
  bool live = false;
  bool operator==(const QueueOverviewRow&) const = default;
};

struct RingGroupRow {
  QString id;
  QString name;
  QString number;
  bool enabled = false;
  qint64 version = 0;
  QList<QPair<QString, QString>> members;  // name, number; by position
  bool operator==(const RingGroupRow&) const = default;
};

QueueOverviewRow queueOverviewRowOf(const core::QueueConfig& queue, const core::LiveQueueState* live);
RingGroupRow ringGroupRowOf(const core::RingGroup& group);
// By number in code-unit order ("100" before "20").
void sortByNumber(QList<QueueOverviewRow>& rows);
void sortByNumber(QList<RingGroupRow>& rows);

QCoro::Task<QList<RingGroupRow>> loadRingGroupOverview(std::shared_ptr<core::ApiClient> api);

extern const platform::FutureProvider<QList<RingGroupRow>> ringGroupOverviewProvider;

// "logged_out", "available", "busy", "paused", "wrap_up" or "logged_in".
QString agentDisplayState(const QueueAgentRow& agent);
// The pill tone of a display state: "neutral", "available" or "busy".
QString agentStateTone(const QString& displayState);
int loggedInCount(const QueueOverviewRow& row);

bool canReadQueues(const types::PermissionState& p);
bool canReadRingGroups(const types::PermissionState& p);
bool canWriteQueues(const types::PermissionState& p);
bool canWriteRingGroups(const types::PermissionState& p);
bool canMonitorQueues(const types::PermissionState& p);

core::QueuePatch queueEnabledPatch(bool enabled);
core::RingGroupPatch ringGroupEnabledPatch(bool enabled);
QCoro::Task<void> setQueueEnabled(std::shared_ptr<core::ApiClient> api, QueueOverviewRow row, bool enabled);
QCoro::Task<void> setRingGroupEnabled(std::shared_ptr<core::ApiClient> api, RingGroupRow row, bool enabled);
// Log in when logged out, and out when logged in.
QCoro::Task<void> toggleAgentLogin(std::shared_ptr<core::ApiClient> api, QueueAgentRow agent);
// "available" when paused, "away" otherwise.
QCoro::Task<void> toggleAgentPause(std::shared_ptr<core::ApiClient> api, QueueAgentRow agent);

}  // namespace tarn::admin
