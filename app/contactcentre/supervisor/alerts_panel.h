#pragma once
// The console's alerts panel: the server's application alerts (GET /api/v1/app-alerts, through
// core::fetchAppAlerts) with the count of the last 24 hours, which is also the console's `alerts`
// badge. Read only; reloaded every panelRefreshInterval (a tick while a load runs is skipped). A
// list from the offline cache is said to be one, with the time it was stored.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
struct AppAlertItem;
}

namespace tarn::contactcentre {

// The text key of an alert kind (without the "app.supervisor_area." prefix); "alert_other" for a
// kind this client does not know.
QString alertKindKey(const QString& kind);
// `created_at` as the local short month and day, ", " and the time of day in the locale's hour
// cycle; the text as it came when it is not a date-time.
QString alertTimeText(const QString& createdAt, const QString& localeTag);

struct AlertRow {
  QString id;
  QString title;
  QString time;
  bool operator==(const AlertRow&) const = default;
};
AlertRow alertRow(const core::AppAlertItem& item, const QString& localeTag);

class AlertsPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(int last24h READ last24h NOTIFY changed)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(QString offlineSince READ offlineSince NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit AlertsPanelState(QObject* parent = nullptr);
  ~AlertsPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return last24h_.has_value(); }
  bool failed() const { return loader_.failed(); }
  int last24h() const { return last24h_.value_or(0); }
  int rowCount() const { return rows_->rowCount(); }
  // Answered from the offline cache, stored at that (local, short) time.
  bool offline() const { return offline_; }
  QString offlineSince() const { return offlineSince_; }
  QObject* rowsObject() { return rows_.get(); }
  int loads() const { return loader_.loads(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();

 signals:
  void changed();

 private:
  QCoro::Task<void> load();

  std::optional<int> last24h_;
  bool offline_ = false;
  QString offlineSince_;
  std::unique_ptr<platform::KeyedListModel<AlertRow>> rows_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
