#pragma once
// The sign-in state as a provider: the start sequence overrides authControllerProvider with
// the process's AuthController; authStateProvider mirrors its state. Holders that need a user
// session watch select(authStateProvider, hasUserSession).

#include "app/auth/auth_controller.h"
#include "app/platform/state/provider.h"

namespace tarn::auth {

class AuthStateMirror final : public platform::Notifier<AuthState> {
 public:
  AuthState build(platform::Ref& ref) override;
};

extern const platform::Provider<AuthController*> authControllerProvider;
extern const platform::NotifierProvider<AuthStateMirror> authStateProvider;

}  // namespace tarn::auth
