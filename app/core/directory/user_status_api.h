#pragma once
// Another user's status, for the console and the supervisor's team panel:
//   getUserStatus    GET   /api/v1/users/{id}/status              -> StatusState
//   patchUserStatus  PATCH /api/v1/users/{id}/status  StatusChange -> StatusState
// The body carries all three keys, JSON null where unset. The id is one encoded path segment.
// Threading: event loop only.

#include "app/core/directory/status_records.h"
#include "app/core/http/api_client.h"

#include <QtCore/QJsonObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {

struct TemporaryStatusChange {
  qint64 durationSecs = 0;
  QString statusId;
  std::optional<QString> until;  // none in every write of the console
  QJsonObject toJson() const;
};

struct StatusChange {
  std::optional<QString> kind;
  std::optional<QString> statusId;
  std::optional<TemporaryStatusChange> temporary;
  QJsonObject toJson() const;
};

class StatusApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<StatusState> getUserStatus(QString userId) const;
  QCoro::Task<StatusState> patchUserStatus(QString userId, StatusChange change) const;
};

inline StatusApi& statusApi(ApiClient& api) { return api.group<StatusApi>(); }

}  // namespace tarn::core
