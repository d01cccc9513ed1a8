#include "app/notify/readiness/readiness_screen_state.h"

#include "app/call/phone/phone_controller.h"
#include "app/call/public/sip_setup_failure.h"
#include "app/call/public/sip_setup_service.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/async/detach.h"

namespace tarn::notify {
namespace {

// This app's device id (none without a record or when it cannot be read) and the user's other
// devices; none when the profile could not be fetched.
QCoro::Task<std::optional<QList<call::SipProfileDevice>>> loadRemovableDevices(call::SipSetupService service) {
  std::optional<QString> own;
  try {
    QCoro::Task<std::optional<call::StoredSipDevice>> loading = service.storedDevice();
    if (const std::optional<call::StoredSipDevice> stored = co_await std::move(loading)) own = stored->deviceId;
  } catch (const std::exception& e) {
    qInfo().noquote() << "[devices] stored device unreadable:" << e.what();
  }
  try {
    QCoro::Task<call::SipProfile> fetching = service.fetchSipProfile();
    const call::SipProfile profile = co_await std::move(fetching);
    co_return removableDevices(profile.devices, own);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[devices] profile not loaded:" << e.what();
  }
  co_return std::nullopt;
}

QCoro::Task<void> revokeMyDevice(std::shared_ptr<core::MyDevicesApi> devices, QString deviceId) {
  QCoro::Task<QJsonObject> revoking =
      call::runWithErrorTable<QJsonObject>([devices, deviceId] { return devices->revokeDevice(deviceId); });
  co_await std::move(revoking);
}

}  // namespace

ReadinessScreenState::ReadinessScreenState(QObject* parent) : ScreenState(QStringLiteral("ReadinessScreen"), parent) {}

ReadinessScreenState::~ReadinessScreenState() { end(); }

QString ReadinessScreenState::statusTone() const {
  switch (status_.tone) {
    case LineTone::success:
      return QStringLiteral("success");
    case LineTone::error:
      return QStringLiteral("error");
    case LineTone::muted:
      break;
  }
  return QStringLiteral("muted");
}

void ReadinessScreenState::onStart() {
  watch(call::phoneControllerProvider, [this](const call::PhoneState& s) {
    phone_ = s;
    refresh();
  });
  watch(auth::authStateProvider, [this](const auth::AuthState& s) {
    const auto* in = std::get_if<auth::AuthSignedIn>(&s);
    deviceOnly_ = in && in->deviceOnly;
    server_.clear();
    if (core::AccountServices* services = container().read(core::accountServicesProvider))
      if (const auto account = services->accountList().find(services->activeAccountId())) server_ = account->serverUrl;
    refresh();
  });
}

void ReadinessScreenState::refresh() {
  card_ = lineCardOf(phone_);
  status_ = lineStatusText(phone_);
  emit lineChanged();
}

void ReadinessScreenState::removeOldDevices() {
  if (dialog_ || dialogLoading_) return;
  dialogLoading_ = true;
  emit deviceDialogChanged();
  const call::SipSetupService service = call::SipSetupService::create(container());
  applyWhileShown(
      loadRemovableDevices(service),
      [this](std::optional<QList<call::SipProfileDevice>> devices) { openDeviceDialog(std::move(devices)); },
      [this](const std::exception_ptr&) { openDeviceDialog(std::nullopt); });
}

void ReadinessScreenState::openDeviceDialog(std::optional<QList<call::SipProfileDevice>> devices) {
  dialogLoading_ = false;
  std::shared_ptr<core::MyDevicesApi> api = call::SipSetupService::create(container()).parts().devices;
  dialog_ = new DeviceLimitDialogState(
      std::move(devices), [api](QString id) { return revokeMyDevice(api, std::move(id)); }, this);
  connect(dialog_, &DeviceLimitDialogState::closed, this, [this](bool removed) {
    closeDeviceDialog();
    if (removed) retryLine();
  });
  emit deviceDialogChanged();
}

void ReadinessScreenState::closeDeviceDialog() {
  if (!dialog_) return;
  dialog_->deleteLater();
  dialog_ = nullptr;
  emit deviceDialogChanged();
}

void ReadinessScreenState::onEnd() {
  if (dialog_) {
    dialog_->disconnect(this);
    dialog_->cancel();
    closeDeviceDialog();
  }
}

void ReadinessScreenState::retryLine() {
  call::PhoneController& phone = container().readNotifier(call::phoneControllerProvider);
  platform::detach(phone.retryLine(), QStringLiteral("readiness retry"));
}

}  // namespace tarn::notify
