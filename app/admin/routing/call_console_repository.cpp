/*
 * Fetches and changes what the call console shows: live calls, queues, schedules and user
 * statuses. Most methods hand a lambda to guarded(), which supplies the API client and runs the
 * work inside guardAdminCall; the lambda sends the request and maps the reply to a row or view
 * type. The exception is the set of monitorable calls, which falls back to an empty set on
 * failure. The providers at the end build the repository from the current client and load the
 * queue and schedule tabs through it.
 */
#include "app/admin/routing/call_console_repository.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/directory/routing_lists.h"
#include "app/core/directory/schedules_api.h"
#include "app/core/directory/user_status_api.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>

#include <algorithm>

namespace tarn::admin {

namespace {

// Endpoints private to this repository, reached through api.group<LiveCallsApi>(). The ids and
// modes are taken by value because a coroutine may still need them after the caller's own strings
// are gone.
class LiveCallsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<LiveCallRecord>> list() const {
    QCoro::Task<platform::Response> sending =
        send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("call-control/calls"))));
    const platform::Response reply = co_await std::move(sending);
    co_return core::CursorPage<LiveCallRecord>::fromJson(reply.data).items;
  }
  // Returned as raw JSON, since the one caller picks only a few fields and checks them itself.
  QCoro::Task<QJsonObject> panel() const {
    QCoro::Task<platform::Response> sending =
        send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("supervisor/panel"))));
    const platform::Response reply = co_await std::move(sending);
    co_return objectOf(reply);
  }
  QCoro::Task<void> monitor(QString callId, QString mode) const {
    core::ApiPath path(QStringLiteral("supervisor/calls"));
    path.id(callId).seg(QStringLiteral("monitor"));
    // Both keys always written: the device as JSON null.
    const QJsonObject body{{QStringLiteral("device_id"), QJsonValue::Null}, {QStringLiteral("mode"), mode}};
    QCoro::Task<platform::Response> sending =
        send(compose(QStringLiteral("POST"), path, {}, platform::RequestBody(body)));
    (void)co_await std::move(sending);
  }
  QCoro::Task<void> drop(QString callId) const {
    core::ApiPath path(QStringLiteral("call-control/calls"));
    path.id(callId).seg(QStringLiteral("drop"));
    QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), path));
    (void)co_await std::move(sending);
  }
};

}  // namespace

// Runs work with the client inside guardAdminCall, so a missing client and a failed request take
// the same error path. A coroutine lambda reads its captures from the closure, not from its own
// frame, so work is kept by value here while the task it started is awaited. Callers should
// likewise capture by value.
template <typename T>
QCoro::Task<T> CallConsoleRepository::guarded(std::function<QCoro::Task<T>(core::ApiClient&)> work) {
  // Own reference to the client: it stays alive until the call ends, even if the repository is
  // replaced meanwhile.
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<T> running = core::guardAdminCall<T>([api, work]() -> QCoro::Task<T> {
    // Carries neither an error code nor an HTTP status, unlike the blankForm() error the providers
    // below throw when signed out.
    if (!api) throw core::ApiError({}, std::nullopt, true);
    QCoro::Task<T> doing = work(*api);
    if constexpr (std::is_void_v<T>) {
      co_await std::move(doing);
    } else {
      co_return co_await std::move(doing);
    }
  });
  if constexpr (std::is_void_v<T>) {
    co_await std::move(running);
  } else {
    co_return co_await std::move(running);
  }
}

QCoro::Task<QList<LiveCallRow>> CallConsoleRepository::fetchLiveCalls(QDateTime now) {
  QCoro::Task<QList<LiveCallRow>> running =
      guarded<QList<LiveCallRow>>([now](core::ApiClient& api) -> QCoro::Task<QList<LiveCallRow>> {
        QCoro::Task<QList<LiveCallRecord>> listing = api.group<LiveCallsApi>().list();
        const QList<LiveCallRecord> calls = co_await std::move(listing);
        QList<LiveCallRow> rows;
        // One now for the whole list, so the rows are measured against the same moment.
        for (const LiveCallRecord& c : calls) rows.append(liveCallRow(c, now));
        // Oldest call first; calls that started together keep the server's order. Starts of 10:05
        // (A), 10:01 (B) and 10:05 (C) come out as B, A, C.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LiveCallRow& a, const LiveCallRow& b) { return a.startedAt < b.startedAt; });
        co_return rows;
      });
  co_return co_await std::move(running);
}

// Ids of the calls that may be offered for monitoring. This is an extra to the call list, so it
// bypasses guarded(): being signed out, a failed request or an unexpected reply gives an empty
// set, and the list itself still works.
QCoro::Task<QSet<QString>> CallConsoleRepository::fetchMonitorableCallIds() {
  auto attempt = platform::valueOr(
      [this]() -> QCoro::Task<QSet<QString>> {
        if (!api_) throw core::DecodeError("signed out");
        QCoro::Task<QJsonObject> reading = api_->group<LiveCallsApi>().panel();
        const QJsonObject panel = co_await std::move(reading);
        const QJsonValue queues = panel.value(QStringLiteral("queues"));
        // A reply without the array counts as a failure and takes the fallback, rather than
        // passing for a panel with no queues.
        if (!queues.isArray()) throw core::DecodeError("panel: no queues");
        QSet<QString> out;
        // The Qt conversions turn a value of another kind into an empty object or array, so a
        // malformed queue or call adds nothing and doesn't stop the rest.
        for (const QJsonValue& q : queues.toArray())
          for (const QJsonValue& c : q.toObject().value(QStringLiteral("calls")).toArray()) {
            const QJsonObject call = c.toObject();
            const QJsonValue supervision = call.value(QStringLiteral("supervision"));
            // Only calls nobody supervises yet qualify: "supervision" absent or null. With
            // {"call_id": "c1", "supervision": null} c1 is added; with an object under
            // "supervision" the call is left out. A call listed under two queues appears once in
            // the set.
            if (call.value(QStringLiteral("call_id")).isString() && (supervision.isUndefined() || supervision.isNull()))
              out.insert(call.value(QStringLiteral("call_id")).toString());
          }
        co_return out;
      },
      QSet<QString>(), "admin.calls", "the calls offer only the hang-up");
  co_return co_await std::move(attempt);
}

QCoro::Task<void> CallConsoleRepository::monitorCall(QString callId, AdminMonitorMode mode) {
  QCoro::Task<void> running = guarded<void>([callId, mode](core::ApiClient& api) {
    // The enum member's name goes out as the "mode" value, so renaming a member changes the
    // request.
    return api.group<LiveCallsApi>().monitor(callId, types::memberName(mode));
  });
  co_await std::move(running);
}

QCoro::Task<void> CallConsoleRepository::dropCall(QString callId) {
  QCoro::Task<void> running =
      guarded<void>([callId](core::ApiClient& api) { return api.group<LiveCallsApi>().drop(callId); });
  co_await std::move(running);
}

namespace {
// Together these bound the overview at 10 requests and 2000 queues; the loop then stops even if
// the server still gives a cursor.
constexpr int kQueuePageSize = 200;
constexpr int kQueuePageCap = 10;
}  // namespace

// Joins two sources: the configured queues, which must load, and the live state, which may be
// missing. The configuration decides the rows, so a live queue without a configured one is not
// shown.
QCoro::Task<QList<QueueOverviewRow>> CallConsoleRepository::fetchQueueOverviews() {
  QCoro::Task<QList<QueueOverviewRow>> running =
      guarded<QList<QueueOverviewRow>>([](core::ApiClient& api) -> QCoro::Task<QList<QueueOverviewRow>> {
        QList<core::QueueConfig> queues;
        std::optional<QString> cursor;
        // The first request has no cursor, and a reply without one ends the loop. With 450 queues
        // in full pages that makes three requests: 200, 200 and 50.
        for (int page = 0; page < kQueuePageCap; ++page) {
          QCoro::Task<core::CursorPage<core::QueueConfig>> reading =
              core::queuesApi(api).listQueues(kQueuePageSize, cursor);
          const core::CursorPage<core::QueueConfig> got = co_await std::move(reading);
          queues.append(got.items);
          cursor = got.nextCursor;
          if (!cursor) break;
        }
        // No live data: the configured queues still show.
        auto attempt = platform::valueOr(
            [&]() -> QCoro::Task<std::optional<core::LiveQueues>> {
              QCoro::Task<core::LiveQueues> watching = core::queueAgentsApi(api).liveQueues();
              co_return co_await std::move(watching);
            },
            std::optional<core::LiveQueues>(), "admin.calls", "no live queue data; the configured queues still show");
        const std::optional<core::LiveQueues> live = co_await std::move(attempt);
        QList<QueueOverviewRow> rows;
        for (const core::QueueConfig& q : queues) {
          // Stays null when there is no live data or none for this queue; the row is then built
          // from the configuration alone. The pointer leads into live, which outlives the loop.
          const core::LiveQueueState* match = nullptr;
          if (live)
            for (const core::LiveQueueState& l : live->queues)
              if (l.id == q.id) match = &l;
          rows.append(queueOverviewRowOf(q, match));
        }
        sortByNumber(rows);
        co_return rows;
      });
  co_return co_await std::move(running);
}

QCoro::Task<QList<ScheduleRow>> CallConsoleRepository::fetchScheduleCards() {
  QCoro::Task<QList<ScheduleRow>> running =
      guarded<QList<ScheduleRow>>([](core::ApiClient& api) -> QCoro::Task<QList<ScheduleRow>> {
        QCoro::Task<core::CursorPage<core::ScheduleState>> reading = core::schedulesApi(api).scheduleStatus(200);
        const core::CursorPage<core::ScheduleState> page = co_await std::move(reading);
        // Read after the reply has arrived, so the time spent waiting doesn't make the cards'
        // state out of date.
        const QDateTime now = QDateTime::currentDateTime();
        QList<ScheduleRow> rows;
        for (const core::ScheduleState& s : page.items) rows.append(scheduleRowOf(s, now));
        // Compared in lower case, as a plain comparison would put capitals first: "Support",
        // "sales" and "SALES" become "sales", "SALES", "Support", with equal names in the server's
        // order.
        std::stable_sort(rows.begin(), rows.end(), [](const ScheduleRow& a, const ScheduleRow& b) {
          return a.name.toLower() < b.name.toLower();
        });
        co_return rows;
      });
  co_return co_await std::move(running);
}

// Reads the whole schedule and reduces it to one day for the editor. The model also carries the
// schedule's version, which saveDayHours() needs back unchanged.
QCoro::Task<DayEditorModel> CallConsoleRepository::loadDayHours(QString scheduleId, int weekday,
                                                                std::optional<QDate> date) {
  QCoro::Task<DayEditorModel> running =
      guarded<DayEditorModel>([scheduleId, weekday, date](core::ApiClient& api) -> QCoro::Task<DayEditorModel> {
        QCoro::Task<core::Schedule> reading = core::schedulesApi(api).getSchedule(scheduleId);
        const core::Schedule schedule = co_await std::move(reading);
        co_return dayEditorModelOf(schedule, weekday, date);
      });
  co_return co_await std::move(running);
}

// Reads the schedule again and builds the body from that fresh copy plus the edited spans. If the
// editor opened on version 7 and the server now has 8, the save ends with a 412; with 7 on both
// sides the patch is sent.
QCoro::Task<void> CallConsoleRepository::saveDayHours(DayEditorModel form, EditableSpans spans, bool onlyThisDate) {
  QCoro::Task<void> running = guarded<void>([form, spans, onlyThisDate](core::ApiClient& api) -> QCoro::Task<void> {
    QCoro::Task<core::Schedule> reading = core::schedulesApi(api).getSchedule(form.scheduleId);
    const core::Schedule fresh = co_await std::move(reading);
    // Another administrator changed it since the editor opened: nothing is written.
    if (fresh.version != form.version) throw core::ApiError(QStringLiteral("VELK-PRECONDITION-FAILED"), 412, false);
    // The tag names the version just read, which lets the server refuse a change that slips in
    // between this read and the write.
    QCoro::Task<core::Schedule> writing = core::schedulesApi(api).patchSchedule(
        form.scheduleId, core::versionTag(fresh.version), dayBodyOf(fresh, form, spans, onlyThisDate));
    co_await std::move(writing);
  });
  co_await std::move(running);
}

QCoro::Task<void> CallConsoleRepository::forceSchedule(QString scheduleId, std::chrono::minutes duration,
                                                       QString state) {
  // The override takes plain minutes; a caller passing two hours gets 120 through the chrono
  // conversion.
  const int minutes = int(duration.count());
  QCoro::Task<void> running = guarded<void>([scheduleId, minutes, state](core::ApiClient& api) -> QCoro::Task<void> {
    QCoro::Task<core::ScheduleOverrideState> putting =
        core::schedulesApi(api).putOverride(scheduleId, core::ScheduleOverride{minutes, state, std::nullopt});
    co_await std::move(putting);
  });
  co_await std::move(running);
}

QCoro::Task<void> CallConsoleRepository::clearScheduleOverride(QString scheduleId) {
  QCoro::Task<void> running =
      guarded<void>([scheduleId](core::ApiClient& api) { return core::schedulesApi(api).deleteOverride(scheduleId); });
  co_await std::move(running);
}

// The created holiday in the reply is dropped, so a caller that shows holidays has to read them
// again.
QCoro::Task<void> CallConsoleRepository::addHoliday(QString holidaySetId, QDate date, QString name) {
  QCoro::Task<void> running = guarded<void>([holidaySetId, date, name](core::ApiClient& api) -> QCoro::Task<void> {
    QCoro::Task<core::Holiday> adding =
        core::schedulesApi(api).addHoliday(holidaySetId, core::HolidayBody::once(date, name));
    co_await std::move(adding);
  });
  co_await std::move(running);
}

QCoro::Task<UserStatusView> CallConsoleRepository::fetchUserStatus(QString userId) {
  QCoro::Task<UserStatusView> running =
      guarded<UserStatusView>([userId](core::ApiClient& api) -> QCoro::Task<UserStatusView> {
        QCoro::Task<core::StatusState> reading = core::statusApi(api).getUserStatus(userId);
        const core::StatusState state = co_await std::move(reading);
        co_return toUserStatusView(state);
      });
  co_return co_await std::move(running);
}

// The reply already holds the new state, so callers get the updated view without a second read.
// The three methods below only build the change and pass it here, which is also where they get
// their error handling.
QCoro::Task<UserStatusView> CallConsoleRepository::patchUserStatus(QString userId, core::StatusChange change) {
  QCoro::Task<UserStatusView> running =
      guarded<UserStatusView>([userId, change](core::ApiClient& api) -> QCoro::Task<UserStatusView> {
        QCoro::Task<core::StatusState> writing = core::statusApi(api).patchUserStatus(userId, change);
        const core::StatusState state = co_await std::move(writing);
        co_return toUserStatusView(state);
      });
  co_return co_await std::move(running);
}

QCoro::Task<UserStatusView> CallConsoleRepository::switchUserStatus(QString userId, QString statusId) {
  QCoro::Task<UserStatusView> running = patchUserStatus(std::move(userId), makeCurrentChange(statusId));
  co_return co_await std::move(running);
}

// The duration is in seconds; 30 minutes passed as std::chrono::minutes arrives as 1800.
QCoro::Task<UserStatusView> CallConsoleRepository::setTemporaryUserStatus(QString userId, QString statusId,
                                                                          std::chrono::seconds duration) {
  QCoro::Task<UserStatusView> running = patchUserStatus(std::move(userId), temporaryChange(statusId, duration));
  co_return co_await std::move(running);
}

QCoro::Task<UserStatusView> CallConsoleRepository::endTemporaryUserStatus(QString userId) {
  QCoro::Task<UserStatusView> running = patchUserStatus(std::move(userId), endTemporaryChange());
  co_return co_await std::move(running);
}

// Watching the client rebuilds the repository when the client changes. The client can be null when
// signed out, so the repository is created regardless and its methods deal with the missing
// client.
const platform::Provider<std::shared_ptr<CallConsoleRepository>> callConsoleRepositoryProvider(
    QStringLiteral("callConsoleRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<CallConsoleRepository>(ref.watch(core::apiClientProvider)); });

// The same repository instance seen through the narrower interface, so whoever needs only live
// calls doesn't depend on the whole class.
const platform::Provider<std::shared_ptr<LiveCallsSource>> liveCallsSourceProvider(
    QStringLiteral("liveCallsSourceProvider"),
    [](platform::Ref& ref) -> std::shared_ptr<LiveCallsSource> { return ref.watch(callConsoleRepositoryProvider); });

// Signed out, the tabs show a blank form rather than an unreachable server.
const platform::FutureProvider<QList<QueueOverviewRow>> queueOverviewProvider(
    QStringLiteral("queueOverviewProvider"), [](platform::Ref& ref) -> QCoro::Task<QList<QueueOverviewRow>> {
      // Checked before the repository is used, because guarded() would report the missing client
      // with its own, different error. Watching also runs the load again once a client appears.
      if (!ref.watch(core::apiClientProvider)) throw core::ApiError::blankForm();
      std::shared_ptr<CallConsoleRepository> repo = ref.watch(callConsoleRepositoryProvider);
      QCoro::Task<QList<QueueOverviewRow>> loading = repo->fetchQueueOverviews();
      co_return co_await std::move(loading);
    });

// Follows the queue provider's pattern: client check first, then the load. The repository is held
// in a local shared_ptr so that it outlives the awaited task.
const platform::FutureProvider<QList<ScheduleRow>> officeHoursCards(
    QStringLiteral("officeHoursCards"), [](platform::Ref& ref) -> QCoro::Task<QList<ScheduleRow>> {
      if (!ref.watch(core::apiClientProvider)) throw core::ApiError::blankForm();
      std::shared_ptr<CallConsoleRepository> repo = ref.watch(callConsoleRepositoryProvider);
      QCoro::Task<QList<ScheduleRow>> loading = repo->fetchScheduleCards();
      co_return co_await std::move(loading);
    });

}  // namespace tarn::admin
