#pragma once
// The console's states read the caller's rights through the signed-in auth controller: a
// controller signed in on the stand-in server beside a SignedInServerTest's account, and a
// container for the states with both, plus (unless asked otherwise) a step-up that still counts:
// the confirmation of a write that takes something out of service passes without its dialog.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/auth/step_up.h"
#include "app/core/accounts/account_providers.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <memory>

namespace tarn::test {

class RoutingScreens {
 public:
  RoutingScreens(core::AccountServices& services, DevServerProcess& server, bool stepUpCounts = true)
      : controller_(std::make_unique<auth::AuthController>(services)) {
    runTask(
        controller_->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    container_ = std::make_unique<platform::ProviderContainer>(
        std::vector<platform::Override>{core::accountServicesProvider.overrideWithValue(&services),
                                        auth::authControllerProvider.overrideWithValue(controller_.get())});
    if (stepUpCounts)
      container_->readNotifier(auth::stepUpProvider).grant(3600, *container_->read(auth::stepUpClockProvider));
  }
  ~RoutingScreens() { container_.reset(); }
  platform::ProviderContainer& container() { return *container_; }

 private:
  std::unique_ptr<auth::AuthController> controller_;
  std::unique_ptr<platform::ProviderContainer> container_;
};

}  // namespace tarn::test
