#pragma once
// A sign-in form over the stand-in server, with an empty key store of its own. The form reads
// the server's sign-in options in the background; what is still under way ends with the fixture.
#include "app/auth/auth_controller.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarn::test {

class SignInFormTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::endRequestsInFlight(); }

  DevServerProcess server;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  core::AccountServices services{store};
  auth::AuthController auth{services};
  auth::SignInScreenState screen{auth, services};
};

}  // namespace tarn::test
