/*
 * Declares the records, write bodies and REST groups for queues, ring groups, live queue agents
 * and extensions. Each record is built from a field list macro that gives type, member and JSON
 * key, and the same list feeds the struct and its JSON code. Write bodies are plain structs of
 * optionals with a hand-written toJson, since they must tell an unset field from a set one.
 * Callers get a group from an ApiClient through the accessors at the end, await its task and
 * receive a decoded record; a typical edit reads a record, fills a patch with the changed fields
 * and takes the reply as the new state.
 */
#pragma once
// The server's routing targets as REST groups of the account's ApiClient (first page reads):
//   QueuesApi      listQueues(limit, cursor)  GET /api/v1/queues ?limit &cursor       -> CursorPage<QueueConfig>
//   RingGroupsApi  list(limit, cursor)        GET /api/v1/ring-groups ?limit &cursor  -> CursorPage<RingGroupRecord>
//   ExtensionsApi  list(limit, cursor)        GET /api/v1/extensions ?limit &cursor   -> CursorPage<ExtensionRecord>
//                  create(body)               POST /api/v1/extensions NewExtensionBody -> ExtensionRecord
//   QueuesApi      patchQueue                 PATCH /api/v1/queues/{id} (If-Match) QueuePatch -> QueueConfig
//   RingGroupsApi  patchRingGroup             PATCH /api/v1/ring-groups/{id} (If-Match) -> RingGroup
//   QueueAgentsApi liveQueues                 GET /api/v1/supervisor/panel (the queues' agents, waiting)
//                  setAgentLogin / Status     PUT /api/v1/supervisor/agents/{ext}/login | status
// Parameters without a value are left out. Replies are read strictly (DecodeError); HTTP failures
// reach the caller as the client's HttpException.

#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/types/enums/server_model_enums.h"
#include "app/types/enums/wire_enum.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {

// Each F line gives the C++ type, the member name and the JSON key. A std::optional type marks a
// field that may have no value; the others must be present for a strict read. Here kind is always
// there, while each possible target is optional.
#define TARN_QUEUE_DESTINATION(F)                        \
  F(QString, kind, "kind")                               \
  F(std::optional<QString>, agentId, "agent_id")         \
  F(std::optional<QString>, extensionId, "extension_id") \
  F(std::optional<QString>, number, "number")
// Serves both as a queue's overflow and, inside QueueExit, as the target of a key press.
struct QueueDestination {
  TARN_RECORD(QueueDestination, TARN_QUEUE_DESTINATION)
  TARN_RECORD_JSON(QueueDestination)
};

// Pairs a destination with the DTMF input that leads to it. The input is text and not a number, so
// "*" and "#" fit as well as digits.
#define TARN_QUEUE_EXIT(F)                        \
  F(QueueDestination, destination, "destination") \
  F(QString, dtmf, "dtmf")
struct QueueExit {
  TARN_RECORD(QueueExit, TARN_QUEUE_EXIT)
  TARN_RECORD_JSON(QueueExit)
};

// Used in both directions: read in QueueConfig and sent back as a whole in QueuePatch::agents, so
// a patch carries loggedIn, name and number along with position and priority.
#define TARN_QUEUE_MEMBER(F)              \
  F(QString, extensionId, "extension_id") \
  F(bool, loggedIn, "logged_in")          \
  F(QString, name, "name")                \
  F(QString, number, "number")            \
  F(int, position, "position")            \
  F(int, priority, "priority")
struct QueueMember {
  TARN_RECORD(QueueMember, TARN_QUEUE_MEMBER)
  TARN_RECORD_JSON(QueueMember)
};

// One queue's settings; strategies and destination kinds are opaque text.
#define TARN_QUEUE_CONFIG(F)                                      \
  F(QList<QueueMember>, agents, "agents")                         \
  F(int, announceEverySecs, "announce_every_secs")                \
  F(bool, announcePosition, "announce_position")                  \
  F(bool, announceWait, "announce_wait")                          \
  F(int, comfortEverySecs, "comfort_every_secs")                  \
  F(QStringList, comfortPromptIds, "comfort_prompt_ids")          \
  F(QDateTime, createdAt, "created_at")                           \
  F(std::optional<QString>, departmentId, "department_id")        \
  F(QStringList, dids, "dids")                                    \
  F(bool, enabled, "enabled")                                     \
  F(std::optional<QueueExit>, exit, "exit")                       \
  F(QString, extensionId, "extension_id")                         \
  F(std::optional<QString>, hoursScheduleId, "hours_schedule_id") \
  F(QString, id, "id")                                            \
  F(bool, introMandatory, "intro_mandatory")                      \
  F(std::optional<QString>, introPromptId, "intro_prompt_id")     \
  F(std::optional<QString>, language, "language")                 \
  F(std::optional<int>, maxCallers, "max_callers")                \
  F(int, maxWaitSecs, "max_wait_secs")                            \
  F(std::optional<QString>, mohPlaylistId, "moh_playlist_id")     \
  F(std::optional<QString>, mohPromptId, "moh_prompt_id")         \
  F(QString, name, "name")                                        \
  F(QString, number, "number")                                    \
  F(QueueDestination, overflow, "overflow")                       \
  F(int, ringSecs, "ring_secs")                                   \
  F(int, slaSecs, "sla_secs")                                     \
  F(QString, strategy, "strategy")                                \
  F(QDateTime, updatedAt, "updated_at")                           \
  F(qint64, version, "version")                                   \
  F(int, wrapUpSecs, "wrap_up_secs")
// Eight fields are optional, and each has a matching remove flag in QueuePatch. Six fields can
// only be read and have no place in the patch: createdAt, dids, extensionId, id, updatedAt and
// version.
struct QueueConfig {
  TARN_RECORD(QueueConfig, TARN_QUEUE_CONFIG)
  TARN_RECORD_JSON(QueueConfig)
};

// Differs from QueueDestination in having no agent_id, so the two types are not interchangeable.
#define TARN_RING_GROUP_DESTINATION(F)                   \
  F(QString, kind, "kind")                               \
  F(std::optional<QString>, extensionId, "extension_id") \
  F(std::optional<QString>, number, "number")
struct RingGroupDestination {
  TARN_RECORD(RingGroupDestination, TARN_RING_GROUP_DESTINATION)
  TARN_RECORD_JSON(RingGroupDestination)
};

// Has neither the login flag nor the priority of a queue member; position is the only ordering
// field.
#define TARN_RING_GROUP_MEMBER(F)         \
  F(QString, extensionId, "extension_id") \
  F(QString, name, "name")                \
  F(QString, number, "number")            \
  F(int, position, "position")
struct RingGroupMember {
  TARN_RECORD(RingGroupMember, TARN_RING_GROUP_MEMBER)
  TARN_RECORD_JSON(RingGroupMember)
};

// The dnd, forward and strategy fields are plain text, so a value this client doesn't know is
// still read and can be written back unchanged.
#define TARN_RING_GROUP_RECORD(F)                                 \
  F(QDateTime, createdAt, "created_at")                           \
  F(std::optional<QString>, departmentId, "department_id")        \
  F(QStringList, dids, "dids")                                    \
  F(QString, dndPolicy, "dnd_policy")                             \
  F(bool, enabled, "enabled")                                     \
  F(QString, extensionId, "extension_id")                         \
  F(QString, forwardPolicy, "forward_policy")                     \
  F(std::optional<QString>, hoursScheduleId, "hours_schedule_id") \
  F(QString, id, "id")                                            \
  F(QList<RingGroupMember>, members, "members")                   \
  F(QString, name, "name")                                        \
  F(RingGroupDestination, noAnswer, "no_answer")                  \
  F(QString, number, "number")                                    \
  F(bool, paging, "paging")                                       \
  F(int, ringSecs, "ring_secs")                                   \
  F(QString, strategy, "strategy")                                \
  F(QDateTime, updatedAt, "updated_at")                           \
  F(qint64, version, "version")
// Only departmentId and hoursScheduleId are optional here, which is why the ring-group patch has
// just two remove flags.
struct RingGroupRecord {
  TARN_RECORD(RingGroupRecord, TARN_RING_GROUP_RECORD)
  TARN_RECORD_JSON(RingGroupRecord)
};
using RingGroup = RingGroupRecord;

// The body of a queue write: all 32 keys always go out, null for "leave unchanged"; the
// "remove_" flags clear an optional setting, which a null cannot.
struct QueuePatch {
  // Goes out as one complete list, so a change to a single agent means filling in the others too.
  // An empty list is sent as [], while an unset one is sent as null.
  std::optional<QList<QueueMember>> agents;
  std::optional<int> announceEverySecs;
  std::optional<bool> announcePosition;
  std::optional<bool> announceWait;
  std::optional<int> comfortEverySecs;
  // An empty list and an unset one differ here as well: [] against null.
  std::optional<QStringList> comfortPromptIds;
  std::optional<QString> departmentId;
  std::optional<bool> enabled;
  // Replaces the destination and its DTMF input together, as one nested object; use removeExit to
  // end up without an exit.
  std::optional<QueueExit> exit;
  std::optional<QString> hoursScheduleId;
  std::optional<bool> introMandatory;
  std::optional<QString> introPromptId;
  std::optional<QString> language;
  // Null leaves the present limit alone and does not mean "no limit"; removeMaxCallers takes the
  // limit away.
  std::optional<int> maxCallers;
  std::optional<int> maxWaitSecs;
  std::optional<QString> mohPlaylistId;
  std::optional<QString> mohPromptId;
  std::optional<QString> name;
  std::optional<QString> number;
  // Has no remove flag, because a queue's overflow is not optional in QueueConfig: it can be
  // replaced but not cleared.
  std::optional<QueueDestination> overflow;
  std::optional<int> ringSecs;
  std::optional<int> slaSecs;
  std::optional<QString> strategy;
  std::optional<int> wrapUpSecs;
  // To clear the department, set this to true and leave departmentId unset, which sends
  // "remove_department": true with "department_id": null. toJson writes both members as they stand
  // and does not compare them. The other remove flags pair with their settings in the same way.
  std::optional<bool> removeDepartment;
  std::optional<bool> removeExit;
  std::optional<bool> removeHoursSchedule;
  std::optional<bool> removeIntroPrompt;
  std::optional<bool> removeLanguage;
  std::optional<bool> removeMaxCallers;
  std::optional<bool> removeMohPlaylist;
  std::optional<bool> removeMohPrompt;
  // A new setting needs a member above and a line in this method; with the member alone the code
  // still builds, but the value never goes out.
  QJsonObject toJson() const;
};

// The body of a ring-group write (14 keys, the same convention).
struct RingGroupPatch {
  // Unset keeps the current department; removeDepartment clears it.
  std::optional<QString> departmentId;
  std::optional<QString> dndPolicy;
  std::optional<bool> enabled;
  std::optional<QString> forwardPolicy;
  std::optional<QString> hoursScheduleId;
  // The complete member list, sent as an array of whole records, as with a queue's agents.
  std::optional<QList<RingGroupMember>> members;
  std::optional<QString> name;
  // Can be replaced but not removed, since the record always has a no-answer destination.
  std::optional<RingGroupDestination> noAnswer;
  std::optional<QString> number;
  std::optional<bool> paging;
  std::optional<bool> removeDepartment;
  std::optional<bool> removeHoursSchedule;
  std::optional<int> ringSecs;
  std::optional<QString> strategy;
  QJsonObject toJson() const;
};

// What the queue console needs of the live supervisor picture (GET /api/v1/supervisor/panel):
// per queue its agents' live flags and the number of waiting callers.
#define TARN_LIVE_QUEUE_AGENT(F)          \
  F(QString, extensionId, "extension_id") \
  F(bool, loggedIn, "logged_in")          \
  F(std::optional<QString>, state, "state")
// Carries no name or number; extensionId is what links it to a QueueMember of the queue's
// settings.
struct LiveQueueAgent {
  TARN_RECORD(LiveQueueAgent, TARN_LIVE_QUEUE_AGENT)
  TARN_RECORD_JSON(LiveQueueAgent)
};
// The waiting callers stay raw JSON, so their entries are not decoded or checked; the array's size
// gives the number waiting. The id is what links this state to a QueueConfig.
#define TARN_LIVE_QUEUE_STATE(F)             \
  F(QList<LiveQueueAgent>, agents, "agents") \
  F(QString, id, "id")                       \
  F(QJsonArray, waiting, "waiting")
struct LiveQueueState {
  TARN_RECORD(LiveQueueState, TARN_LIVE_QUEUE_STATE)
  TARN_RECORD_JSON(LiveQueueState)
};
// A wrapper with one key, because the reply is an object with the queues inside and not a bare
// array.
#define TARN_LIVE_QUEUES(F) F(QList<LiveQueueState>, queues, "queues")
struct LiveQueues {
  TARN_RECORD(LiveQueues, TARN_LIVE_QUEUES)
  TARN_RECORD_JSON(LiveQueues)
};

// Echoes the extension and its resulting flag, with a list of queue ids, so one reply can concern
// several queues.
#define TARN_AGENT_LOGIN_REPLY(F)         \
  F(QString, extensionId, "extension_id") \
  F(bool, loggedIn, "logged_in")          \
  F(QStringList, queueIds, "queue_ids")
struct AgentLoginReply {
  TARN_RECORD(AgentLoginReply, TARN_AGENT_LOGIN_REPLY)
  TARN_RECORD_JSON(AgentLoginReply)
};
// Here kind is wrapped in WireEnum, while setAgentStatus takes the bare enum and refuses its
// unknown member.
#define TARN_AGENT_STATUS_REPLY(F)                       \
  F(QString, extensionId, "extension_id")                \
  F(types::WireEnum<types::StatusKindDto>, kind, "kind") \
  F(QStringList, queueIds, "queue_ids")
struct AgentStatusReply {
  TARN_RECORD(AgentStatusReply, TARN_AGENT_STATUS_REPLY)
  TARN_RECORD_JSON(AgentStatusReply)
};

// Holds fewer fields than NewExtensionBody writes: call_waiting, class_of_service, may_watch,
// one_way_check and target_flow_id can't be read back through this record.
#define TARN_EXTENSION_RECORD(F)                         \
  F(QString, id, "id")                                   \
  F(QString, number, "number")                           \
  F(std::optional<QString>, displayName, "display_name") \
  F(bool, enabled, "enabled")                            \
  F(std::optional<QString>, kind, "kind")                \
  F(std::optional<QString>, userId, "user_id")
struct ExtensionRecord {
  TARN_RECORD(ExtensionRecord, TARN_EXTENSION_RECORD)
  TARN_RECORD_JSON(ExtensionRecord)
};

// The body of a new extension: every key written, JSON null where unset.
struct NewExtensionBody {
  // An unset flag is sent as null and a set one as true or false, so leaving it out is not the
  // same as false.
  std::optional<bool> callWaiting;
  std::optional<QString> classOfService;
  std::optional<QString> displayName;
  std::optional<bool> enabled;
  std::optional<QString> kind;
  std::optional<bool> mayWatch;
  // Text, like the number fields of the records, so leading zeros survive: "012" stays "012".
  std::optional<QString> number;
  std::optional<bool> oneWayCheck;
  std::optional<QString> targetFlowId;
  std::optional<QString> userId;
  QJsonObject toJson() const;
};

class QueuesApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  // Returns one page only; the caller passes on the cursor to go further. Without a limit the
  // request names none and leaves the page size to the server.
  QCoro::Task<CursorPage<QueueConfig>> listQueues(std::optional<int> limit, std::optional<QString> cursor) const;
  // If-Match is left out when `ifMatch` is none.
  QCoro::Task<QueueConfig> patchQueue(QString id, std::optional<QString> ifMatch, QueuePatch patch) const;
};

class RingGroupsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CursorPage<RingGroupRecord>> list(std::optional<int> limit, std::optional<QString> cursor) const;
  // The reply is the whole ring group, not just the changed fields, so a caller can replace its
  // copy with it.
  QCoro::Task<RingGroup> patchRingGroup(QString id, std::optional<QString> ifMatch, RingGroupPatch patch) const;
};

// A supervisor's view of the queues' agents.
class QueueAgentsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<LiveQueues> liveQueues() const;
  // Takes the agent's extension id, not the dialled number, and no queue id: the reply's queueIds
  // names the queues.
  QCoro::Task<AgentLoginReply> setAgentLogin(QString extensionId, bool loggedIn) const;
  // Throws std::invalid_argument for the unknown member, before anything is sent.
  QCoro::Task<AgentStatusReply> setAgentStatus(QString extensionId, types::StatusKindDto kind) const;
};

class ExtensionsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  // Gives a single page; loadExtensionPages is the call for the whole list.
  QCoro::Task<CursorPage<ExtensionRecord>> list(std::optional<int> limit, std::optional<QString> cursor) const;
  QCoro::Task<ExtensionRecord> create(NewExtensionBody body) const;
};

// These accessors return a reference to a group reached through the client, so keep the client
// alive while the group is in use. Calls through them share that ApiClient.
inline QueuesApi& queuesApi(ApiClient& api) { return api.group<QueuesApi>(); }
inline RingGroupsApi& ringGroupsApi(ApiClient& api) { return api.group<RingGroupsApi>(); }
inline QueueAgentsApi& queueAgentsApi(ApiClient& api) { return api.group<QueueAgentsApi>(); }
inline ExtensionsApi& extensionsApi(ApiClient& api) { return api.group<ExtensionsApi>(); }

// Every extension, 200 a page, at most ten pages; `incomplete` when the cap cut a longer list.
// A failing page fails the whole read.
struct ExtensionPages {
  // Items from all pages read, up to 2000 in total. When incomplete is true, an extension that is
  // not found here may still exist on the server.
  QList<ExtensionRecord> items;
  // Starts as false and is handed to the page walk by address, which reports the cap through it.
  // An error does not show up here but as an exception from the awaited task.
  bool incomplete = false;
};
// Wants the shared pointer, not a reference like the accessors, because the walk spans several
// requests and has to keep the client alive between them.
QCoro::Task<ExtensionPages> loadExtensionPages(std::shared_ptr<ApiClient> api);

}  // namespace tarn::core
