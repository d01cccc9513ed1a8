#include "app/core/directory/app_alerts.h"

#include "app/core/http/api_client.h"
#include "app/core/records/record_io.h"
#include "app/platform/http/http_types.h"

namespace tarn::core {

TARN_RECORD_DEFINE(AppAlertItem)
TARN_RECORD_DEFINE(AppAlerts)

namespace {

class AppAlertsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<AppAlerts> list() const {
    QCoro::Task<platform::Response> sent = send(compose(QStringLiteral("GET"), ApiPath(QStringLiteral("app-alerts"))));
    const platform::Response reply = co_await std::move(sent);
    co_return AppAlerts::fromJson(objectOf(reply));
  }
};

}  // namespace

QCoro::Task<AppAlerts> fetchAppAlerts(ApiClient& api) {
  QCoro::Task<AppAlerts> reading = api.group<AppAlertsApi>().list();
  co_return co_await std::move(reading);
}

}  // namespace tarn::core
