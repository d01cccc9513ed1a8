#pragma once
// The two server questions of the app lock:
//   appLockRequired        GET  /api/v1/me/app-lock-policy -> {"required": bool}; none when the
//                          answer cannot be read (no reply, a refusal, a body without a
//                          boolean "required")
//   appLockPolicy          appLockRequired, failing closed: an answer is kept in the account's
//                          store ("app_lock.required"); when none comes, the last kept answer
//                          holds, and with none kept the lock is required
//   checkAccountPassword   POST /api/v1/auth/login with the signed-in login: the desktop has no
//                          device-owner prompt, so the account's own password unlocks. A session
//                          the check opens is logged out again at once; it never replaces the
//                          one in use.
// Neither the password nor the code is logged or put into an error text.

#include "app/core/accounts/auth_api.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/http/api_client.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::auth {

QCoro::Task<std::optional<bool>> appLockRequired(core::ApiClient& api);
QCoro::Task<bool> appLockPolicy(core::ApiClient& api, core::AccountStore store);

enum class PasswordCheck {
  accepted,
  rejected,      // wrong password, or a wrong code
  codeNeeded,    // the account signs in with an authentication code as well
  tooManyTries,  // the server refuses attempts for now
  unavailable,   // no answer, a server failure, or a sign-in the password alone cannot finish
};

QCoro::Task<PasswordCheck> checkAccountPassword(AuthApi api, QString login, QString password,
                                                std::optional<QString> code = std::nullopt);

}  // namespace tarn::auth
