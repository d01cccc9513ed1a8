#pragma once
// The server's application alerts (a trunk down, a campaign finished or stopped, ...), read by the
// administration console's alert feed and the supervisor's alerts panel.
//   fetchAppAlerts  GET /api/v1/app-alerts -> AppAlerts {items, last_24h}, and whether the offline
//                   cache answered it (so a panel never passes it off as current)
// Threading: event loop only.

#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {

class ApiClient;

// `created_at` is kept as the server's text: a time that does not parse is shown as it came.
#define TARN_APP_ALERT_ITEM(F)        \
  F(QString, createdAt, "created_at") \
  F(QString, id, "id")                \
  F(QString, kind, "kind")            \
  F(QString, subjectId, "subject_id") \
  F(QString, subjectName, "subject_name")

struct AppAlertItem {
  TARN_RECORD(AppAlertItem, TARN_APP_ALERT_ITEM)
  TARN_RECORD_JSON(AppAlertItem)
};

#define TARN_APP_ALERTS(F)               \
  F(QList<AppAlertItem>, items, "items") \
  F(int, last24h, "last_24h")

struct AppAlerts {
  TARN_RECORD(AppAlerts, TARN_APP_ALERTS)
  TARN_RECORD_JSON(AppAlerts)
};

// `savedAt`: when the reply came from the offline cache, the time it was stored there.
struct AppAlertsReply {
  AppAlerts alerts;
  std::optional<QDateTime> savedAt;
};

QCoro::Task<AppAlertsReply> fetchAppAlerts(ApiClient& api);

}  // namespace tarn::core
