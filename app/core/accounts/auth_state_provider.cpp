#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/user_session_end.h"

#include <QtCore/QCoreApplication>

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

void onUserSessionEnd(platform::Ref& ref, std::function<void()> ended) {
  auto inSession = std::make_shared<bool>(hasUserSession(ref.read(authStateProvider)));
  ref.listen(authStateProvider, [inSession, ended = std::move(ended)](const AuthState& state) {
    const bool now = hasUserSession(state);
    const bool left = *inSession && !now;
    *inSession = now;
    if (left) ended();
  });
}

void onUserSessionStart(platform::Ref& ref, std::function<void()> began) {
  const platform::AliveGuard alive = ref.alive();
  ref.listen(authStateProvider,
             [alive, began = std::move(began)](const AuthState* previous, const AuthState& next) {
               if (!hasUserSession(next) || (previous && hasUserSession(*previous))) return;
               QMetaObject::invokeMethod(
                   qApp,
                   [alive, began] {
                     if (alive) began();
                   },
                   Qt::QueuedConnection);
             },
             {.fireImmediately = true});
}

}  // namespace tarn::auth
