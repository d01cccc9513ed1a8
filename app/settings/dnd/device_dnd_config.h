#pragma once
// The settings of the device do-not-disturb mirror (the user's status follows the system's
// focus mode), over the host's "com.quorvane.velk/device_dnd" channel, which only a mobile host
// serves: on this desktop host there is no bridge, the config is the default and the hub lists
// no device do-not-disturb entry.
//   DeviceDndConfig          {enabled, statusId, restore}; default {false, none, true}
//   deviceDndConfigFromHost  the host's map: enabled only when exactly true, statusId only when
//                            non-empty text, restore false only when exactly false
//   DeviceDndSettings        load and save over the bridge (a save keeps the new config even
//                            when the host fails; turning off forgets the mirror's memo)
// Threading: event loop only.

#include "app/platform/channels/channels.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::settings {

inline constexpr const char* kDeviceDndChannel = "com.quorvane.velk/device_dnd";

struct DeviceDndConfig {
  bool enabled = false;
  std::optional<QString> statusId;
  bool restore = true;
  bool operator==(const DeviceDndConfig&) const = default;
};

DeviceDndConfig deviceDndConfigFromHost(const QVariant& reply);
QVariantMap deviceDndConfigToHost(const DeviceDndConfig& config);

class DeviceDndSettings {
 public:
  // None where the host serves no mirror channel (the desktop host).
  static std::unique_ptr<DeviceDndSettings> forHost(platform::ChannelHub& hub);
  explicit DeviceDndSettings(platform::ChannelHub& hub);

  const DeviceDndConfig& config() const { return config_; }
  // Any failure gives the default config.
  QCoro::Task<void> load();
  QCoro::Task<void> save(DeviceDndConfig config);

 private:
  platform::MethodChannel channel_;
  DeviceDndConfig config_;
};

}  // namespace tarn::settings
