#pragma once
// The console's live calls as the page shows them: the call engine's calls in progress (GET
// /api/v1/call-control/calls, oldest first) read into rows, their clock and a first load's error
// text. The requests (the calls, the queue calls nobody supervises yet, monitoring one, hanging
// one up) go through a LiveCallsSource: liveCallsSourceProvider gives the console's one
// repository (CallConsoleRepository, app/admin/routing/call_console_repository.h).
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace tarn::admin {

using types::AdminMonitorMode;

#define TARN_ADMIN_LIVE_PARTY(F)          \
  F(std::optional<QString>, name, "name") \
  F(QString, number, "number")            \
  F(QString, role, "role")                \
  F(std::optional<QString>, trunkId, "trunk_id")
struct LiveCallPartyRecord {
  TARN_RECORD(LiveCallPartyRecord, TARN_ADMIN_LIVE_PARTY)
  TARN_RECORD_JSON(LiveCallPartyRecord)
};

#define TARN_ADMIN_LIVE_CALL(F)                               \
  F(std::optional<QString>, answeredAt, "answered_at")        \
  F(QString, callId, "call_id")                               \
  F(QString, direction, "direction")                          \
  F(bool, emergency, "emergency")                             \
  F(QList<LiveCallPartyRecord>, participants, "participants") \
  F(QString, startedAt, "started_at")                         \
  F(QString, state, "state")
struct LiveCallRecord {
  TARN_RECORD(LiveCallRecord, TARN_ADMIN_LIVE_CALL)
  TARN_RECORD_JSON(LiveCallRecord)
};

struct LiveCallParty {
  QString number;
  std::optional<QString> name;
  QString role;
  bool onTrunk = false;
  bool operator==(const LiveCallParty&) const = default;
  // The trimmed name when not empty, else the number.
  QString label() const;
};

struct LiveCallRow {
  QString callId;
  QString direction;
  QString state;
  QDateTime startedAt;
  std::optional<QDateTime> answeredAt;
  bool emergency = false;
  QList<LiveCallParty> parties;
  bool operator==(const LiveCallRow&) const = default;

  // The first "caller", else the first party, else none.
  const LiveCallParty* caller() const;
  QList<LiveCallParty> others() const;
  bool isTrunkCall() const;
};
// A start that does not parse is `now`.
LiveCallRow liveCallRow(const LiveCallRecord& call, const QDateTime& now);

// The clock of a row at `now` (core::formatCallAge): from the answer, else from the start.
QString liveCallClock(const LiveCallRow& row, const QDateTime& now);
// The admin text key (after "app.admin.") of a first load's failure.
QString liveCallsErrorKey(const core::ApiError& error);

// The live calls page's requests. Every one but the supervised-calls read fails with ApiError
// only; that read gives none on any failure.
class LiveCallsSource {
 public:
  virtual ~LiveCallsSource() = default;
  virtual QCoro::Task<QList<LiveCallRow>> fetchLiveCalls(QDateTime now) = 0;
  virtual QCoro::Task<QSet<QString>> fetchMonitorableCallIds() = 0;
  virtual QCoro::Task<void> monitorCall(QString callId, AdminMonitorMode mode) = 0;
  virtual QCoro::Task<void> dropCall(QString callId) = 0;
};
// The account's console repository as the live calls page sees it (defined beside the repository).
extern const platform::Provider<std::shared_ptr<LiveCallsSource>> liveCallsSourceProvider;

// The live calls page's reload period (5 s); none: it loads once and neither reloads nor ticks.
extern const platform::Provider<std::optional<std::chrono::milliseconds>> liveCallsReloadInterval;

}  // namespace tarn::admin
