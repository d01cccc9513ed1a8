#include "app/platform/channels/device_dnd_bridge.h"

#include "app/platform/channels/channels.h"

namespace tarn::platform {

DeviceDndBridge::DeviceDndBridge(ChannelHub& hub) : hub_(&hub) {}

std::shared_ptr<DeviceDndBridge> DeviceDndBridge::forHub(ChannelHub& hub) {
  if (!hub.hasMethodHandler(QString::fromLatin1(kDeviceDndChannel))) return nullptr;
  return std::make_shared<DeviceDndBridge>(hub);
}

QCoro::Task<bool> DeviceDndBridge::state() const {
  auto asking = hub_->invoke(QString::fromLatin1(kDeviceDndChannel), QStringLiteral("state"));
  const QVariant answer = co_await std::move(asking);
  co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

QCoro::Task<QVariant> DeviceDndBridge::read(QString method) const {
  auto asking = hub_->invoke(QString::fromLatin1(kDeviceDndChannel), method);
  QVariant answer = co_await std::move(asking);
  co_return answer;
}

QCoro::Task<void> DeviceDndBridge::save(QString method, QVariant value) const {
  auto saving = hub_->invoke(QString::fromLatin1(kDeviceDndChannel), method, value);
  (void)co_await std::move(saving);
}

Subscription DeviceDndBridge::onChange(std::function<void(bool on)> changed) const {
  return hub_->listen(
      QString::fromLatin1(kDeviceDndEventsChannel),
      {[changed](const QVariant& event) { changed(event.typeId() == QMetaType::Bool && event.toBool()); },
       [](const ChannelError&) {}});
}

const Provider<std::shared_ptr<DeviceDndBridge>> deviceDndBridgeProvider(
    QStringLiteral("deviceDndBridgeProvider"), [](Ref&) { return DeviceDndBridge::forHub(ChannelHub::instance()); });

}  // namespace tarn::platform
