#pragma once
// What runs once the keypad's line refresh has its outcome: features above the dial pad (the
// readiness checks) hand in their step here, and the dial pad runs each with the run's
// container, in registration order, while its page is still shown.
// Threading: hooks are added before the event loop starts and run on it.

#include <functional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::shell {

using LineRefreshedHook = std::function<void(platform::ProviderContainer&)>;

void addLineRefreshedHook(LineRefreshedHook hook);
void runLineRefreshedHooks(platform::ProviderContainer& container);

}  // namespace tarn::shell
