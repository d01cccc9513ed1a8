#pragma once
// The sign-out hook that forgets this device's activity token of the assistant on the server.
// The device key comes from activityTokenDeviceKeyProvider, which only a host with OS intents
// overrides: on the desktop it gives none and the hook sends nothing.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::auth {
class AuthController;
}

namespace tarn::ai {

extern const platform::Provider<std::optional<QString>> activityTokenDeviceKeyProvider;

// What the hook does: DELETE of the device key's token (no session), when there is a key and a
// signed-in client; a failure is logged and dropped so that the sign-out goes on.
QCoro::Task<void> forgetActivityTokenCallers(platform::ProviderContainer& container);

// While it lives, the hook reads this container; the hook is added to the controller once,
// however many runs make a scope.
class ActivityTokenSignOutHook {
 public:
  ActivityTokenSignOutHook(auth::AuthController& controller, platform::ProviderContainer& container);
  ~ActivityTokenSignOutHook();
  ActivityTokenSignOutHook(const ActivityTokenSignOutHook&) = delete;
  ActivityTokenSignOutHook& operator=(const ActivityTokenSignOutHook&) = delete;

 private:
  platform::ProviderContainer* container_;
};

}  // namespace tarn::ai
