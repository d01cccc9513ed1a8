#include "app/core/accounts/auth_state.h"

namespace tarn::auth {

bool hasUserSession(const AuthState& state) {
  const auto* in = std::get_if<AuthSignedIn>(&state);
  return in && !in->deviceOnly;
}

bool isSignedIn(const AuthState& state) { return std::holds_alternative<AuthSignedIn>(state); }

bool isProvisionedOnly(const AuthState& state) {
  const auto* in = std::get_if<AuthSignedIn>(&state);
  return in && in->deviceOnly;
}

QString toString(const AuthState& state) {
  auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  if (std::holds_alternative<AuthUnknown>(state)) return QStringLiteral("AuthUnknown()");
  if (const auto* out = std::get_if<AuthSignedOut>(&state))
    return QStringLiteral("AuthSignedOut(%1, %2, %3)")
        .arg(out->error ? types::toText(out->error->kind) : QStringLiteral("null"), b(out->switching),
             b(out->signingIn));
  const auto& in = std::get<AuthSignedIn>(state);
  return QStringLiteral("AuthSignedIn(%1, %2, %3)").arg(in.loginName, b(in.deviceOnly), b(in.freshSignIn));
}

bool isSignInTransition(const AuthState& from, const AuthState& to) { return !isSignedIn(from) && isSignedIn(to); }

bool isSignOutTransition(const AuthState& from, const AuthState& to) {
  return isSignedIn(from) && std::holds_alternative<AuthSignedOut>(to);
}

}  // namespace tarn::auth
