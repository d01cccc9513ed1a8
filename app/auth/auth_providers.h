#pragma once
// The sign-in controller as a provider: the start sequence overrides authControllerProvider with
// the process's AuthController, and authStateProvider (app/core/accounts) mirrors its state.

#include "app/auth/auth_controller.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/state/provider.h"

namespace tarn::auth {

extern const platform::Provider<AuthController*> authControllerProvider;

}  // namespace tarn::auth
