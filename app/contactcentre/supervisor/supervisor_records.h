#pragma once
// What the supervisor console exchanges with the server (/api/v1/supervisor, the call-control
// list): the live picture of the queues (waiting callers, answered calls with their supervision,
// agents), the live calls with their participants, the command replies; strict readers, writers
// with their keys in alphabetical order. An unknown mode or agent state keeps its wire text.
// Also the console's rules: which panels a user's scopes open, the tab parameter, the sections,
// and the time formats of the panels.
// Threading: values only.

#include "app/contactcentre/agent/whole_number.h"
#include "app/core/records/record.h"
#include "app/types/enums/server_model_enums.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::types {
struct PermissionState;
}

namespace tarn::contactcentre {

using MonitorModeValue = types::WireEnum<types::MonitorMode>;
using PanelAgentStateValue = types::WireEnum<types::PanelAgentState>;

#define TARN_SUPERVISION(F)                                         \
  F(QString, callId, "call_id")                                     \
  F(bool, connected, "connected")                                   \
  F(std::optional<WholeNumber>, level, "level")                     \
  F(MonitorModeValue, mode, "mode")                                 \
  F(QString, queueId, "queue_id")                                   \
  F(WholeNumber, startedMs, "started_ms")                           \
  F(std::optional<QString>, supervisorCallId, "supervisor_call_id") \
  F(QString, supervisorUserId, "supervisor_user_id")
struct Supervision {
  TARN_RECORD(Supervision, TARN_SUPERVISION)
  TARN_RECORD_JSON(Supervision)
};

#define TARN_QUEUE_WAITING_CALL(F) \
  F(QString, callId, "call_id")    \
  F(QString, caller, "caller")     \
  F(WholeNumber, joinedMs, "joined_ms")
struct QueueWaitingCall {
  TARN_RECORD(QueueWaitingCall, TARN_QUEUE_WAITING_CALL)
  TARN_RECORD_JSON(QueueWaitingCall)
};

#define TARN_QUEUE_CALL(F)                           \
  F(QString, agentExtensionId, "agent_extension_id") \
  F(WholeNumber, answeredMs, "answered_ms")          \
  F(QString, callId, "call_id")                      \
  F(QString, caller, "caller")                       \
  F(std::optional<Supervision>, supervision, "supervision")
struct QueueCall {
  TARN_RECORD(QueueCall, TARN_QUEUE_CALL)
  TARN_RECORD_JSON(QueueCall)
};

#define TARN_QUEUE_AGENT(F)                              \
  F(std::optional<QString>, callId, "call_id")           \
  F(QString, extensionId, "extension_id")                \
  F(bool, loggedIn, "logged_in")                         \
  F(QString, name, "name")                               \
  F(QString, number, "number")                           \
  F(std::optional<PanelAgentStateValue>, state, "state") \
  F(std::optional<QString>, userId, "user_id")
struct QueueAgent {
  TARN_RECORD(QueueAgent, TARN_QUEUE_AGENT)
  TARN_RECORD_JSON(QueueAgent)
};

#define TARN_LIVE_QUEUE(F)                                 \
  F(QList<QueueAgent>, agents, "agents")                   \
  F(QList<QueueCall>, calls, "calls")                      \
  F(std::optional<QString>, departmentId, "department_id") \
  F(QString, id, "id")                                     \
  F(QString, name, "name")                                 \
  F(QString, number, "number")                             \
  F(QList<QueueWaitingCall>, waiting, "waiting")
struct LiveQueue {
  TARN_RECORD(LiveQueue, TARN_LIVE_QUEUE)
  TARN_RECORD_JSON(LiveQueue)
};

#define TARN_SUPERVISOR_PANEL_DATA(F) \
  F(bool, live, "live")               \
  F(QList<LiveQueue>, queues, "queues")
struct SupervisorPanelData {
  TARN_RECORD(SupervisorPanelData, TARN_SUPERVISOR_PANEL_DATA)
  TARN_RECORD_JSON(SupervisorPanelData)
};

#define TARN_LIVE_PARTICIPANT(F)                         \
  F(std::optional<QString>, deviceId, "device_id")       \
  F(std::optional<QString>, extensionId, "extension_id") \
  F(std::optional<QString>, name, "name")                \
  F(QString, number, "number")                           \
  F(QString, participantId, "participant_id")            \
  F(QString, role, "role")                               \
  F(QString, state, "state")                             \
  F(std::optional<QString>, trunkId, "trunk_id")         \
  F(std::optional<QString>, userId, "user_id")
struct LiveParticipant {
  TARN_RECORD(LiveParticipant, TARN_LIVE_PARTICIPANT)
  TARN_RECORD_JSON(LiveParticipant)
  // The trimmed name when there is one, else the number.
  QString label() const;
};

#define TARN_LIVE_CALL(F)                                 \
  F(std::optional<QString>, answeredAt, "answered_at")    \
  F(QString, callId, "call_id")                           \
  F(QString, direction, "direction")                      \
  F(bool, emergency, "emergency")                         \
  F(bool, inConference, "in_conference")                  \
  F(std::optional<int>, parkedOrbit, "parked_orbit")      \
  F(QList<LiveParticipant>, participants, "participants") \
  F(QString, startedAt, "started_at")                     \
  F(QString, state, "state")
struct LiveCall {
  TARN_RECORD(LiveCall, TARN_LIVE_CALL)
  TARN_RECORD_JSON(LiveCall)
  // The participants' labels joined by " · "; the call id when that is empty.
  QString title() const;
  // From the answer (else the start) to now; an unreadable time or a negative age is 0.
  qint64 ageMs(const QDateTime& now) const;
};

// A caller's request to be called back by a queue.
#define TARN_QUEUE_CALLBACK(F)                                      \
  F(std::optional<QString>, agentExtensionId, "agent_extension_id") \
  F(std::optional<QString>, agentNumber, "agent_number")            \
  F(WholeNumber, attempts, "attempts")                              \
  F(std::optional<QString>, finishedAt, "finished_at")              \
  F(QString, id, "id")                                              \
  F(std::optional<QString>, lastAttemptAt, "last_attempt_at")       \
  F(std::optional<QString>, lastResult, "last_result")              \
  F(WholeNumber, maxAttempts, "max_attempts")                       \
  F(QDateTime, nextAttemptAt, "next_attempt_at")                    \
  F(QString, number, "number")                                      \
  F(QString, queueId, "queue_id")                                   \
  F(QDateTime, requestedAt, "requested_at")                         \
  F(WholeNumber, retryAfterSecs, "retry_after_secs")                \
  F(QString, status, "status")                                      \
  F(WholeNumber, version, "version")
struct QueueCallback {
  TARN_RECORD(QueueCallback, TARN_QUEUE_CALLBACK)
  TARN_RECORD_JSON(QueueCallback)
  bool failed() const { return status == u"failed"; }
};

// The open callbacks of one queue (never empty).
struct CallbackGroup {
  QString queueId;
  QString queueName;
  QList<QueueCallback> callbacks;
};

// The supervisor's summary figures (GET /api/v1/me/supervisor-summary), read by the home-screen
// widgets' sync only. Numbers are whole numbers (cut, not rounded, when used).
#define TARN_SUPERVISOR_CAMPAIGN_COUNTS(F) \
  F(WholeNumber, paused, "paused")         \
  F(WholeNumber, running, "running")
struct SupervisorCampaignCounts {
  TARN_RECORD(SupervisorCampaignCounts, TARN_SUPERVISOR_CAMPAIGN_COUNTS)
  TARN_RECORD_JSON(SupervisorCampaignCounts)
};

#define TARN_SUPERVISOR_QUEUE_FIGURES(F)                         \
  F(WholeNumber, agentsLoggedIn, "agents_logged_in")             \
  F(WholeNumber, agentsTotal, "agents_total")                    \
  F(std::optional<WholeNumber>, answeredPct, "answered_pct")     \
  F(std::optional<WholeNumber>, answeredToday, "answered_today") \
  F(WholeNumber, longestWaitSecs, "longest_wait_secs")           \
  F(std::optional<WholeNumber>, missedToday, "missed_today")     \
  F(WholeNumber, waiting, "waiting")
struct SupervisorQueueFigures {
  TARN_RECORD(SupervisorQueueFigures, TARN_SUPERVISOR_QUEUE_FIGURES)
  TARN_RECORD_JSON(SupervisorQueueFigures)
};

#define TARN_SUPERVISOR_SUMMARY(F)                                   \
  F(std::optional<WholeNumber>, alerts24h, "alerts_24h")             \
  F(std::optional<SupervisorCampaignCounts>, campaigns, "campaigns") \
  F(QString, generatedAt, "generated_at")                            \
  F(std::optional<WholeNumber>, liveCalls, "live_calls")             \
  F(std::optional<SupervisorQueueFigures>, queues, "queues")
struct SupervisorSummary {
  TARN_RECORD(SupervisorSummary, TARN_SUPERVISOR_SUMMARY)
  TARN_RECORD_JSON(SupervisorSummary)
};

// ---- the console's rules ----
using types::SupervisorCount;
using types::SupervisorDestination;
using types::SupervisorGroup;

struct SupervisorPanelInfo {
  SupervisorGroup group;
  const char* titleKey;  // under "app.supervisor_area."
  const char* navKey;
  QStringList scopes;      // any one opens it
  const char* contentKey;  // "" for the ring-group entry (a page)
  std::optional<SupervisorCount> badge;
  const char* icon;
};
const SupervisorPanelInfo& supervisorPanelInfo(SupervisorDestination panel);
// The thirteen scopes that make a user a supervisor.
const QStringList& supervisorScopes();
QList<SupervisorDestination> supervisorPanelsFor(const types::PermissionState& permissions);
// "live" -> liveCalls; else the member of exactly that name; none otherwise.
std::optional<SupervisorDestination> parseSupervisorTab(const QString& tab);
// parseSupervisorTab without the ring-group entry (a page, never a selection).
std::optional<SupervisorDestination> initialSupervisorPanel(const QString& tab);
// The navigation's order of the panels (within their sections).
const QList<SupervisorDestination>& supervisorNavOrder();
bool supervisorRoleIsCompany(const types::PermissionState& permissions);

// "m:ss" below an hour, "h:mm:ss" from one hour on; negative as 0 (core::formatCallAge, also
// a call's age).
QString formatDurationMs(qint64 ms);
// The time from `instantMs` to `nowMs` in that form; a future instant is "0:00".
QString formatElapsedSince(qint64 instantMs, qint64 nowMs);

// Who hears the supervisor in a mode (the monitor box): agent, caller.
struct MonitorHearing {
  bool agent = false;
  bool caller = false;
  QString summaryKey;  // "hears_pending", "hears_listen", "hears_whisper", "hears_barge"
};
MonitorHearing monitorHearing(const MonitorModeValue& mode, bool connected);

}  // namespace tarn::contactcentre
