#pragma once
// Freeing a place when the server refuses this computer as a new phone device because the user
// has as many as they may: the user's other devices (oldest first) and the removal of one.
// DeviceLimitDialogState is the open dialog; it holds its list for its whole life, since a
// removal that succeeds closes it. The caller sets the phone up again only after a removal.
// Threading: event loop only.

#include "app/call/public/sip_profile.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::notify {

// The devices offered for removal: not revoked and not this app's own, oldest first.
QList<call::SipProfileDevice> removableDevices(QList<call::SipProfileDevice> devices,
                                               const std::optional<QString>& ownDeviceId);
// The row title: "Mac · TarnPhone 3.1", "iPhone" for a name this app gave itself, else the name.
QString deviceRowTitle(const QString& name);
// A phone or tablet (its row shows a phone, any other a computer).
bool isHandheldDeviceName(const QString& name);

// A device offered for removal.
struct DeviceLimitRow {
  QString id;
  QString title;
  QString added;  // the local date
  bool handheld = false;
  bool operator==(const DeviceLimitRow&) const = default;
};

class DeviceLimitDialogState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool listAvailable READ listAvailable CONSTANT)
  // Roles deviceId, deviceTitle, added (the local date), handheld.
  Q_PROPERTY(QAbstractListModel* rows READ rowsModel CONSTANT)
  Q_PROPERTY(QString removingId READ removingId NOTIFY changed)
  Q_PROPERTY(bool removeFailed READ removeFailed NOTIFY changed)
  Q_PROPERTY(bool open READ isOpen NOTIFY changed)

 public:
  using Revoke = std::function<QCoro::Task<void>(QString deviceId)>;
  // `devices` none: the list could not be loaded.
  DeviceLimitDialogState(std::optional<QList<call::SipProfileDevice>> devices, Revoke revoke,
                         QObject* parent = nullptr);

  bool listAvailable() const { return available_; }
  const QList<DeviceLimitRow>& rows() const { return rows_.items(); }
  QAbstractListModel* rowsModel() { return &rows_; }
  QString removingId() const { return removing_; }
  bool removeFailed() const { return removeFailed_; }
  bool isOpen() const { return open_; }

  // A tap on a listed row; ignored while a removal runs or once closed.
  Q_INVOKABLE void remove(const QString& deviceId);
  // "Cancel", Esc, or the view going away: closes without a removal.
  Q_INVOKABLE void cancel();

 signals:
  void changed();
  // Once: whether a device was removed.
  void closed(bool removed);

 private:
  QCoro::Task<void> runRemoval(QString deviceId);
  void close(bool removed);

  bool available_ = false;
  platform::KeyedListModel<DeviceLimitRow> rows_;
  Revoke revoke_;
  QString removing_;
  bool removeFailed_ = false;
  bool open_ = true;
};

}  // namespace tarn::notify
