#pragma once
// What the shell's own files share: the account objects it owns (ended in the reverse order of
// their making) and the way a task keeps them alive while it runs.
#include "app/shell/app_shell.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::auth {
class AuthController;
class ExternalSignIn;
class RecoveryCodesHolder;
class SignInScreenState;
}  // namespace tarn::auth

namespace tarn::shell {

struct AppShell::Core {
  // Shared with the account clients' token tasks: a holder's request that is still waiting at
  // the shell's end may meet a 401 after it.
  std::shared_ptr<core::SecureStore> store;
  std::unique_ptr<core::AccountServices> services;
  std::unique_ptr<auth::RecoveryCodesHolder> recovery;
  std::unique_ptr<auth::AuthController> auth;
  std::unique_ptr<auth::SignInScreenState> signIn;
  std::unique_ptr<auth::ExternalSignIn> external;
  ~Core();
};

// Runs `task` while `keep` is held (a task that outlives its caller still finds the shell's parts).
inline QCoro::Task<void> keepWhile(std::shared_ptr<void> keep, QCoro::Task<void> task) { co_await std::move(task); }

}  // namespace tarn::shell
