// The sign-in family's places: the sign-in, password-reset, onboarding-code, QR-scan and recovery-code
// screens, and the places of the sign-in ways still to come (reachable signed out, shown by the
// placeholder page until then).
#include "app/shell/registry/feature_registry.h"

TARN_FEATURE(auth) {
  r.addRoute({QStringLiteral("/login"), QStringLiteral("qrc:/Tarn/SignInScreen.qml"), true});
  r.addRoute({QStringLiteral("/forgot-password"), QStringLiteral("qrc:/Tarn/ForgotPasswordScreen.qml"), true});
  r.addRoute({QStringLiteral("/onboarding/code"), QStringLiteral("qrc:/Tarn/OnboardingCodeScreen.qml"), true});
  r.addRoute({QStringLiteral("/onboarding/scan"), QStringLiteral("qrc:/Tarn/QrScanScreen.qml"), true});
  r.addRoute({QStringLiteral("/recovery"), QStringLiteral("qrc:/Tarn/RecoveryCodesPage.qml"), false});
  r.reserveRoute(QStringLiteral("/onboarding/diagnostics"), true);
  r.reserveRoute(QStringLiteral("/onboarding/permissions"));
}
