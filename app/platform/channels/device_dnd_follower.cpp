#include "app/platform/channels/device_dnd_follower.h"

#include "app/platform/async/detach.h"

namespace tarn::platform {

DeviceDndFollower::DeviceDndFollower(std::shared_ptr<DeviceDndBridge> bridge) : bridge_(std::move(bridge)) {}

DeviceDndFollower::~DeviceDndFollower() = default;

QCoro::Task<bool> DeviceDndFollower::enqueue(bool on) {
  auto running = queue_.run([this, on] { return sync(on); });
  const bool changed = co_await std::move(running);
  co_return changed;
}

Subscription followDeviceDnd(const std::shared_ptr<DeviceDndFollower>& follower, QString taskName) {
  std::weak_ptr<DeviceDndFollower> weak = follower;
  return follower->bridge()->onChange([weak, taskName](bool on) {
    if (std::shared_ptr<DeviceDndFollower> f = weak.lock()) detach(f->enqueue(on), taskName);
  });
}

}  // namespace tarn::platform
