#pragma once
// The call assistant following the desktop's do-not-disturb: when the mode comes on, the
// assistant switches to the chosen mode (and on, if it was off); when it ends, the earlier mode
// and on/off come back, unless the user changed them meanwhile or chose not to restore. The
// choice and the memo live on the host's bridge (device_dnd_bridge.h); runs go one at a time.
// The mirror exists only where the host has the bridge. Threading: event loop only.

#include "app/ai/assistant/assistant_dnd.h"
#include "app/platform/channels/device_dnd_follower.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::ai {

class AssistantController;

QCoro::Task<AssistantDndConfig> readAssistantDndConfig(const DeviceDndBridge& bridge);  // default on failure
QCoro::Task<void> saveAssistantDndConfig(const DeviceDndBridge& bridge, AssistantDndConfig config);
QCoro::Task<void> saveAssistantDndMemo(const DeviceDndBridge& bridge, std::optional<AssistantDndMemo> memo);

class AssistantDndMirror : public platform::DeviceDndFollower {
 public:
  struct Hooks {
    std::function<bool()> canRun;  // signed in with a user session
    std::function<AssistantController*()> controller;
  };
  AssistantDndMirror(std::shared_ptr<DeviceDndBridge> bridge, Hooks hooks);

  // One synchronisation; false on any failure.
  QCoro::Task<bool> sync(bool on) override;

 private:
  Hooks hooks_;
};

// None without the bridge. Follows the bridge's changes for the container's life, and forgets
// the memo at sign-out.
extern const platform::Provider<std::shared_ptr<AssistantDndMirror>> assistantDndMirrorProvider;

}  // namespace tarn::ai
