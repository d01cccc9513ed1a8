#pragma once
// This installation's SIP device as other features see it: deviceSipIdProvider gives the reader
// of the device id of an account's store (none while no device is provisioned). The call
// feature keeps the device and says once at start how it is read (setDeviceSipIdReader);
// without it there is none.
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

}  // namespace tarn::core
