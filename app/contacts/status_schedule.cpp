/*
 * Carries the schedule link between the account's server and its callers while keeping track of
 * the version that guards each change. A call builds its request through sendTo(), runs inside
 * guardScheduleCall() so that HTTP failures come out as StatusError, and stores the new version
 * once the reply has been read. Load before the first save or removal, because both send the
 * stored version. The providers at the end tie a repository, and the link loaded through it, to
 * the current API client.
 */
#include "app/contacts/public/status_schedule.h"

#include "app/contacts/my_status.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonValue>

namespace tarn::status {
namespace {

const QString kPath = QStringLiteral("me/status/schedule");

QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// The parameters are taken by value so that they live in the coroutine's frame while the request
// is under way; group stays there too until the reply arrives.
QCoro::Task<platform::Response> sendTo(std::shared_ptr<core::ApiClient> api, QString method,
                                       platform::RequestBody body = {}, core::OptionalPairs headers = {}) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  platform::RequestOptions request = group.compose(method, core::ApiPath(kPath), {}, std::move(body), headers);
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  co_return co_await std::move(sending);
}

// A link without a schedule counts as version 0, the same value as before any load.
int versionOf(const recents::OfficeStatusLink& link) { return link.schedule ? link.schedule->version : 0; }

}  // namespace

QJsonObject OfficeHoursLink::toJson() const {
  QJsonObject out;
  out.insert(QStringLiteral("break_status_id"), orNull(breakStatusId));
  out.insert(QStringLiteral("closed_status_id"), orNull(closedStatusId));
  out.insert(QStringLiteral("enabled"), enabled);
  out.insert(QStringLiteral("holiday_status_id"), orNull(holidayStatusId));
  out.insert(QStringLiteral("open_status_id"), orNull(openStatusId));
  out.insert(QStringLiteral("schedule_id"), orNull(scheduleId));
  return out;
}

// The fields are matched by position. Five of the six have the same type, so reordering the struct
// would swap ids without a compile error.
OfficeHoursLink OfficeHoursLink::of(const recents::OfficeHoursLinkEditor& e) {
  return OfficeHoursLink{e.breakStatusId, e.closedStatusId, e.enabled, e.holidayStatusId, e.openStatusId, e.scheduleId};
}

void rethrowScheduleFailure(std::exception_ptr error) {
  const auto* e = platform::errorAs<platform::HttpException>(error);
  if (!e) std::rethrow_exception(error);
  using contacts::StatusErrorKind;
  // No response means that there is no status code or error code to read, so this test must come
  // before both.
  if (!e->response) throw contacts::StatusError(StatusErrorKind::network, std::nullopt);
  const int status = e->response->statusCode;
  const std::optional<QString> code = contacts::statusErrorCode(*e->response);
  if (status == 400 || status == 422) throw contacts::StatusError(StatusErrorKind::invalid, code);
  if (status == 403) throw contacts::StatusError(StatusErrorKind::forbidden, code);
  if (status == 409 || status == 412) throw contacts::StatusError(StatusErrorKind::conflict, code);
  throw contacts::StatusError(StatusErrorKind::network, code);
}

StatusScheduleRepository::StatusScheduleRepository(std::shared_ptr<core::ApiClient> api)
    : state_(std::make_shared<State>(State{std::move(api), 0})) {}

QCoro::Task<recents::OfficeStatusLink> StatusScheduleRepository::load() {
  // The coroutine holds the shared state itself and does not touch the repository after
  // suspending, so the repository may be destroyed during the call.
  const std::shared_ptr<State> state = state_;
  QCoro::Task<recents::OfficeStatusLink> guarded =
      guardScheduleCall<recents::OfficeStatusLink>([state]() -> QCoro::Task<recents::OfficeStatusLink> {
        QCoro::Task<platform::Response> sending = sendTo(state->api, QStringLiteral("GET"));
        const platform::Response reply = co_await std::move(sending);
        co_return recents::OfficeStatusLink::fromJson(core::RestGroup::objectOf(reply));
      });
  recents::OfficeStatusLink link = co_await std::move(guarded);
  state->version = versionOf(link);
  co_return link;
}

QCoro::Task<recents::OfficeStatusLink> StatusScheduleRepository::save(OfficeHoursLink link) {
  const std::shared_ptr<State> state = state_;
  const QJsonObject body = link.toJson();
  QCoro::Task<recents::OfficeStatusLink> guarded =
      guardScheduleCall<recents::OfficeStatusLink>([state, body]() -> QCoro::Task<recents::OfficeStatusLink> {
        // The version is read when the request is built. After a load at version 7 this sends the
        // tag for 7; if the reply carries 8, the next change sends 8. After a conflict the old
        // version stays, so load again before retrying.
        const core::OptionalPairs headers{{QStringLiteral("If-Match"), contacts::versionTag(state->version)}};
        QCoro::Task<platform::Response> sending =
            sendTo(state->api, QStringLiteral("PUT"), platform::RequestBody(body), headers);
        const platform::Response reply = co_await std::move(sending);
        co_return recents::OfficeStatusLink::fromJson(core::RestGroup::objectOf(reply));
      });
  recents::OfficeStatusLink saved = co_await std::move(guarded);
  state->version = versionOf(saved);
  co_return saved;
}

QCoro::Task<void> StatusScheduleRepository::remove() {
  const std::shared_ptr<State> state = state_;
  // The int is a mere placeholder result, discarded below; what counts is whether the call throws.
  QCoro::Task<int> guarded = guardScheduleCall<int>([state]() -> QCoro::Task<int> {
    const core::OptionalPairs headers{{QStringLiteral("If-Match"), contacts::versionTag(state->version)}};
    QCoro::Task<platform::Response> sending = sendTo(state->api, QStringLiteral("DELETE"), {}, headers);
    (void)co_await std::move(sending);
    co_return 0;
  });
  (void)co_await std::move(guarded);
  state->version = 0;
}

const platform::Provider<std::shared_ptr<StatusScheduleRepository>> statusScheduleRepositoryProvider(
    QStringLiteral("statusScheduleRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<StatusScheduleRepository>(ref.watch(core::apiClientProvider)); });

const platform::FutureProvider<recents::OfficeStatusLink> statusScheduleProvider(
    QStringLiteral("statusScheduleProvider"), [](platform::Ref& ref) -> QCoro::Task<recents::OfficeStatusLink> {
      // Watching the repository makes a new client lead to a new load.
      std::shared_ptr<StatusScheduleRepository> repository = ref.watch(statusScheduleRepositoryProvider);
      QCoro::Task<recents::OfficeStatusLink> loading = repository->load();
      co_return co_await std::move(loading);
    });

}  // namespace tarn::status
