#pragma once
// The window tests with the phone: the sign-in window fixture plus the app's phone controller
// and its one call.
#include "app/call/phone/phone_controller.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <chrono>
#include <optional>

namespace tarn::test {

class PhoneWindowTest : public SignInWindowTest {
 protected:
  using SignInWindowTest::SignInWindowTest;
  call::PhoneController& phone() {
    return platform::ViewModel::defaultContainer()->readNotifier(call::phoneControllerProvider);
  }
  // The call, while there is exactly one.
  std::optional<call::CallInfo> onlyCall() {
    const auto& calls = phone().state().calls;
    if (calls.size() != 1) return std::nullopt;
    return calls.front();
  }
  bool callIs(call::CallState state, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    return waitUntil([&] { return onlyCall() && onlyCall()->state == state; }, limit);
  }
};

}  // namespace tarn::test
