#pragma once
// The link of the user's status to an office-hours schedule, as the account's server keeps it:
// read, replaced and removed, each change sent with the version this account last saw.
//
// Calls (relative to the account's server):
//   GET    /me/status/schedule                    {available_schedules, office, schedule}
//   PUT    /me/status/schedule  If-Match "v<n>"   the link (OfficeHoursLink); answers as GET
//   DELETE /me/status/schedule  If-Match "v<n>"   the reply's body is not read
// An HTTP failure of any call becomes contacts::StatusError (400/422 invalid, 403 forbidden,
// 409/412 conflict, anything else network: a server without the route answers 404); any other
// failure, a reply that cannot be read included, reaches the caller as it was thrown.
// Threading: event loop only.

#include "app/contacts/public/forwarding_editor.h"
#include "app/platform/async/map_failures.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::status {

// What PUT sends: every key, an absent id as null; the version goes in If-Match.
struct OfficeHoursLink {
  std::optional<QString> breakStatusId;
  std::optional<QString> closedStatusId;
  bool enabled = true;
  std::optional<QString> holidayStatusId;
  std::optional<QString> openStatusId;
  std::optional<QString> scheduleId;
  bool operator==(const OfficeHoursLink&) const = default;

  QJsonObject toJson() const;
  static OfficeHoursLink of(const recents::OfficeHoursLinkEditor& editor);
};

// Rethrows `error`, an HTTP failure as contacts::StatusError (see the top of this file).
[[noreturn]] void rethrowScheduleFailure(std::exception_ptr error);

template <typename T>
QCoro::Task<T> guardScheduleCall(std::function<QCoro::Task<T>()> action) {
  return platform::mapAllFailures<T>(std::move(action), &rethrowScheduleFailure);
}

// One account's link calls and the version it last saw (0 before a load and after a removal).
// A failed call leaves the version as it was. Copies share the version.
class StatusScheduleRepository {
 public:
  explicit StatusScheduleRepository(std::shared_ptr<core::ApiClient> api);

  QCoro::Task<recents::OfficeStatusLink> load();
  QCoro::Task<recents::OfficeStatusLink> save(OfficeHoursLink link);
  QCoro::Task<void> remove();
  int lastSeenVersion() const { return state_->version; }

 private:
  struct State {
    std::shared_ptr<core::ApiClient> api;
    int version = 0;
  };
  std::shared_ptr<State> state_;
};

// The active account's repository: a new one (version 0) with each new client or server.
extern const platform::Provider<std::shared_ptr<StatusScheduleRepository>> statusScheduleRepositoryProvider;
// The link as loaded through that repository.
extern const platform::FutureProvider<recents::OfficeStatusLink> statusScheduleProvider;

}  // namespace tarn::status
