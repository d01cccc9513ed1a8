#pragma once
// RoomEncryptionState: a room's end-to-end encryption as its details show it: whether the room
// is encrypted, whether this device holds the room's group and whether the other devices' keys
// were verified; and turning encryption on (after the page's confirmation), which adds every
// keyed device of the room with one commit. While the room is encrypted and this device has
// no group for it yet, the device's own status is read again every 5 s (a welcome the poll
// drains gives the group), without asking the server. What the user must be told comes as
// toast(key). Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class RoomEncryptionState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool hasGroup READ hasGroup NOTIFY changed)
  Q_PROPERTY(bool verified READ verified NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool canEnable READ canEnable NOTIFY changed)

 public:
  explicit RoomEncryptionState(QObject* parent = nullptr);
  ~RoomEncryptionState() override;

  QString roomId() const { return roomId_; }
  void setRoomId(const QString& roomId);
  bool loaded() const { return version_.has_value(); }
  bool enabled() const { return enabled_; }
  bool hasGroup() const { return hasGroup_; }
  bool verified() const { return verified_; }
  bool busy() const { return busy_; }
  bool canEnable() const { return loaded() && !enabled_ && !busy_; }
  bool recheckArmed() const { return recheck_.isActive(); }

  // Reads the room and, when it is encrypted, its devices again.
  Q_INVOKABLE void refresh();
  // Turns encryption on; the page has asked the user first.
  Q_INVOKABLE void enable();

  QCoro::Task<void> load(bool refreshDevices);
  QCoro::Task<void> runEnable();

  static constexpr platform::Millis kRecheckEvery{5000};

 signals:
  void changed();
  void toast(const QString& key);

 private:
  // Arms the next re-read while the room is encrypted without a group here.
  void scheduleRecheck();
  QCoro::Task<void> recheck();

  QString roomId_;
  std::optional<qint64> version_;
  bool enabled_ = false;
  bool hasGroup_ = false;
  bool verified_ = false;
  bool busy_ = false;
  bool loading_ = false;
  platform::Timer recheck_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat
