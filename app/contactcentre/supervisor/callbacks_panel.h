#pragma once
// CallbacksPanelState: the console's callbacks panel. The pending and failed callbacks grouped by
// queue (CallbackSource, 1 + N requests), reloaded every twice panelRefreshInterval (a tick
// while a load runs is skipped); the number listed is the console's `callbacks` badge. A failed
// callback is approved (retried); any other is rejected (cancelled) after the screen's
// confirmation. One action at a time; the list is read again after each.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/contactcentre/supervisor/supervisor_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

// kind "group" (title: the queue's name, count) or "callback".
struct CallbackRow {
  QString rowKey;
  QString kind;
  QString queueId;
  QString id;
  QString title;
  QString subtitle;
  int count = 0;
  bool failed = false;
  bool operator==(const CallbackRow&) const = default;
};
QList<CallbackRow> callbackRows(const QList<CallbackGroup>& groups);

class CallbacksPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(int groupCount READ groupCount NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
  Q_PROPERTY(QString busyCallback READ busyCallback NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit CallbacksPanelState(QObject* parent = nullptr);
  ~CallbacksPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return groups_.has_value(); }
  bool failed() const { return loader_.failed(); }
  int groupCount() const { return groups_ ? int(groups_->size()) : 0; }
  QString message() const { return message_; }
  bool messageIsError() const { return messageIsError_; }
  QString busyCallback() const { return busy_; }
  QObject* rowsObject() { return rows_.get(); }
  int loads() const { return loader_.loads(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // Approves a failed callback, else rejects it (the screen asks first).
  Q_INVOKABLE void act(const QString& queueId, const QString& callbackId);

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> run(QString queueId, QString callbackId, bool approve);

  std::optional<QList<CallbackGroup>> groups_;
  QString message_;
  bool messageIsError_ = false;
  QString busy_;
  std::unique_ptr<platform::KeyedListModel<CallbackRow>> rows_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
