// The sign-in family's places: the sign-in, password-reset, recovery-code and diagnostics pages, and the
// places of the sign-in ways still to come (reachable signed out, shown by the placeholder page until then).
#include "app/shell/registry/feature_registry.h"

TARN_FEATURE(auth) {
  r.addRoute({QStringLiteral("/login"), QStringLiteral("qrc:/Tarn/SignInScreen.qml"), true});
  r.addRoute({QStringLiteral("/forgot-password"), QStringLiteral("qrc:/Tarn/ForgotPasswordScreen.qml"), true});
  r.addRoute({QStringLiteral("/recovery"), QStringLiteral("qrc:/Tarn/RecoveryCodesPage.qml"), false});
  r.addRoute({QStringLiteral("/onboarding/diagnostics"), QStringLiteral("qrc:/Tarn/DiagnosticsPage.qml"), true});
  for (const char* path : {"/onboarding/code", "/onboarding/scan"}) r.reserveRoute(QString::fromLatin1(path), true);
}
