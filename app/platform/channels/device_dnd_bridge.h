#pragma once
// The host's do-not-disturb channel "com.quorvane.velk/device_dnd": whether the desktop's
// do-not-disturb is on, and the place the two mirrors (the user's status, the call assistant)
// keep their settings and what they changed. Methods:
//   "state"                              bool
//   "config" / "assistantConfig"         map (the host's stored settings, {} when none)
//   "memo" / "assistantMemo"             map or null
//   "saveConfig" / "saveAssistantConfig" map
//   "saveMemo" / "saveAssistantMemo"     map, or null to forget
// Each change of the mode comes as a bool on "com.quorvane.velk/device_dnd/events".
// A host without the channel gives no bridge: deviceDndBridgeProvider is then none and no
// mirror exists. Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::platform {

class ChannelHub;

inline constexpr const char* kDeviceDndChannel = "com.quorvane.velk/device_dnd";
inline constexpr const char* kDeviceDndEventsChannel = "com.quorvane.velk/device_dnd/events";

class DeviceDndBridge {
 public:
  explicit DeviceDndBridge(ChannelHub& hub);
  // None when the hub serves no do-not-disturb channel.
  static std::shared_ptr<DeviceDndBridge> forHub(ChannelHub& hub);

  // An answer that is not exactly true reads as off; a failing host throws.
  QCoro::Task<bool> state() const;
  // A stored map, or an invalid QVariant (null) when the host holds none.
  QCoro::Task<QVariant> read(QString method) const;
  QCoro::Task<void> save(QString method, QVariant value) const;
  // Every later change of the mode; nothing when the host sends none.
  [[nodiscard]] Subscription onChange(std::function<void(bool on)> changed) const;

 private:
  ChannelHub* hub_;
};

extern const Provider<std::shared_ptr<DeviceDndBridge>> deviceDndBridgeProvider;

}  // namespace tarn::platform
