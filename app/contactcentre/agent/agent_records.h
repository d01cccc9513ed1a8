#pragma once
// What the agent side of the contact centre exchanges with the server (/api/v1/me/agent,
// /api/v1/me/campaign-preview, /api/v1/me/follow-ups): strict readers, writers with their keys
// in alphabetical order. The server queues, paces and dials; the client shows and commands.
// Threading: values only.

#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <stdexcept>

namespace tarn::contactcentre {

#define TARN_WAITING_CALL(F)    \
  F(QString, callId, "call_id") \
  F(QString, caller, "caller")  \
  F(qint64, joinedMs, "joined_ms")
struct WaitingCall {
  TARN_RECORD(WaitingCall, TARN_WAITING_CALL)
  TARN_RECORD_JSON(WaitingCall)
};

// The agent's state in one queue, derived here and never sent.
enum class AgentQueueState { available, loggedOut, statusOut };

#define TARN_AGENT_QUEUE(F)                                \
  F(QString, queueId, "queue_id")                          \
  F(QString, name, "name")                                 \
  F(QString, number, "number")                             \
  F(bool, loggedIn, "logged_in")                           \
  F(bool, available, "available")                          \
  F(std::optional<QString>, pausedReason, "paused_reason") \
  F(int, agents, "agents")                                 \
  F(int, agentsAvailable, "agents_available")              \
  F(std::optional<int>, answeredToday, "answered_today")   \
  F(std::optional<int>, missedToday, "missed_today")       \
  F(QList<WaitingCall>, waiting, "waiting")
struct AgentQueue {
  TARN_RECORD(AgentQueue, TARN_AGENT_QUEUE)
  TARN_RECORD_JSON(AgentQueue)
  // Available whatever logged_in says; else out by status while logged in; else logged out.
  AgentQueueState state() const {
    if (available) return AgentQueueState::available;
    return loggedIn ? AgentQueueState::statusOut : AgentQueueState::loggedOut;
  }
};

#define TARN_AGENT_STATUS(F)             \
  F(bool, live, "live")                  \
  F(QList<AgentQueue>, queues, "queues") \
  F(bool, statusLoggedOut, "status_logged_out")
struct AgentStatus {
  TARN_RECORD(AgentStatus, TARN_AGENT_STATUS)
  TARN_RECORD_JSON(AgentStatus)
};

#define TARN_DISPOSITION(F)  \
  F(bool, active, "active")  \
  F(QString, code, "code")   \
  F(QString, id, "id")       \
  F(QString, label, "label") \
  F(int, version, "version")
struct Disposition {
  TARN_RECORD(Disposition, TARN_DISPOSITION)
  TARN_RECORD_JSON(Disposition)
};

#define TARN_CALL_DISPOSITION(F)                          \
  F(std::optional<QString>, agentUserId, "agent_user_id") \
  F(QString, callId, "call_id")                           \
  F(QString, code, "code")                                \
  F(QString, label, "label")                              \
  F(std::optional<QString>, note, "note")                 \
  F(std::optional<QString>, queueId, "queue_id")          \
  F(QDateTime, setAt, "set_at")
struct CallDisposition {
  TARN_RECORD(CallDisposition, TARN_CALL_DISPOSITION)
  TARN_RECORD_JSON(CallDisposition)
};

// A disposition write the server refused: `pending` when it answered 409 (the call is not
// wrapped up there yet), `failed` for any other status or no answer.
enum class DispositionProblem { failed, pending };
class DispositionException : public std::runtime_error {
 public:
  DispositionException(DispositionProblem problem, const std::string& what)
      : std::runtime_error(what), problem(problem) {}
  DispositionProblem problem;
};

// The note as sent: trimmed, none when nothing is left.
std::optional<QString> trimmedOrNone(const QString& typed);

// The lead a preview campaign holds for the agent. `data` is any JSON value the server keeps
// for the contact (shown only when it is an object).
#define TARN_PREVIEW_LEAD(F)                             \
  F(int, attempts, "attempts")                           \
  F(QString, campaignId, "campaign_id")                  \
  F(QString, campaignName, "campaign_name")              \
  F(QString, contactId, "contact_id")                    \
  F(std::optional<QJsonValue>, data, "data")             \
  F(std::optional<QString>, externalRef, "external_ref") \
  F(QDateTime, heldUntil, "held_until")                  \
  F(std::optional<QString>, name, "name")                \
  F(QString, number, "number")                           \
  F(QString, state, "state")
struct PreviewLead {
  TARN_RECORD(PreviewLead, TARN_PREVIEW_LEAD)
  TARN_RECORD_JSON(PreviewLead)
};

// The six outcomes of a dialled lead, in the order offered.
const QStringList& previewOutcomes();

// The lines of contact data a lead card shows: "key" and "value" pairs, in the object's key
// order, nulls and empty texts skipped, nested values as their JSON text, at most 12.
struct LeadDataLine {
  QString key;
  QString value;
  bool operator==(const LeadDataLine&) const = default;
};
QList<LeadDataLine> leadDataEntries(const std::optional<QJsonValue>& data);

#define TARN_FOLLOW_UP(F)                                 \
  F(std::optional<QString>, agentUserId, "agent_user_id") \
  F(QString, callId, "call_id")                           \
  F(QString, createdAt, "created_at")                     \
  F(QString, dueAt, "due_at")                             \
  F(QString, id, "id")                                    \
  F(bool, overdue, "overdue")                             \
  F(QString, text, "text")                                \
  F(QString, updatedAt, "updated_at")                     \
  F(int, version, "version")
struct FollowUp {
  TARN_RECORD(FollowUp, TARN_FOLLOW_UP)
  TARN_RECORD_JSON(FollowUp)
};

enum class FollowUpGroup { overdue, today, upcoming };
QString followUpGroupName(FollowUpGroup group);
enum class FollowUpSnooze { hour, tomorrow, threeDays };
QString followUpSnoozeName(FollowUpSnooze snooze);
qint64 followUpSnoozeSeconds(FollowUpSnooze snooze);

// The group of a due text against `now`: unparsable or not later than now -> overdue; before the
// next local midnight -> today; else upcoming. The local zone is the process's.
FollowUpGroup followUpGroupOf(const QString& dueAt, const QDateTime& now);

}  // namespace tarn::contactcentre
