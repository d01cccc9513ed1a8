#include "app/core/identity/device_identity.h"

namespace tarn::core {

namespace {
DeviceSipIdReader& installedReader() {
  static DeviceSipIdReader reader;
  return reader;
}
}  // namespace

void setDeviceSipIdReader(DeviceSipIdReader reader) { installedReader() = std::move(reader); }

const platform::Provider<DeviceSipIdReader> deviceSipIdProvider(
    QStringLiteral("deviceSipIdProvider"), [](platform::Ref&) -> DeviceSipIdReader {
      if (installedReader()) return installedReader();
      return [](AccountStore) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    });

void deviceSipIdChanged(platform::ProviderContainer& container) { container.invalidate(deviceSipIdProvider); }

}  // namespace tarn::core
