#pragma once
// This installation's SIP device as other features see it: deviceSipIdProvider gives the reader
// of the device id of an account's store (none while no device is provisioned). The call
// feature keeps the device and says once at start how it is read (setDeviceSipIdReader);
// without it there is none. A first sign-in stores the device only after the set-up: the call
// feature says so (deviceSipIdChanged), and whatever read the id before reads it again, so a
// read that found none does not stay for the run.
// Threading: event loop only.

#include "app/core/accounts/secure_store.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::core {

using DeviceSipIdReader = std::function<QCoro::Task<std::optional<QString>>(AccountStore store)>;

void setDeviceSipIdReader(DeviceSipIdReader reader);

extern const platform::Provider<DeviceSipIdReader> deviceSipIdProvider;

// This device's SIP identity may have changed (stored or removed): readers read it again.
void deviceSipIdChanged(platform::ProviderContainer& container);

}  // namespace tarn::core
