#pragma once
// AuthState: the sign-in state of the active account, an immutable value with three variants.
// Readers ask hasUserSession() (signed in with user tokens) or isSignedIn() (either kind).

#include "app/core/http/auth_exception.h"

#include <QtCore/QString>

#include <optional>
#include <variant>

namespace tarn::auth {

struct AuthUnknown {
  bool operator==(const AuthUnknown&) const = default;
};

struct AuthSignedOut {
  std::optional<AuthException> error;
  bool switching = false;
  bool signingIn = false;
  bool operator==(const AuthSignedOut& o) const {
    const bool sameError = error.has_value() == o.error.has_value() && (!error || error->kind == o.error->kind);
    return sameError && switching == o.switching && signingIn == o.signingIn;
  }
};

struct AuthSignedIn {
  QString loginName;
  bool deviceOnly = false;
  bool freshSignIn = false;
  bool operator==(const AuthSignedIn&) const = default;
};

using AuthState = std::variant<AuthUnknown, AuthSignedOut, AuthSignedIn>;

bool hasUserSession(const AuthState& state);
bool isSignedIn(const AuthState& state);
// Signed in with a device provisioning only (no REST session): screens that need one show
// their sign-in-needed text instead of loading.
bool isProvisionedOnly(const AuthState& state);
QString toString(const AuthState& state);

// A sign-in transition: from anything but signed in to signed in. A sign-out transition: from
// signed in to signed out.
bool isSignInTransition(const AuthState& from, const AuthState& to);
bool isSignOutTransition(const AuthState& from, const AuthState& to);

}  // namespace tarn::auth
