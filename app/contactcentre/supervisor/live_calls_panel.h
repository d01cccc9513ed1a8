#pragma once
// LiveCallsPanelState: the console's live calls. The call-control list in the server's order,
// reloaded every panelRefreshInterval (a tick while a load runs is skipped), each call with its
// title, age, emergency mark and its participants for the transfer picker. Hang-up (after the
// screen's confirmation) and transfer run one at a time for the panel; the list is read again
// after each, failed or not. Emergency calls take no command.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/contactcentre/supervisor/supervisor_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

struct LiveCallRow {
  QString callId;
  QString title;
  QString age;
  bool emergency = false;
  bool canTransfer = false;
  QVariantList participants;  // [{participantId, label}]
  bool operator==(const LiveCallRow&) const = default;
};
LiveCallRow liveCallRow(const LiveCall& call, const QDateTime& now);

class LiveCallsPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(int callCount READ callCount NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
  Q_PROPERTY(QString busyCall READ busyCall NOTIFY changed)
  Q_PROPERTY(QObject* calls READ callsObject CONSTANT)

 public:
  explicit LiveCallsPanelState(QObject* parent = nullptr);
  ~LiveCallsPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return data_.has_value(); }
  bool failed() const { return loader_.failed(); }
  int callCount() const { return data_ ? int(data_->size()) : 0; }
  QString message() const { return message_; }
  bool messageIsError() const { return messageIsError_; }
  QString busyCall() const { return busyCall_; }
  QObject* callsObject() { return calls_.get(); }
  int loads() const { return loader_.loads(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // After the confirmation.
  Q_INVOKABLE void hangUp(const QString& callId);
  // The picker's result: the destination is sent trimmed; an empty one sends nothing.
  Q_INVOKABLE void transfer(const QString& callId, const QString& participantId, const QString& destination);

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> run(QString callId, std::optional<std::pair<QString, QString>> transfer);
  const LiveCall* callOf(const QString& callId) const;

  std::optional<QList<LiveCall>> data_;
  QString message_;
  bool messageIsError_ = false;
  QString busyCall_;
  std::unique_ptr<platform::KeyedListModel<LiveCallRow>> calls_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
