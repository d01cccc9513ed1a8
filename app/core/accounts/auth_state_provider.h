#pragma once
// The sign-in state as a provider: authStateProvider mirrors the state of the source the sign-in
// layer plugs in (the process's AuthController, app/auth/auth_providers.h). Holders that need a
// user session watch select(authStateProvider, hasUserSession).

#include "app/core/accounts/auth_state.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>

namespace tarn::auth {

// What holds the sign-in state: its value and a signal when it changes.
class AuthStateSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual const AuthState& state() const = 0;

 signals:
  void stateChanged();
};

// The sign-in layer says once, at start, how a container finds the source (it reads its own
// provider, so a container that overrides that provider gets its source).
using AuthStateSourceReader = AuthStateSource* (*)(platform::Ref& ref);
void setAuthStateSourceReader(AuthStateSourceReader reader);

class AuthStateMirror final : public platform::Notifier<AuthState> {
 public:
  AuthState build(platform::Ref& ref) override;
};

extern const platform::NotifierProvider<AuthStateMirror> authStateProvider;

}  // namespace tarn::auth
