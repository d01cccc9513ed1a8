/*
 * Reads the alerts through a REST group of the ApiClient, where the saved-at header tells a reply
 * from the offline cache from one the server just gave.
 */
#include "app/core/directory/app_alerts.h"

#include "app/core/http/api_client.h"
#include "app/core/offline/offline_cache.h"
#include "app/core/records/record_io.h"
#include "app/platform/http/http_types.h"

namespace tarn::core {

TARN_RECORD_DEFINE(AppAlertItem)
TARN_RECORD_DEFINE(AppAlerts)

namespace {

class AppAlertsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<AppAlertsReply> list() const {
    QCoro::Task<platform::Response> sent = send(compose(QStringLiteral("GET"), ApiPath(QStringLiteral("app-alerts"))));
    const platform::Response reply = co_await std::move(sent);
    AppAlertsReply out{AppAlerts::fromJson(objectOf(reply)), std::nullopt};
    const QString saved = reply.headers.value(QString::fromLatin1(kSavedAtHeader));
    if (!saved.isEmpty()) {
      const QDateTime at = QDateTime::fromString(saved, Qt::ISODateWithMs);
      // A stamp that does not parse still yields a set optional holding an invalid QDateTime, so
      // the reply counts as cached with its time unknown; leaving it empty would present it as
      // current.
      out.savedAt = at.isValid() ? at : QDateTime();
    }
    co_return out;
  }
};

}  // namespace

QCoro::Task<AppAlertsReply> fetchAppAlerts(ApiClient& api) {
  QCoro::Task<AppAlertsReply> reading = api.group<AppAlertsApi>().list();
  co_return co_await std::move(reading);
}

}  // namespace tarn::core
