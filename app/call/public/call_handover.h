#pragma once
// Moving a call between the user's devices: the move sheet's state (the user's other devices,
// then a pull of the call to the chosen one) and taking a call that runs elsewhere here, by
// dialling the server's call-pull code.
//
// Threading: event loop only. A sheet state that closes while a request runs drops its answer.

#include "app/call/public/call_feature_records.h"
#include "app/call/public/stored_sip_device.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::call {

class PhoneController;

// The outcome of a move, as a catalogue key and the device name it names.
struct HandoverNote {
  QString key;  // app.handover.ringing, app.handover.unavailable, app.handover.failed
  std::optional<QString> device;
  bool operator==(const HandoverNote&) const = default;
};

// Looks the call up on the server and pulls it to the device; never throws.
QCoro::Task<HandoverNote> moveCallTo(std::shared_ptr<core::ApiClient> api, QString sipCallId, MyDevice device);
// The call the banner offers to take here: the first movable call that runs on a known device
// other than this one.
std::optional<LiveCallOnDevice> handoverOfferOf(const MyLiveCalls& live, const std::optional<QString>& thisDeviceId);
// The user's devices without this one, in the server's order, each once.
QList<MyDevice> moveTargets(const MyLiveCalls& live, const std::optional<QString>& thisDeviceId);

class MoveCallSheetState : public QObject {
  Q_OBJECT
  // Roles deviceId, deviceName.
  Q_PROPERTY(QAbstractListModel* devices READ devicesModel CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(QString movingDeviceId READ movingDeviceId NOTIFY changed)
  Q_PROPERTY(QString noteKey READ noteKey NOTIFY changed)
  Q_PROPERTY(QString noteDevice READ noteDevice NOTIFY changed)
 public:
  MoveCallSheetState(std::shared_ptr<core::ApiClient> api, QString sipCallId, std::optional<QString> thisDeviceId,
                     QObject* parent = nullptr);
  ~MoveCallSheetState() override;

  const QList<MyDevice>& devices() const { return devicesModel_.items(); }
  QAbstractListModel* devicesModel() { return &devicesModel_; }
  bool loading() const { return !devices_.has_value(); }
  bool loadFailed() const { return loadFailed_; }
  QString movingDeviceId() const { return moving_.value_or(QString()); }
  QString noteKey() const { return note_ ? note_->key : QString(); }
  QString noteDevice() const { return note_ && note_->device ? *note_->device : QString(); }

  Q_INVOKABLE void load();
  Q_INVOKABLE void moveTo(const QString& deviceId);
  QCoro::Task<void> loadNow();
  QCoro::Task<void> moveNow(QString deviceId);

 Q_SIGNALS:
  void changed();

 private:
  std::shared_ptr<core::ApiClient> api_;
  QString callId_;
  std::optional<QString> thisDevice_;
  std::optional<QList<MyDevice>> devices_;
  platform::KeyedListModel<MyDevice> devicesModel_;
  bool loadFailed_ = false;
  std::optional<QString> moving_;
  std::optional<HandoverNote> note_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The server's call-pull code (its dial codes' "pull"); none when it cannot be had.
QCoro::Task<std::optional<QString>> callPullCode(std::shared_ptr<core::ApiClient> api);

// Takes a call that runs on another device here. Nothing happens while this device has calls.
// Without a pull code from the server nothing is dialled and the answer says why (a code of our
// own could ring anything on that server).
struct TakeHereOutcome {
  bool dialled = false;
  std::optional<QString> error;
};
QCoro::Task<TakeHereOutcome> takeCallHere(PhoneController& phone, std::shared_ptr<core::ApiClient> api);

}  // namespace tarn::call
