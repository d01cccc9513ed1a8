#include "app/core/directory/dashboard_api.h"

namespace tarn::contacts {

QCoro::Task<PresenceSnapshot> DashboardApi::presenceSnapshot() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("presence")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return PresenceSnapshot::fromJson(reply.data);
}

}  // namespace tarn::contacts
