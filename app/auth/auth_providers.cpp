#include "app/auth/auth_providers.h"

namespace tarn::auth {

const platform::Provider<AuthController*> authControllerProvider(
    QStringLiteral("authControllerProvider"), [](platform::Ref&) -> AuthController* {
      throw platform::ProviderError("authControllerProvider is not set: the start sequence overrides it");
    });

namespace {
// The sign-in state's source is the controller this provider gives.
const bool sourceSet = [] {
  setAuthStateSourceReader([](platform::Ref& ref) -> AuthStateSource* { return ref.watch(authControllerProvider); });
  return true;
}();
}  // namespace

}  // namespace tarn::auth
