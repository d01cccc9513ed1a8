#pragma once
// The stored session of an account (name "session" in its AccountStore) and the refresh of its
// tokens, shared by every caller that holds the same refresh token.

#include "app/core/accounts/auth_api.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/http/auth_tokens.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::auth {

class SessionStore {
 public:
  // None when the key is absent, the text is not JSON or a token is missing. Tokens a refresh
  // could not store yet come first.
  static QCoro::Task<std::optional<AuthTokens>> load(core::AccountStore store);
  // Both throw the store's error; either replaces tokens that are waiting to be stored.
  static QCoro::Task<void> save(core::AccountStore store, AuthTokens tokens);
  static QCoro::Task<void> clear(core::AccountStore store);
};

// One refresh per refresh token. A caller that finds the stored refresh token changed gets the
// stored tokens without a request. New tokens are stored only while the stored refresh token is
// still the given one; when the store refuses them they are kept in memory and saved again
// (unsaved_values.h), and the refresh still succeeds. A refusal gives the stored tokens when they
// changed meanwhile; a transient failure (AuthException::isTransient) always fails and never
// touches the stored tokens.
QCoro::Task<AuthTokens> tokenRefreshOnce(core::AccountStore store, AuthApi api, AuthTokens current);

}  // namespace tarn::auth
