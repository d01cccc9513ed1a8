#pragma once
// The settings of the status's do-not-disturb mirror (device_dnd_mirror.h): on or off, which
// status it sets (the first do-not-disturb status unless one is chosen) and whether the status
// from before comes back. Shown only where the host has the bridge, with a user session, once the
// settings are read. A save the host refuses puts the switch back.
// Threading: event loop only.

#include "app/contacts/my_status.h"
#include "app/contacts/status_settings.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::contacts {

class DeviceDndSectionState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool restore READ restore NOTIFY changed)
  Q_PROPERTY(bool noStatus READ noStatus NOTIFY changed)
  Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY changed)
  // The chosen status's name, or "" for the default choice.
  Q_PROPERTY(QString targetName READ targetName NOTIFY changed)
  // The picker's rows: {rowKey, value (the status id, "" for the default), label, labelKey, marked}.
  Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)

 public:
  explicit DeviceDndSectionState(QObject* parent = nullptr);
  ~DeviceDndSectionState() override;
  Q_INVOKABLE void start();
  Q_INVOKABLE void setEnabled(bool on);
  Q_INVOKABLE void setRestore(bool on);
  // "" chooses the default (the first do-not-disturb status).
  Q_INVOKABLE void choose(const QString& statusId);

  bool available() const { return bridge_ && signedIn_ && config_.has_value(); }
  bool enabled() const { return config_ && config_->enabled; }
  bool restore() const { return config_ ? config_->restore : true; }
  bool noStatus() const;
  bool hasTarget() const;
  QString targetName() const;
  QVariantList choices() const;

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  void save(DeviceDndConfig next, bool forgetMemo);
  QCoro::Task<void> store(DeviceDndConfig next, DeviceDndConfig previous, bool forgetMemo);

  std::shared_ptr<DeviceDndBridge> bridge_;
  bool signedIn_ = false;
  std::optional<DeviceDndConfig> config_;
  std::optional<StatusState> status_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
