/*
 * Turns calls on the routing groups into HTTP requests and the JSON replies into typed records.
 * Each request takes the same path: compose builds it, send starts it, the coroutine awaits the
 * response and fromJson decodes it, so a failed request or a reply that can't be read reaches the
 * caller through the awaited task. The list calls share listPage, and the write bodies share the
 * orNull overloads, which turn an unset optional into an explicit JSON null. loadExtensionPages
 * sits on top and walks the extension list through the same list call.
 */
#include "app/core/directory/routing_lists.h"

#include "app/core/records/record_io.h"

#include <stdexcept>

namespace tarn::core {

// Every record declared in the header has its line here, so a new record needs both; RingGroup is
// only an alias and needs none.
TARN_RECORD_DEFINE(QueueDestination)
TARN_RECORD_DEFINE(QueueExit)
TARN_RECORD_DEFINE(QueueMember)
TARN_RECORD_DEFINE(QueueConfig)
TARN_RECORD_DEFINE(RingGroupDestination)
TARN_RECORD_DEFINE(RingGroupMember)
TARN_RECORD_DEFINE(RingGroupRecord)
TARN_RECORD_DEFINE(LiveQueueAgent)
TARN_RECORD_DEFINE(LiveQueueState)
TARN_RECORD_DEFINE(LiveQueues)
TARN_RECORD_DEFINE(AgentLoginReply)
TARN_RECORD_DEFINE(AgentStatusReply)
TARN_RECORD_DEFINE(ExtensionRecord)

namespace {
// Common body of the list calls; T alone decides how the items are decoded. The group is held by
// reference and is used only before the first suspension, so this frame doesn't touch it after
// resuming. Passing the previous page's cursor asks for the next page, while no cursor asks for
// the first.
template <typename T>
QCoro::Task<CursorPage<T>> listPage(const RestGroup& group, const char* path, std::optional<int> limit,
                                    std::optional<QString> cursor) {
  // The query carries text, so a limit of 50 becomes "50"; an unset limit stays an empty optional
  // and does not turn into "0".
  OptionalPairs query{{QStringLiteral("limit"), limit ? std::optional(QString::number(*limit)) : std::nullopt},
                      {QStringLiteral("cursor"), cursor}};
  QCoro::Task<platform::Response> sending =
      group.send(group.compose(QStringLiteral("GET"), ApiPath(QLatin1String(path)), query));
  const platform::Response reply = co_await std::move(sending);
  // The page decoder gets the reply's data as it is, unlike the single-record calls, which go
  // through objectOf first.
  co_return CursorPage<T>::fromJson(reply.data);
}
}  // namespace

QCoro::Task<CursorPage<QueueConfig>> QueuesApi::listQueues(std::optional<int> limit,
                                                           std::optional<QString> cursor) const {
  return listPage<QueueConfig>(*this, "queues", limit, std::move(cursor));
}

QCoro::Task<CursorPage<RingGroupRecord>> RingGroupsApi::list(std::optional<int> limit,
                                                             std::optional<QString> cursor) const {
  return listPage<RingGroupRecord>(*this, "ring-groups", limit, std::move(cursor));
}

// Takes the shared pointer by value so that the client outlives the whole walk, even if the caller
// drops its own pointer between two pages.
QCoro::Task<ExtensionPages> loadExtensionPages(std::shared_ptr<ApiClient> api) {
  ExtensionPages out;
  // collectPages calls the lambda for each page with the cursor to continue from. With 200 a page
  // and a cap of 10 pages, at most 2000 extensions are read. The flag's address points into this
  // coroutine's frame, which stays alive while the walk is awaited.
  QCoro::Task<QList<ExtensionRecord>> walking = collectPages<ExtensionRecord>(
      [api](std::optional<QString> cursor) { return extensionsApi(*api).list(200, std::move(cursor)); }, 10,
      &out.incomplete);
  // If a page fails, the await throws here and the items of earlier pages are not returned.
  out.items = co_await std::move(walking);
  co_return out;
}

QCoro::Task<CursorPage<ExtensionRecord>> ExtensionsApi::list(std::optional<int> limit,
                                                             std::optional<QString> cursor) const {
  return listPage<ExtensionRecord>(*this, "extensions", limit, std::move(cursor));
}

namespace {
// The overloads for plain types are ordinary functions, so they win over the templates below for
// an exact match; the templates would need a toJson that these types don't have.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
// An engaged but empty list becomes [], which differs from null: the first is a value to write,
// the second an unset field. Where QStringList is the same type as QList<QString>, as in Qt 6,
// this overload also keeps it away from the list template.
QJsonValue orNull(const std::optional<QStringList>& v) {
  return v ? QJsonValue(QJsonArray::fromStringList(*v)) : QJsonValue(QJsonValue::Null);
}
// For a single nested record, such as a queue's exit or overflow, written through its own toJson.
template <class R>
QJsonValue orNull(const std::optional<R>& v) {
  return v ? QJsonValue(v->toJson()) : QJsonValue(QJsonValue::Null);
}
// More specialised than the template above, so an optional list lands here and not in a call to a
// toJson that QList lacks. The order of the list is kept in the array.
template <class R>
QJsonValue orNull(const std::optional<QList<R>>& v) {
  if (!v) return QJsonValue(QJsonValue::Null);
  QJsonArray out;
  for (const R& r : *v) out.append(r.toJson());
  return out;
}
}  // namespace

// Each key is paired with its member by hand, so a member added to the struct is not sent until it
// has a line here. With only ringSecs set to 20, the body holds "ring_secs": 20 and 31 nulls.
QJsonObject QueuePatch::toJson() const {
  return QJsonObject{{QStringLiteral("agents"), orNull(agents)},
                     {QStringLiteral("announce_every_secs"), orNull(announceEverySecs)},
                     {QStringLiteral("announce_position"), orNull(announcePosition)},
                     {QStringLiteral("announce_wait"), orNull(announceWait)},
                     {QStringLiteral("comfort_every_secs"), orNull(comfortEverySecs)},
                     {QStringLiteral("comfort_prompt_ids"), orNull(comfortPromptIds)},
                     {QStringLiteral("department_id"), orNull(departmentId)},
                     {QStringLiteral("enabled"), orNull(enabled)},
                     {QStringLiteral("exit"), orNull(exit)},
                     {QStringLiteral("hours_schedule_id"), orNull(hoursScheduleId)},
                     {QStringLiteral("intro_mandatory"), orNull(introMandatory)},
                     {QStringLiteral("intro_prompt_id"), orNull(introPromptId)},
                     {QStringLiteral("language"), orNull(language)},
                     {QStringLiteral("max_callers"), orNull(maxCallers)},
                     {QStringLiteral("max_wait_secs"), orNull(maxWaitSecs)},
                     {QStringLiteral("moh_playlist_id"), orNull(mohPlaylistId)},
                     {QStringLiteral("moh_prompt_id"), orNull(mohPromptId)},
                     {QStringLiteral("name"), orNull(name)},
                     {QStringLiteral("number"), orNull(number)},
                     {QStringLiteral("overflow"), orNull(overflow)},
                     {QStringLiteral("remove_department"), orNull(removeDepartment)},
                     {QStringLiteral("remove_exit"), orNull(removeExit)},
                     {QStringLiteral("remove_hours_schedule"), orNull(removeHoursSchedule)},
                     {QStringLiteral("remove_intro_prompt"), orNull(removeIntroPrompt)},
                     {QStringLiteral("remove_language"), orNull(removeLanguage)},
                     {QStringLiteral("remove_max_callers"), orNull(removeMaxCallers)},
                     {QStringLiteral("remove_moh_playlist"), orNull(removeMohPlaylist)},
                     {QStringLiteral("remove_moh_prompt"), orNull(removeMohPrompt)},
                     {QStringLiteral("ring_secs"), orNull(ringSecs)},
                     {QStringLiteral("sla_secs"), orNull(slaSecs)},
                     {QStringLiteral("strategy"), orNull(strategy)},
                     {QStringLiteral("wrap_up_secs"), orNull(wrapUpSecs)}};
}

// Follows the same hand-written pairing as the queue body. With only paging set to false, the body
// holds "paging": false and 13 nulls, so false is sent as a value and not mistaken for unset.
QJsonObject RingGroupPatch::toJson() const {
  return QJsonObject{{QStringLiteral("department_id"), orNull(departmentId)},
                     {QStringLiteral("dnd_policy"), orNull(dndPolicy)},
                     {QStringLiteral("enabled"), orNull(enabled)},
                     {QStringLiteral("forward_policy"), orNull(forwardPolicy)},
                     {QStringLiteral("hours_schedule_id"), orNull(hoursScheduleId)},
                     {QStringLiteral("members"), orNull(members)},
                     {QStringLiteral("name"), orNull(name)},
                     {QStringLiteral("no_answer"), orNull(noAnswer)},
                     {QStringLiteral("number"), orNull(number)},
                     {QStringLiteral("paging"), orNull(paging)},
                     {QStringLiteral("remove_department"), orNull(removeDepartment)},
                     {QStringLiteral("remove_hours_schedule"), orNull(removeHoursSchedule)},
                     {QStringLiteral("ring_secs"), orNull(ringSecs)},
                     {QStringLiteral("strategy"), orNull(strategy)}};
}

// The empty braces fill the query position, so that the body and header land in theirs. The
// ifMatch text is passed on unchanged; it is not derived from the record's version. The result is
// the queue as the server answered, which can replace the caller's copy.
QCoro::Task<QueueConfig> QueuesApi::patchQueue(QString id, std::optional<QString> ifMatch, QueuePatch patch) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PATCH"), ApiPath(QStringLiteral("queues")).id(id), {},
                   platform::RequestBody(patch.toJson()), {{QStringLiteral("If-Match"), std::move(ifMatch)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return QueueConfig::fromJson(objectOf(reply));
}

// Works like patchQueue on the ring-groups path. Since id, tag and patch are taken by value, they
// live in the coroutine frame and the caller's own objects may go away during the wait.
QCoro::Task<RingGroup> RingGroupsApi::patchRingGroup(QString id, std::optional<QString> ifMatch,
                                                     RingGroupPatch patch) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PATCH"), ApiPath(QStringLiteral("ring-groups")).id(id), {},
                   platform::RequestBody(patch.toJson()), {{QStringLiteral("If-Match"), std::move(ifMatch)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return RingGroup::fromJson(objectOf(reply));
}

// Reads one snapshot per call; nothing is cached, so a newer picture takes another call.
QCoro::Task<LiveQueues> QueueAgentsApi::liveQueues() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), ApiPath(QStringLiteral("supervisor/panel"))));
  const platform::Response reply = co_await std::move(sending);
  co_return LiveQueues::fromJson(objectOf(reply));
}

// Extension "12" with true gives PUT supervisor/agents/12/login and the body {"logged_in": true}.
// The flag is the wanted state and not a toggle, so repeating the call asks for the same state
// again.
QCoro::Task<AgentLoginReply> QueueAgentsApi::setAgentLogin(QString extensionId, bool loggedIn) const {
  const QJsonObject body{{QStringLiteral("logged_in"), loggedIn}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PUT"), ApiPath(QStringLiteral("supervisor/agents")).id(extensionId).seg("login"), {},
                   platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  co_return AgentLoginReply::fromJson(objectOf(reply));
}

// As this is a coroutine, the exception for an unknown kind is stored in the task and appears when
// the caller awaits it, not at the call itself.
QCoro::Task<AgentStatusReply> QueueAgentsApi::setAgentStatus(QString extensionId, types::StatusKindDto kind) const {
  // The check has to come before toWire, since this member stands for a value that has no text to
  // send.
  if (kind == types::StatusKindDto::unknownValue) throw std::invalid_argument("StatusKindDto: no wire value");
  const QJsonObject body{{QStringLiteral("kind"), types::toWire(kind)}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PUT"), ApiPath(QStringLiteral("supervisor/agents")).id(extensionId).seg("status"),
                   {}, platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  co_return AgentStatusReply::fromJson(objectOf(reply));
}

// Unlike the patches, this body has no remove flags: a new extension has no earlier value to
// clear.
QJsonObject NewExtensionBody::toJson() const {
  return QJsonObject{{QStringLiteral("call_waiting"), orNull(callWaiting)},
                     {QStringLiteral("class_of_service"), orNull(classOfService)},
                     {QStringLiteral("display_name"), orNull(displayName)},
                     {QStringLiteral("enabled"), orNull(enabled)},
                     {QStringLiteral("kind"), orNull(kind)},
                     {QStringLiteral("may_watch"), orNull(mayWatch)},
                     {QStringLiteral("number"), orNull(number)},
                     {QStringLiteral("one_way_check"), orNull(oneWayCheck)},
                     {QStringLiteral("target_flow_id"), orNull(targetFlowId)},
                     {QStringLiteral("user_id"), orNull(userId)}};
}

// The returned record is decoded from the server's reply and not built from the body, so it
// carries the id, which the body has no field for.
QCoro::Task<ExtensionRecord> ExtensionsApi::create(NewExtensionBody body) const {
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("POST"), ApiPath(QStringLiteral("extensions")), {}, platform::RequestBody(body.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return ExtensionRecord::fromJson(objectOf(reply));
}

}  // namespace tarn::core
