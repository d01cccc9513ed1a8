// The sign-in family's places: the sign-in, password-reset, onboarding-code, QR-scan, recovery-code
// and diagnostics screens (reachable signed out, but for the recovery codes).
#include "app/registry/feature_registry.h"

TARN_FEATURE(auth) {
  r.addRoute({QStringLiteral("/login"), QStringLiteral("qrc:/Tarn/Auth/SignInScreen.qml"), true});
  r.addRoute({QStringLiteral("/forgot-password"), QStringLiteral("qrc:/Tarn/Auth/ForgotPasswordScreen.qml"), true});
  r.addRoute({QStringLiteral("/onboarding/code"), QStringLiteral("qrc:/Tarn/Auth/OnboardingCodeScreen.qml"), true});
  r.addRoute({QStringLiteral("/onboarding/scan"), QStringLiteral("qrc:/Tarn/Auth/QrScanScreen.qml"), true});
  r.addRoute({QStringLiteral("/recovery"), QStringLiteral("qrc:/Tarn/Auth/RecoveryCodesPage.qml"), false});
  r.addRoute({QStringLiteral("/onboarding/diagnostics"), QStringLiteral("qrc:/Tarn/Auth/DiagnosticsPage.qml"), true});
  r.settingsRows().add({QStringLiteral("open-diagnostics"), QStringLiteral("app.diagnostics.button"),
                        QStringLiteral("/onboarding/diagnostics"), 100});
}
