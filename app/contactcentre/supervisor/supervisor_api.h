#pragma once
// The supervisor's REST groups and the services over them.
//   SupervisorApi   GET /api/v1/supervisor/panel, GET /api/v1/me/supervisor-summary; POST (a new supervision) or PUT (a
//   mode
//                   change of one's own) .../calls/{id}/monitor (the agents' log-in and pause
//                   go through core::QueueAgentsApi)
//   CallControlApi  GET /api/v1/call-control/calls; POST .../calls/{id}/drop and .../transfer
// Every id goes into its path as one encoded segment. The live picture answered from the offline
// cache says so, with the time it was stored, so that a panel never passes it off as live.
// The services fail with NoAccount while signed out; providers rebuild with the account.
// Threading: event loop only.

#include "app/contactcentre/agent/agent_api.h"
#include "app/contactcentre/supervisor/supervisor_records.h"
#include "app/core/directory/routing_lists.h"
#include "app/platform/state/provider.h"

#include <QtCore/QMap>

#include <chrono>
#include <memory>
#include <optional>

namespace tarn::contactcentre {

class SupervisorApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<Fetched<SupervisorPanelData>> panel() const;
  // {device_id: null, mode}
  QCoro::Task<Supervision> startMonitor(QString callId, QString mode) const;
  QCoro::Task<Supervision> changeMonitorMode(QString callId, QString mode) const;
  QCoro::Task<SupervisorSummary> supervisorSummary() const;
};

// The widget sync's supervisor figures: the summary, or none on any failure (that snapshot then
// leaves them out). The desktop has no widgets bridge, so nothing calls it in the running app.
QCoro::Task<std::optional<SupervisorSummary>> supervisorFiguresForWidgets(std::shared_ptr<core::ApiClient> api);

class CallControlApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<LiveCall>> listCalls() const;
  QCoro::Task<void> drop(QString callId) const;
  // {destination, participant_id, voicemail_extension: null}
  QCoro::Task<void> transfer(QString callId, QString destination, QString participantId) const;
};

// The callback operations under the queues' paths.
// The queues' callback operations (beside core's QueuesApi, since the callback records are the
// contact centre's).
class QueueCallbacksApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // GET /api/v1/queues/{id}/callbacks ?filter (each) &limit: the first page's items.
  QCoro::Task<QList<QueueCallback>> listCallbacks(QString queueId, QStringList filters, int limit) const;
  QCoro::Task<void> cancelCallback(QString queueId, QString callbackId) const;
  QCoro::Task<void> retryCallback(QString queueId, QString callbackId) const;
};

// The open callbacks of every queue: the first 100 queues, then the first 50 pending or failed
// callbacks of each, one request after the other (1 + N); any failure fails the whole read.
class CallbackSource {
 public:
  explicit CallbackSource(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<QList<CallbackGroup>> loadOpenCallbacks() const;
  QCoro::Task<void> cancel(QString queueId, QString callbackId) const;
  QCoro::Task<void> retry(QString queueId, QString callbackId) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

class SupervisorService {
 public:
  explicit SupervisorService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<Fetched<SupervisorPanelData>> panel() const;
  QCoro::Task<Supervision> startMonitor(QString callId, MonitorModeValue mode) const;
  QCoro::Task<Supervision> changeMonitorMode(QString callId, MonitorModeValue mode) const;
  // Through the queues' agent calls of the directory core.
  QCoro::Task<core::AgentLoginReply> setAgentLogin(QString extensionId, bool loggedIn) const;
  // kind "away" to pause, "available" to resume.
  QCoro::Task<core::AgentStatusReply> setAgentStatus(QString extensionId, bool paused) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

class CallControlService {
 public:
  explicit CallControlService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<QList<LiveCall>> listCalls() const;
  QCoro::Task<void> drop(QString callId) const;
  QCoro::Task<void> transfer(QString callId, QString destination, QString participantId) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<SupervisorService>> supervisorServiceProvider;
extern const platform::Provider<std::shared_ptr<CallControlService>> callControlServiceProvider;
extern const platform::Provider<std::shared_ptr<CallbackSource>> callbackSourceProvider;
// The supervisor panels' reload period; none turns it off (3 s).
extern const platform::Provider<std::optional<std::chrono::milliseconds>> panelRefreshInterval;
// The console's navigation badges, written by the panels (a missing count reads as 0).
using WorkBadgeMap = QMap<SupervisorCount, int>;
extern const platform::StateProvider<WorkBadgeMap> workBadgesProvider;
// Writes one count when it differs from the stored one.
void setWorkBadge(platform::ProviderContainer& container, SupervisorCount counter, int count);

}  // namespace tarn::contactcentre
