/*
 * Turns supervisor actions into REST requests and the replies into records, in two layers. The Api
 * classes compose a path with its body or query, send it and decode what comes back. The services
 * and CallbackSource hold the shared client, pick the Api group from it and turn typed arguments,
 * such as a monitor mode or a paused flag, into the values the lower layer takes. Their methods
 * all go through need(), so a missing client ends in NoAccount before a request is composed. The
 * providers near the end build these services from the watched client, and setWorkBadge() writes
 * the counts that the console shows as badges.
 */
#include "app/contactcentre/supervisor/supervisor_api.h"

#include "app/contactcentre/agent/agent_services.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/routing_lists.h"
#include "app/core/offline/offline_cache.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::contactcentre {

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPut = QStringLiteral("PUT");
const QString kPost = QStringLiteral("POST");

// Call "c1" gives supervisor/calls/c1/monitor, for starting and for changing a supervision alike;
// only the HTTP method differs. The chain works on a temporary, and std::move takes the finished
// path out of it before it ends.
core::ApiPath monitorPath(const QString& callId) {
  return std::move(core::ApiPath(QStringLiteral("supervisor/calls")).id(callId).seg(QStringLiteral("monitor")));
}
// what is the fixed last segment: callPath("c1", "drop") gives call-control/calls/c1/drop.
core::ApiPath callPath(const QString& callId, const char* what) {
  return std::move(core::ApiPath(QStringLiteral("call-control/calls")).id(callId).seg(QLatin1String(what)));
}

// The returned reference owns nothing, so the shared_ptr passed in must live as long as the
// reference is used. Called inside a coroutine, the throw reaches whoever awaits that coroutine's
// task.
core::ApiClient& need(const std::shared_ptr<core::ApiClient>& api) {
  if (!api) throw NoAccount();
  return *api;
}

}  // namespace

QCoro::Task<Fetched<SupervisorPanelData>> SupervisorApi::panel() const {
  QCoro::Task<platform::Response> sending = send(compose(kGet, core::ApiPath(QStringLiteral("supervisor/panel"))));
  const platform::Response reply = co_await std::move(sending);
  Fetched<SupervisorPanelData> out{SupervisorPanelData::fromJson(objectOf(reply))};
  const QString saved = reply.headers.value(QString::fromLatin1(core::kSavedAtHeader));
  // The header alone marks a stored answer; without it both fields keep their defaults. A text
  // that is not an ISO date still sets offline but leaves savedAt an invalid QDateTime, so a
  // reader should test isValid() before showing the time.
  if (!saved.isEmpty()) {
    out.offline = true;
    out.savedAt = QDateTime::fromString(saved, Qt::ISODateWithMs);
  }
  co_return out;
}

QCoro::Task<Supervision> SupervisorApi::startMonitor(QString callId, QString mode) const {
  // A default QJsonValue is null, so device_id is sent as an explicit null and not left out of the
  // object.
  const QJsonObject body{{QStringLiteral("device_id"), QJsonValue()}, {QStringLiteral("mode"), mode}};
  QCoro::Task<platform::Response> sending = send(compose(kPost, monitorPath(callId), {}, platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  co_return Supervision::fromJson(objectOf(reply));
}

QCoro::Task<Supervision> SupervisorApi::changeMonitorMode(QString callId, QString mode) const {
  const QJsonObject body{{QStringLiteral("mode"), mode}};
  QCoro::Task<platform::Response> sending = send(compose(kPut, monitorPath(callId), {}, platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  co_return Supervision::fromJson(objectOf(reply));
}

QCoro::Task<SupervisorSummary> SupervisorApi::supervisorSummary() const {
  QCoro::Task<platform::Response> sending = send(compose(kGet, core::ApiPath(QStringLiteral("me/supervisor-summary"))));
  const platform::Response reply = co_await std::move(sending);
  SupervisorSummary out = SupervisorSummary::fromJson(objectOf(reply));
  co_return out;
}

// api is taken by value, so the client lives until the request is over. The lambda refers to this
// frame's api, which is sound because the attempt is awaited before the function returns. A null
// api gives none without a request.
QCoro::Task<std::optional<SupervisorSummary>> supervisorFiguresForWidgets(std::shared_ptr<core::ApiClient> api) {
  std::optional<SupervisorSummary> out;
  if (!api) co_return out;
  auto attempt = platform::valueOrNothing([&] { return api->group<SupervisorApi>().supervisorSummary(); }, "widgets",
                                          "supervisor figures left out");
  out = co_await std::move(attempt);
  co_return out;
}

QCoro::Task<QList<LiveCall>> CallControlApi::listCalls() const {
  QCoro::Task<platform::Response> sending = send(compose(kGet, core::ApiPath(QStringLiteral("call-control/calls"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue items = objectOf(reply).value(QStringLiteral("items"));
  // A reply of {} or {"items": null} is an error, while {"items": []} is a valid empty list.
  // Without this test a malformed reply would look like a moment with no calls.
  if (!items.isArray()) throw core::DecodeError("LiveCallList: \"items\" is missing");
  QList<LiveCall> out;
  for (const QJsonValue& v : items.toArray()) {
    // One bad entry fails the whole list, including the calls decoded before it, so that a
    // shortened list is never returned as complete.
    if (!v.isObject()) throw core::DecodeError("LiveCallList: an item is not an object");
    out.append(LiveCall::fromJson(v.toObject()));
  }
  co_return out;
}

// The reply's content is dropped; a failure reaches the caller only as an exception from the
// await.
QCoro::Task<void> CallControlApi::drop(QString callId) const {
  QCoro::Task<platform::Response> sending = send(compose(kPost, callPath(callId, "drop")));
  (void)co_await std::move(sending);
}

QCoro::Task<void> CallControlApi::transfer(QString callId, QString destination, QString participantId) const {
  const QJsonObject body{{QStringLiteral("destination"), destination},
                         {QStringLiteral("participant_id"), participantId},
                         {QStringLiteral("voicemail_extension"), QJsonValue()}};
  QCoro::Task<platform::Response> sending =
      send(compose(kPost, callPath(callId, "transfer"), {}, platform::RequestBody(body)));
  (void)co_await std::move(sending);
}

// Each filter becomes a pair of its own under the same name: filters "a" and "b" with limit 50
// give filter=a, filter=b, limit=50. Only the items are returned, not the page's cursor, so a
// caller cannot tell from the result whether more callbacks exist.
QCoro::Task<QList<QueueCallback>> QueueCallbacksApi::listCallbacks(QString queueId, QStringList filters,
                                                                   int limit) const {
  core::OptionalPairs query;
  for (const QString& f : filters) query.append({QStringLiteral("filter"), f});
  query.append({QStringLiteral("limit"), QString::number(limit)});
  QCoro::Task<platform::Response> sending = send(compose(
      kGet, std::move(core::ApiPath(QStringLiteral("queues")).id(queueId).seg(QStringLiteral("callbacks"))), query));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<QueueCallback>::fromJson(objectOf(reply)).items;
}

// Queue "q1" and callback "k2" give queues/q1/callbacks/k2/cancel; the request has no body.
QCoro::Task<void> QueueCallbacksApi::cancelCallback(QString queueId, QString callbackId) const {
  QCoro::Task<platform::Response> sending = send(compose(kPost, std::move(core::ApiPath(QStringLiteral("queues"))
                                                                              .id(queueId)
                                                                              .seg(QStringLiteral("callbacks"))
                                                                              .id(callbackId)
                                                                              .seg(QStringLiteral("cancel")))));
  (void)co_await std::move(sending);
}

// Same path as cancelCallback() except for the last segment, so a change to the path's shape
// belongs in both.
QCoro::Task<void> QueueCallbacksApi::retryCallback(QString queueId, QString callbackId) const {
  QCoro::Task<platform::Response> sending = send(compose(kPost, std::move(core::ApiPath(QStringLiteral("queues"))
                                                                              .id(queueId)
                                                                              .seg(QStringLiteral("callbacks"))
                                                                              .id(callbackId)
                                                                              .seg(QStringLiteral("retry")))));
  (void)co_await std::move(sending);
}

// api refers to the client owned by api_ and is used again after each await, so this object must
// stay alive until the task has finished. Three queues mean four requests, and the groups come out
// in the order of the queue listing.
QCoro::Task<QList<CallbackGroup>> CallbackSource::loadOpenCallbacks() const {
  core::ApiClient& api = need(api_);
  QCoro::Task<core::CursorPage<core::QueueConfig>> listing = core::queuesApi(api).listQueues(100, std::nullopt);
  const core::CursorPage<core::QueueConfig> queues = co_await std::move(listing);
  QList<CallbackGroup> out;
  for (const core::QueueConfig& q : queues.items) {
    // Both states travel in one filter string, as a single list entry; two entries would be sent
    // as two separate filter pairs.
    QCoro::Task<QList<QueueCallback>> reading =
        api.group<QueueCallbacksApi>().listCallbacks(q.id, {QStringLiteral("status:in:pending,failed")}, 50);
    QList<QueueCallback> open = co_await std::move(reading);
    // Queues with nothing open are left out, so an empty result means that none of the queues read
    // had an open callback.
    if (!open.isEmpty()) out.append(CallbackGroup{q.id, q.name, std::move(open)});
  }
  co_return out;
}
// The ids are this coroutine's own copies and are not used again, so they can be moved on.
QCoro::Task<void> CallbackSource::cancel(QString queueId, QString callbackId) const {
  co_await need(api_).group<QueueCallbacksApi>().cancelCallback(std::move(queueId), std::move(callbackId));
}
QCoro::Task<void> CallbackSource::retry(QString queueId, QString callbackId) const {
  co_await need(api_).group<QueueCallbacksApi>().retryCallback(std::move(queueId), std::move(callbackId));
}

QCoro::Task<Fetched<SupervisorPanelData>> SupervisorService::panel() const {
  co_return co_await need(api_).group<SupervisorApi>().panel();
}
// The typed mode becomes its wire text here; the Api method below takes a plain string and does
// not check it.
QCoro::Task<Supervision> SupervisorService::startMonitor(QString callId, MonitorModeValue mode) const {
  co_return co_await need(api_).group<SupervisorApi>().startMonitor(std::move(callId), mode.toWire());
}
QCoro::Task<Supervision> SupervisorService::changeMonitorMode(QString callId, MonitorModeValue mode) const {
  co_return co_await need(api_).group<SupervisorApi>().changeMonitorMode(std::move(callId), mode.toWire());
}
QCoro::Task<core::AgentLoginReply> SupervisorService::setAgentLogin(QString extensionId, bool loggedIn) const {
  co_return co_await core::queueAgentsApi(need(api_)).setAgentLogin(std::move(extensionId), loggedIn);
}
// Passing false sets available whatever the agent's status was before; no earlier status is
// remembered or restored.
QCoro::Task<core::AgentStatusReply> SupervisorService::setAgentStatus(QString extensionId, bool paused) const {
  co_return co_await core::queueAgentsApi(need(api_))
      .setAgentStatus(std::move(extensionId), paused ? types::StatusKindDto::away : types::StatusKindDto::available);
}

QCoro::Task<QList<LiveCall>> CallControlService::listCalls() const {
  co_return co_await need(api_).group<CallControlApi>().listCalls();
}
QCoro::Task<void> CallControlService::drop(QString callId) const {
  co_await need(api_).group<CallControlApi>().drop(std::move(callId));
}
// The three arguments are all QString, so the compiler does not notice a swapped order: call,
// destination, participant.
QCoro::Task<void> CallControlService::transfer(QString callId, QString destination, QString participantId) const {
  co_await need(api_).group<CallControlApi>().transfer(std::move(callId), std::move(destination),
                                                       std::move(participantId));
}

// watch() ties the service to the client provider, so a new client leads to a new service. Code
// that keeps an old shared_ptr goes on using the old client, so take the service from the provider
// when it is needed.
const platform::Provider<std::shared_ptr<SupervisorService>> supervisorServiceProvider(
    QStringLiteral("supervisorServiceProvider"),
    [](platform::Ref& ref) { return std::make_shared<SupervisorService>(ref.watch(core::apiClientProvider)); });
const platform::Provider<std::shared_ptr<CallControlService>> callControlServiceProvider(
    QStringLiteral("callControlServiceProvider"),
    [](platform::Ref& ref) { return std::make_shared<CallControlService>(ref.watch(core::apiClientProvider)); });
const platform::Provider<std::shared_ptr<CallbackSource>> callbackSourceProvider(
    QStringLiteral("callbackSourceProvider"),
    [](platform::Ref& ref) { return std::make_shared<CallbackSource>(ref.watch(core::apiClientProvider)); });
// Read by the voicemail panel when it starts and by the console's panelRefreshMs(), so a change
// here affects both.
const platform::Provider<std::optional<std::chrono::milliseconds>> panelRefreshInterval(
    QStringLiteral("panelRefreshInterval"),
    [](platform::Ref&) { return std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(3000)); });
const platform::StateProvider<WorkBadgeMap> workBadgesProvider(QStringLiteral("workBadges"),
                                                               [](platform::Ref&) { return WorkBadgeMap(); });

void setWorkBadge(platform::ProviderContainer& container, SupervisorCount counter, int count) {
  auto& holder = container.readNotifier(workBadgesProvider);
  const WorkBadgeMap& now = holder.state();
  // value() gives 0 for an absent counter, so contains() is needed to tell "stored as 0" from "not
  // stored". A first count of 0 is therefore written once; a second one returns here.
  if (now.contains(counter) && now.value(counter) == count) return;
  // now refers to the holder's own state, so the change is made on a copy and the holder can
  // compare old with new.
  WorkBadgeMap next = now;
  next.insert(counter, count);
  holder.setStateIfChanged(next);
}

}  // namespace tarn::contactcentre
