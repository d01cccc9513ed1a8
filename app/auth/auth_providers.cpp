#include "app/auth/auth_providers.h"

namespace tarn::auth {

const platform::Provider<AuthController*> authControllerProvider(
    QStringLiteral("authControllerProvider"), [](platform::Ref&) -> AuthController* {
      throw platform::ProviderError("authControllerProvider is not set: the start sequence overrides it");
    });

const platform::NotifierProvider<AuthStateMirror> authStateProvider(QStringLiteral("authStateProvider"));

AuthState AuthStateMirror::build(platform::Ref& ref) {
  AuthController* controller = ref.watch(authControllerProvider);
  const auto alive = this->alive();
  const QMetaObject::Connection c =
      QObject::connect(controller, &AuthController::stateChanged, controller, [this, controller, alive] {
        if (alive) setStateIfChanged(controller->state());
      });
  ref.onDispose([c] { QObject::disconnect(c); });
  return controller->state();
}

}  // namespace tarn::auth
