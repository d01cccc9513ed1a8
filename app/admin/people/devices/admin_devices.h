#pragma once
// One extension's devices with their live state: the device records, the SIP registrations of
// now and the push activity, merged into one row per device; and the revoke of a device.
//   loadExtensionDevices  devices (a failure fails the load), then registrations and push
//                         health (a failure of either counts as none), in that order
//   classifyDeviceKind    MAC or model: desk; then the registration's client kind; then a
//                         browser's user agent: web; else app
//   compareAdminDevices   registered, then not registered, then revoked; by name in lower case
//   deviceStatusLine      the card's status text key and its arguments
// Calls are guarded: callers see ApiError only. Threading: event loop only.

#include "app/admin/people/console/admin_confirm.h"
#include "app/core/http/api_client.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::auth {
class StepUpPrompter;
}

namespace tarn::admin {

struct AdminDeviceRegistration {
  QDateTime registeredAt;
  std::optional<QString> transport;
  std::optional<QString> clientKind;
  std::optional<QString> userAgent;
  bool operator==(const AdminDeviceRegistration&) const = default;
};

struct AdminDeviceEntry {
  QString id;
  QString name;
  types::AdminDeviceKind kind = types::AdminDeviceKind::app;
  bool revoked = false;
  bool hasCredentials = false;
  std::optional<QString> userAgent;
  std::optional<QString> model;
  std::optional<AdminDeviceRegistration> registration;  // never on a revoked device
  std::optional<QDateTime> lastSeen;
  bool operator==(const AdminDeviceEntry&) const = default;
};

types::AdminDeviceKind classifyDeviceKind(const std::optional<QString>& clientKind, const std::optional<QString>& mac,
                                          const std::optional<QString>& model, const std::optional<QString>& userAgent);
bool compareAdminDevices(const AdminDeviceEntry& a, const AdminDeviceEntry& b);

struct DeviceStatusLine {
  QString key;  // under "app.admin."
  QVariantMap args;
};
DeviceStatusLine deviceStatusLine(const AdminDeviceEntry& entry);

struct DevicesSummary {
  int online = 0;
  int total = 0;
};
DevicesSummary devicesSummary(const QList<AdminDeviceEntry>& entries);

QCoro::Task<QList<AdminDeviceEntry>> loadExtensionDevices(std::shared_ptr<core::ApiClient> api, QString extensionId);
QCoro::Task<void> revokeAdminDevice(std::shared_ptr<core::ApiClient> api, QString deviceId);

extern const platform::Family<QString, platform::FutureProvider<QList<AdminDeviceEntry>>> extensionDevicesProvider;

struct DeviceCardView {
  QString id;
  QString title;  // name · kind
  QString kindName;
  QString statusKey;
  QVariantMap statusArgs;
  QString detail;  // user agent, else model
  bool online = false;
  bool revoked = false;
  bool operator==(const DeviceCardView&) const = default;
};

class AdminExtensionDevicesState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString extensionId READ extensionId WRITE setExtensionId NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(int online READ online NOTIFY changed)
  Q_PROPERTY(int total READ total NOTIFY changed)
  Q_PROPERTY(bool canRevoke READ canRevoke NOTIFY changed)
  Q_PROPERTY(QString busyId READ busyId NOTIFY changed)
  Q_PROPERTY(bool reloading READ reloading NOTIFY changed)
  Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
  Q_PROPERTY(QString confirmName READ confirmName NOTIFY changed)

 public:
  explicit AdminExtensionDevicesState(QObject* parent = nullptr);
  ~AdminExtensionDevicesState() override;

  QString extensionId() const { return extensionId_; }
  void setExtensionId(const QString& id);
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<DeviceCardView>& rows() { return *rows_; }
  QString phase() const;
  QString errorKey() const { return errorKey_; }
  int online() const { return summary_.online; }
  int total() const { return summary_.total; }
  bool canRevoke() const;
  QString busyId() const { return busyId_; }
  bool reloading() const { return reloading_; }
  bool confirming() const { return confirming_; }
  QString confirmName() const { return confirmName_; }

  Q_INVOKABLE void setScreen(QObject* stepUp, QObject* page);
  Q_INVOKABLE void reload();
  Q_INVOKABLE void revoke(const QString& deviceId);
  Q_INVOKABLE void answerConfirm(bool confirmed);
  QCoro::Task<void> revokeTask(QString deviceId);

 signals:
  void changed();
  void reloaded();
  void toast(const QString& key, const QVariantMap& args);
  void confirmAnswered(bool confirmed);

 private:
  void show();
  QCoro::Task<bool> ask(QString name);

  QString extensionId_;
  std::unique_ptr<platform::KeyedListModel<DeviceCardView>> rows_;
  std::optional<QList<AdminDeviceEntry>> entries_;
  DevicesSummary summary_;
  QString errorKey_;
  QString busyId_;
  bool writeDevices_ = false;
  bool reloading_ = false;
  bool permissionsWatched_ = false;
  bool confirming_ = false;
  QString confirmName_;
  std::vector<platform::Subscription> listSubscription_;
  QPointer<auth::StepUpPrompter> stepUp_;
  QPointer<QObject> page_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
