#pragma once
// OtherDevicesSheetState: the sheet that lists the user's calls on their other devices and takes
// one of them over here, by pulling that call to this device's own SIP device. Opened from the
// handover banner. A load or pull that ends after the sheet closed changes nothing.
// Threading: event loop only.

#include "app/call/public/other_devices_calls.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tarn::call::ui {

// One row of the sheet. The title is a device name or, with none known, a text key.
struct OtherDevicesSheetRow {
  int index = 0;  // into OtherDevicesCalls::calls
  QString device;
  bool deviceUnnamed = false;
  QString party;  // the other party's name, else the number; "" when neither
  bool movable = false;
  bool takeable = false;  // movable and this device's own id is known
  bool operator==(const OtherDevicesSheetRow&) const = default;
};

// Calls on this device itself are left out; a missing device name comes from the devices list.
QList<OtherDevicesSheetRow> otherDevicesSheetRows(const OtherDevicesCalls& calls,
                                                  const std::optional<QString>& ownDeviceId);

// The note key of a pull to this device: ringing here, device unavailable, or failed.
QString takeOverNoteKey(const std::optional<CallDevicesError>& failure, bool otherFailure);

class OtherDevicesSheetState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  // Roles callIndex, device, party, movable, takeable; the rows stay while a call is taken here.
  Q_PROPERTY(QAbstractListModel* rows READ rowsModel CONSTANT)
  Q_PROPERTY(int takingIndex READ takingIndex NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)

 public:
  explicit OtherDevicesSheetState(QObject* parent = nullptr);
  ~OtherDevicesSheetState() override;

  bool shown() const { return shown_; }
  bool loading() const { return shown_ && !calls_ && !failed_; }
  bool failed() const { return failed_; }
  const QList<OtherDevicesSheetRow>& rows() const { return rows_.items(); }
  QAbstractListModel* rowsModel() { return &rows_; }
  int takingIndex() const { return taking_.value_or(-1); }
  QString note() const;

  Q_INVOKABLE void open();
  Q_INVOKABLE void close();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void takeHere(int index);
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;

  QCoro::Task<void> loadOtherDevicesCalls();
  QCoro::Task<void> takeHereNow(int index);

 Q_SIGNALS:
  void changed();

 private:
  bool shown_ = false;
  std::optional<OtherDevicesCalls> calls_;
  std::optional<QString> ownDevice_;
  bool failed_ = false;
  std::optional<int> taking_;
  platform::KeyedListModel<OtherDevicesSheetRow, int> rows_;
  QString noteKey_;
  std::shared_ptr<int> session_ = std::make_shared<int>(0);  // bumped on open and close
};

}  // namespace tarn::call::ui
