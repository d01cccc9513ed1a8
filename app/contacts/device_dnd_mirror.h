#pragma once
// The user's status following the desktop's do-not-disturb: when the mode comes on, the chosen
// status (by default the first of kind dnd) is set; when it ends, the status from before comes
// back, unless the user changed it in the meantime or chose not to restore. The settings and the
// memo of the change live on the host's bridge (device_dnd_bridge.h); runs go one at a time, in
// the order the changes came. The mirror exists only where the host has the bridge.
// Threading: event loop only.

#include "app/contacts/status_settings.h"
#include "app/platform/channels/device_dnd_follower.h"

#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::contacts {

// The host's maps (host_map.h rules: a value of the wrong kind counts as absent).
DeviceDndConfig deviceDndConfigFromMap(const QVariant& map);
QVariantMap deviceDndConfigToMap(const DeviceDndConfig& config);
std::optional<DeviceDndMemo> deviceDndMemoFromMap(const QVariant& map);
QVariant deviceDndMemoToMap(const std::optional<DeviceDndMemo>& memo);  // null forgets

QCoro::Task<DeviceDndConfig> readDeviceDndConfig(const DeviceDndBridge& bridge);  // default on failure
QCoro::Task<void> saveDeviceDndConfig(const DeviceDndBridge& bridge, DeviceDndConfig config);
QCoro::Task<void> saveDeviceDndMemo(const DeviceDndBridge& bridge, std::optional<DeviceDndMemo> memo);

class DeviceDndMirror : public platform::DeviceDndFollower {
 public:
  struct Hooks {
    std::function<bool()> canRun;  // signed in with a user session
    std::function<std::shared_ptr<core::ApiClient>()> api;
    std::function<void()> afterChange;  // the status was set
  };
  DeviceDndMirror(std::shared_ptr<DeviceDndBridge> bridge, Hooks hooks);

  // One synchronisation (true when the status was set); false on any failure.
  QCoro::Task<bool> sync(bool on) override;

 private:
  Hooks hooks_;
};

// None without the bridge. Follows the bridge's changes for the container's life, and forgets
// the memo at sign-out.
extern const platform::Provider<std::shared_ptr<DeviceDndMirror>> deviceDndMirrorProvider;

}  // namespace tarn::contacts
