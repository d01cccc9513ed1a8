#pragma once
// The app router's route table and its redirects by the sign-in state.
//
// Redirects: while the stored session is not checked yet (AuthUnknown) every location waits
// on "/"; signed out, only the routes registered as reachable signed out (the sign-in family,
// about and legal pages) are reachable and everything else goes to "/login"; signed in, pending recovery
// codes keep the user on "/recovery", a due permission onboarding on "/onboarding/permissions",
// and "/", "/login" and a finished "/recovery" go to "/home".

#include "app/core/accounts/auth_state.h"
#include "app/platform/router/router.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarn::shell {

inline constexpr const char* kPageBase = "qrc:/Tarn/Shell/";

class FeatureRegistry;

// Every route of the app with the QML page that shows it: the shell's own, those the features
// registered, and the reserved places no feature has filled yet, which show the placeholder page.
std::vector<platform::RouteDef> appRoutes(const FeatureRegistry& registry);
std::vector<platform::RouteDef> appRoutes();
// The page of an exact path ("" when none, or the placeholder page's place not built yet).
QString builtPageFor(const FeatureRegistry& registry, const QString& path);

struct RedirectInputs {
  auth::AuthState auth;
  bool recoveryPending = false;
  bool onboardingDue = false;
  const FeatureRegistry* registry = nullptr;  // none: the app's registry
};

std::optional<QString> shellRedirect(const RedirectInputs& in, const platform::Location& target);

}  // namespace tarn::shell
