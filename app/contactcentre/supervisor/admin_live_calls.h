#pragma once
// The administration console's live-call loaders over the supervisor's REST groups: the live
// calls as rows sorted by start (an unreadable start is the time the row is made), the answered
// queue calls nobody supervises yet (a failure gives none), and who may monitor them.
// Threading: event loop only.

#include "app/contactcentre/supervisor/supervisor_records.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::contactcentre {

struct AdminLiveCallParty {
  QString number;
  std::optional<QString> name;
  QString role;
  bool viaTrunk = false;
  bool operator==(const AdminLiveCallParty&) const = default;
};

struct AdminLiveCallRow {
  QString callId;
  QString direction;
  QString state;
  QDateTime startedAt;
  std::optional<QDateTime> answeredAt;
  bool emergency = false;
  QList<AdminLiveCallParty> parties;
};
AdminLiveCallRow adminLiveCallRow(const LiveCall& call, const QDateTime& now);

class AdminConsoleRepository {
 public:
  explicit AdminConsoleRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<QList<AdminLiveCallRow>> liveCallRows() const;
  // Never fails: no answer, or a reply that does not read, gives the empty set.
  QCoro::Task<QSet<QString>> monitorableQueueCallIds() const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

bool canMonitorQueueCalls(const types::PermissionState& permissions);

extern const platform::Provider<std::shared_ptr<AdminConsoleRepository>> adminConsoleRepositoryProvider;
// The console's live-calls page refresh (5 s); none turns it off.
extern const platform::Provider<std::optional<std::chrono::milliseconds>> adminLiveCallsRefreshInterval;

}  // namespace tarn::contactcentre
