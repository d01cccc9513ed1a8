#pragma once
// What the two followers of the desktop's do-not-disturb (the user's status, the call assistant)
// share: the host's bridge, where each keeps its settings and the memo of what it changed, and
// runs that go one at a time in the order the changes came. Each says what one run does.
// Threading: event loop only.

#include "app/platform/async/serial_queue.h"
#include "app/platform/async/subscription.h"
#include "app/platform/channels/device_dnd_bridge.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::platform {

class DeviceDndFollower {
 public:
  explicit DeviceDndFollower(std::shared_ptr<DeviceDndBridge> bridge);
  virtual ~DeviceDndFollower();

  // Runs one synchronisation after every earlier one finished; true when something changed.
  QCoro::Task<bool> enqueue(bool on);
  // One synchronisation; false on any failure.
  virtual QCoro::Task<bool> sync(bool on) = 0;
  const std::shared_ptr<DeviceDndBridge>& bridge() const { return bridge_; }

 private:
  std::shared_ptr<DeviceDndBridge> bridge_;
  SerialQueue queue_;
};

// Every later change of the mode runs `follower` (while it lives) as a detached task of that name.
[[nodiscard]] Subscription followDeviceDnd(const std::shared_ptr<DeviceDndFollower>& follower, QString taskName);

}  // namespace tarn::platform
