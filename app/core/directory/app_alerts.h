#pragma once
// The server's application alerts (a trunk down, a campaign finished or stopped, ...), read by the
// administration console's alert feed and the supervisor's alerts panel.
//   fetchAppAlerts  GET /api/v1/app-alerts -> AppAlerts {items, last_24h}
// Threading: event loop only.

#include "app/core/records/record.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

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

QCoro::Task<AppAlerts> fetchAppAlerts(ApiClient& api);

}  // namespace tarn::core
