#pragma once
// The app router's route table and its redirects by the sign-in state.
//
// Redirects: while the stored session is not checked yet (AuthUnknown) every location waits
// on "/"; signed out, only the sign-in family (sign-in, onboarding, password reset, about and
// legal pages) is reachable and everything else goes to "/login"; signed in, pending recovery
// codes keep the user on "/recovery", a due permission onboarding on "/onboarding/permissions",
// and "/", "/login" and a finished "/recovery" go to "/home".

#include "app/auth/auth_state.h"
#include "app/platform/router/router.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarn::shell {

inline constexpr const char* kPageBase = "qrc:/Tarn/";

// Every route of the app with the QML page that shows it; routes whose feature is not built
// yet show the placeholder page.
std::vector<platform::RouteDef> appRoutes();

struct RedirectInputs {
  auth::AuthState auth;
  bool recoveryPending = false;
  bool onboardingDue = false;
};

std::optional<QString> shellRedirect(const RedirectInputs& in, const platform::Location& target);

}  // namespace tarn::shell
