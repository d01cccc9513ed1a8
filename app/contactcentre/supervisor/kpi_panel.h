#pragma once
// KpiPanelState: the console's key figures of today, counted from local midnight: the queue
// report's totals as seven tiles (the service level from the SLA report, "-" without one) and a
// line per queue that is not deleted. Reloaded every ten times panelRefreshInterval; today's
// abandoned calls are the console's `missed` badge. A failed reload keeps the figures.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/contactcentre/supervisor/report_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

struct KpiQueueRow {
  QString queueId;
  QString line;
  bool operator==(const KpiQueueRow&) const = default;
};

// The tiles' values: offered, answered, abandoned, abandonedTone ("missed" or ""), answerRate,
// wait, talk, sla.
QVariantMap kpiFigures(const KpiSnapshot& snapshot);
QList<KpiQueueRow> kpiQueueRows(const QueueReport& report);

class KpiPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QVariant figures READ figuresValue NOTIFY changed)
  Q_PROPERTY(QObject* queues READ queuesObject CONSTANT)

 public:
  explicit KpiPanelState(QObject* parent = nullptr);
  ~KpiPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return data_.has_value(); }
  bool failed() const { return loader_.failed(); }
  QVariantMap figures() const { return figures_; }
  QVariant figuresValue() const { return figures_; }
  QObject* queuesObject() { return queues_.get(); }
  int loads() const { return loader_.loads(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();

 signals:
  void changed();

 private:
  QCoro::Task<void> load();

  std::optional<KpiSnapshot> data_;
  QVariantMap figures_;
  std::unique_ptr<platform::KeyedListModel<KpiQueueRow>> queues_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
