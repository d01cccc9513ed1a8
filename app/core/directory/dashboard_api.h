#pragma once
// DashboardApi: the REST group of the dashboard, kept in the account's ApiClient. This folder
// calls only the presence snapshot:
//   presenceSnapshot()   GET /api/v1/presence (no query)   -> PresenceSnapshot
// HTTP failures reach the caller as the client's HttpException; a reply that does not decode
// as DecodeError.

#include "app/core/directory/colleague_presence.h"
#include "app/core/http/api_client.h"

#include <QCoro/QCoroTask>

namespace tarn::contacts {

class DashboardApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<PresenceSnapshot> presenceSnapshot() const;
};

}  // namespace tarn::contacts
