#pragma once

// The classes behind the shell singleton's object properties, named to QML (without a QML name
// of their own) so that bindings and the linter see their members.

#include "app/auth/ui/account_actions.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/offline/outbox_status.h"
#include "app/platform/router/router.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::shell {

struct ShellRouterType {
  Q_GADGET
  QML_FOREIGN(tarn::platform::Router)
  QML_ANONYMOUS
};
struct ShellSignInType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::SignInScreenState)
  QML_ANONYMOUS
};
struct ShellRecoveryType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::RecoveryCodesHolder)
  QML_ANONYMOUS
};
struct ShellOutboxType {
  Q_GADGET
  QML_FOREIGN(tarn::core::OutboxStatus)
  QML_ANONYMOUS
};
struct ShellStepUpType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::StepUpPrompter)
  QML_ANONYMOUS
};
struct ShellAccountActionsType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::AccountActions)
  QML_ANONYMOUS
};

}  // namespace tarn::shell
