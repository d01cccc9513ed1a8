/*
 * Sends the agent's contact-centre requests through the active account's ApiClient and turns
 * missed-calls pause events into notices. Each service operation is a coroutine that first passes
 * its client through need(), so without an account NoAccount reaches the caller when it awaits the
 * task. The providers build the services by watching the client provider. The notifier keeps its
 * own copy of the client and compares it after every wait, so a result that arrives after an
 * account change is dropped. A notification action that succeeds raises followUpListRevision.
 */
#include "app/contactcentre/agent/agent_services.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/history_api.h"
#include "app/core/http/api_failure.h"
#include "app/core/realtime/event_hub.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QDebug>

namespace tarn::contactcentre {

namespace {

// The check is made at each operation and not in the constructors, so a service can be built with
// a null client while signed out. The reference is borrowed: the shared_ptr passed in must keep
// the client alive for as long as the caller uses it.
core::ApiClient& need(const std::shared_ptr<core::ApiClient>& api) {
  if (!api) throw NoAccount();
  return *api;
}

}  // namespace

QCoro::Task<Fetched<AgentStatus>> AgentService::status() const {
  co_return co_await need(api_).group<AgentApi>().getStatus();
}
QCoro::Task<AgentStatus> AgentService::setAll(bool loggedIn) const {
  co_return co_await need(api_).group<AgentApi>().setLogin(loggedIn);
}
QCoro::Task<AgentStatus> AgentService::setQueue(QString queueId, bool loggedIn) const {
  co_return co_await need(api_).group<AgentApi>().setQueueLogin(std::move(queueId), loggedIn);
}

QCoro::Task<QList<Disposition>> DispositionService::codes() const {
  co_return co_await need(api_).group<AgentApi>().listDispositions();
}

// An HTTP failure and a missing account both leave as DispositionException; other exceptions, such
// as a decoding error, pass through unchanged. Because need() runs inside the try block, NoAccount
// is converted as well and becomes "failed".
QCoro::Task<CallDisposition> DispositionService::setDisposition(QString callId, QString code,
                                                                std::optional<QString> note) const {
  std::optional<DispositionException> refused;
  std::optional<CallDisposition> set;
  try {
    QCoro::Task<CallDisposition> sending =
        need(api_).group<AgentApi>().setDisposition(std::move(callId), std::move(code), std::move(note));
    set = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    // The response is null when no answer came, so it is tested before the status is read. A 409
    // gives pending; a 500 or no answer at all gives failed.
    const bool pending = e.response && e.response->statusCode == 409;
    refused.emplace(pending ? DispositionProblem::pending : DispositionProblem::failed, e.message.toStdString());
  } catch (const NoAccount& e) {
    refused.emplace(DispositionProblem::failed, e.what());
  }
  // Past the handlers exactly one of the two optionals is filled, which is what makes the
  // dereference of `set` below valid.
  if (refused) throw *refused;
  co_return *set;
}

QCoro::Task<Fetched<std::optional<PreviewLead>>> PreviewDialService::current() const {
  co_return co_await need(api_).group<CampaignsApi>().currentPreview();
}
QCoro::Task<std::optional<PreviewLead>> PreviewDialService::next() const {
  co_return co_await need(api_).group<CampaignsApi>().nextPreview();
}
QCoro::Task<void> PreviewDialService::dial(QString contactId) const {
  (void)co_await need(api_).group<CampaignsApi>().dialPreview(std::move(contactId));
}
QCoro::Task<void> PreviewDialService::skip(QString contactId, bool cancel) const {
  co_await need(api_).group<CampaignsApi>().skipPreview(std::move(contactId), cancel);
}
QCoro::Task<void> PreviewDialService::disposition(QString contactId, std::optional<QString> code,
                                                  std::optional<QString> note, QString outcome) const {
  (void)co_await need(api_).group<CampaignsApi>().dispositionPreview(std::move(contactId), std::move(code),
                                                                     std::move(note), std::move(outcome));
}

// Follows the server's cursor until a page comes without one. With 450 follow-ups in full pages it
// reads 200, 200 and 50, then stops. The page limit ends the loop even if cursors keep coming, so
// at most 10,000 rows are returned at this page size. A failed page throws and the rows gathered
// so far are lost. The service must outlive the task, because `api` refers into the client it
// holds.
QCoro::Task<QList<FollowUp>> FollowUpService::listAll() const {
  FollowUpsApi& api = need(api_).group<FollowUpsApi>();
  QList<FollowUp> all;
  std::optional<QString> cursor;
  for (int page = 0; page < kMaxPages; ++page) {
    QCoro::Task<FollowUpPage> reading = api.list(kPageSize, cursor);
    FollowUpPage got = co_await std::move(reading);
    all.append(got.items);
    if (!got.nextCursor) break;
    cursor = got.nextCursor;
  }
  co_return all;
}

// The version tag comes from the copy passed in, so the caller must hand over the row as last read
// and not one rebuilt from its id.
QCoro::Task<FollowUp> FollowUpService::markDone(FollowUp followUp) const {
  co_return co_await need(api_).group<FollowUpsApi>().markDone(followUp.id, core::versionTag(followUp.version));
}

QCoro::Task<FollowUp> FollowUpService::snoozeUntil(FollowUp followUp, QDateTime until) const {
  co_return co_await need(api_).group<FollowUpsApi>().snooze(followUp.id, core::versionTag(followUp.version),
                                                             std::move(until));
}

// Reads the whole list first, then handles the matching rows one after another. A row that fails
// does not stop the others, but it makes the result false: if the second of three fails, the third
// is still tried. An unreadable list gives false without any change being sent.
QCoro::Task<bool> FollowUpService::applyNotificationAction(QString callId, bool snooze, QDateTime now) const {
  auto attempt =
      platform::valueOrNothing([this] { return listAll(); }, "agent", "follow-ups not read for a notification");
  const std::optional<QList<FollowUp>> all = co_await std::move(attempt);
  if (!all) co_return false;
  bool ok = true;
  for (const FollowUp& f : *all) {
    if (f.callId.compare(callId, Qt::CaseInsensitive) != 0) continue;
    // Every row is judged against the same `now`, however long the requests take. The snooze end
    // is counted from it too, not from the row's due time: at 10:00 a row due at 08:00 moves to
    // 11:00.
    if (followUpGroupOf(f.dueAt, now) != FollowUpGroup::overdue) continue;
    auto attempt2 = platform::stepOrNote(
        [&] { return snooze ? snoozeUntil(f, now.addSecs(followUpSnoozeSeconds(FollowUpSnooze::hour))) : markDone(f); },
        "agent", "a follow-up's notification action failed");
    const bool done = co_await std::move(attempt2);
    ok = ok && done;
  }
  co_return ok;
}

// The session is checked before the service is read, so a signed-out action sends nothing.
// `container` is used again after the wait and must therefore outlive the task.
QCoro::Task<bool> applyFollowUpNotificationAction(platform::ProviderContainer& container, QString callId, bool snooze) {
  if (!auth::hasUserSession(container.read(auth::authStateProvider))) co_return false;
  // This copy keeps the service alive during the wait, even if its provider is rebuilt; the
  // running coroutine still uses the service's members.
  const std::shared_ptr<FollowUpService> service = container.read(followUpServiceProvider);
  QCoro::Task<bool> applying =
      service->applyNotificationAction(std::move(callId), snooze, QDateTime::currentDateTimeUtc());
  const bool ok = co_await std::move(applying);
  // The result is also true when no follow-up matched, so a raised revision does not prove that a
  // row changed.
  if (ok) container.readNotifier(followUpListRevision).setState(container.read(followUpListRevision) + 1);
  co_return ok;
}

const platform::Provider<std::shared_ptr<AgentService>> agentServiceProvider(QStringLiteral("agentServiceProvider"),
                                                                             [](platform::Ref& ref) {
                                                                               return std::make_shared<AgentService>(
                                                                                   ref.watch(core::apiClientProvider));
                                                                             });
const platform::Provider<std::shared_ptr<DispositionService>> dispositionServiceProvider(
    QStringLiteral("dispositionServiceProvider"),
    [](platform::Ref& ref) { return std::make_shared<DispositionService>(ref.watch(core::apiClientProvider)); });
const platform::Provider<std::shared_ptr<PreviewDialService>> previewDialServiceProvider(
    QStringLiteral("previewDialServiceProvider"),
    [](platform::Ref& ref) { return std::make_shared<PreviewDialService>(ref.watch(core::apiClientProvider)); });
const platform::Provider<std::shared_ptr<FollowUpService>> followUpServiceProvider(
    QStringLiteral("followUpServiceProvider"),
    [](platform::Ref& ref) { return std::make_shared<FollowUpService>(ref.watch(core::apiClientProvider)); });
const platform::StateProvider<int> followUpListRevision(QStringLiteral("followUpListRevision"),
                                                        [](platform::Ref&) { return 0; });
const platform::Provider<std::optional<std::chrono::milliseconds>> agentRefreshInterval(
    QStringLiteral("agentRefreshInterval"),
    [](platform::Ref&) { return std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(3000)); });

// Runs again when a watched value changes, and each run starts with no notice. serial_ is not
// reset, so numbers keep rising across accounts. The topic stream is opened only with a user
// session and a hub.
std::optional<AgentAutoPauseNotice> AgentAutoPauseNotifier::build(platform::Ref& ref) {
  // Signed out (or a device-only session) nothing listens, so no socket stays open for it.
  if (!ref.watch(platform::select(auth::authStateProvider, auth::hasUserSession))) {
    // Clearing the client also stops handlers that are still waiting: their saved client no longer
    // equals api_.
    api_ = nullptr;
    return std::nullopt;
  }
  api_ = ref.watch(core::apiClientProvider);
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  if (hub) {
    auto sub = std::make_shared<platform::Subscription>(
        core::openTopicEventStream(*hub, QStringLiteral("queue"), QStringLiteral("queue."),
                                   [this](const core::StreamItem<core::TopicEvent>& item) {
                                     // A stream item may hold something other than an event; such
                                     // items are ignored.
                                     if (const auto* e = std::get_if<core::TopicEvent>(&item))
                                       platform::detach(agentStateChanged(*e), QStringLiteral("[agent] state change"));
                                   }));
    // The dispose callback owns the subscription, and cancelling it there keeps a rebuild from
    // leaving two streams that would announce one pause twice.
    ref.onDispose([sub] { sub->cancel(); });
  }
  return std::nullopt;
}

// The event is taken by value because the detached task outlives the callback that delivered it.
// Type, state and reason are tested before the first request, so unrelated events cost no network
// call. An unknown user drops the event, while an unknown queue only leaves the name empty.
QCoro::Task<void> AgentAutoPauseNotifier::agentStateChanged(core::TopicEvent event) {
  if (event.type != u"queue.agent_state_changed") co_return;
  // Every missed-calls pause the server reports gets a new notice, a repeated one too.
  if (event.data.value(QStringLiteral("state")).toString() != u"paused" ||
      event.data.value(QStringLiteral("reason")).toString() != u"missed_calls")
    co_return;
  const platform::AliveGuard alive = this->alive();
  // Both requests use this one client, so the user id and the queue name come from the same
  // account even if api_ changes in between.
  const std::shared_ptr<core::ApiClient> api = api_;
  if (!api) co_return;
  auto attempt = platform::valueOrNothing([&] { return recents::CallHistoryRepository(api).currentUserId(); },
                                          "contactcentre.agent", "who this is cannot be told: the event is dropped");
  const std::optional<QString> me = co_await std::move(attempt);
  if (!me) co_return;  // who this is cannot be told: the event is dropped
  // `alive` is tested first, since api_ is a member and may be read only while the notifier
  // exists.
  if (!alive || api != api_) co_return;
  // A missing user_id reads as empty text and would equal an empty own id, so an empty id is
  // refused too.
  if (event.data.value(QStringLiteral("user_id")).toString() != *me || me->isEmpty()) co_return;
  const QJsonValue queueValue = event.data.value(QStringLiteral("queue_id"));
  // A queue_id that is absent or not text becomes an empty key, which the search below never
  // matches.
  const QString key = queueValue.isString() ? queueValue.toString() : QString();
  QString name;
  auto attempt2 = platform::valueOrNothing([&] { return AgentService(api).status(); }, "contactcentre.agent",
                                           "announced without the queue's name");
  const std::optional<Fetched<AgentStatus>> status = co_await std::move(attempt2);
  if (status)
    for (const AgentQueue& q : status->value.queues)
      if (!key.isEmpty() && q.queueId == key) {
        name = q.name;
        break;
      }
  if (!alive || api != api_) co_return;
  // The number makes repeated notices unequal: two pauses in queue "Sales" give {Sales, 1} and
  // then {Sales, 2}.
  setState(AgentAutoPauseNotice{name, ++serial_});
}

const platform::NotifierProvider<AgentAutoPauseNotifier> autoPauseNotifierProvider(
    QStringLiteral("autoPauseNotifierProvider"));

}  // namespace tarn::contactcentre
