#include "app/core/accounts/auth_state_provider.h"

namespace tarn::auth {

namespace {
AuthStateSourceReader& sourceReader() {
  static AuthStateSourceReader reader = nullptr;
  return reader;
}
}  // namespace

void setAuthStateSourceReader(AuthStateSourceReader reader) { sourceReader() = reader; }

const platform::NotifierProvider<AuthStateMirror> authStateProvider(QStringLiteral("authStateProvider"));

AuthState AuthStateMirror::build(platform::Ref& ref) {
  if (!sourceReader()) throw platform::ProviderError("authStateProvider has no source: the sign-in layer sets it");
  AuthStateSource* controller = sourceReader()(ref);
  const auto alive = this->alive();
  const QMetaObject::Connection c =
      QObject::connect(controller, &AuthStateSource::stateChanged, controller, [this, controller, alive] {
        if (alive) setStateIfChanged(controller->state());
      });
  ref.onDispose([c] { QObject::disconnect(c); });
  return controller->state();
}

}  // namespace tarn::auth
