// The sign-in family's places: the sign-in, password-reset, onboarding-code, QR-scan, recovery-code
// and diagnostics screens (reachable signed out, but for the recovery codes).
#include "app/shell/registry/feature_registry.h"

TARN_FEATURE(auth) {
  r.addRoute({QStringLiteral("/login"), QStringLiteral("qrc:/Tarn/SignInScreen.qml"), true});
  r.addRoute({QStringLiteral("/forgot-password"), QStringLiteral("qrc:/Tarn/ForgotPasswordScreen.qml"), true});
  r.addRoute({QStringLiteral("/onboarding/code"), QStringLiteral("qrc:/Tarn/OnboardingCodeScreen.qml"), true});
  r.addRoute({QStringLiteral("/onboarding/scan"), QStringLiteral("qrc:/Tarn/QrScanScreen.qml"), true});
  r.addRoute({QStringLiteral("/recovery"), QStringLiteral("qrc:/Tarn/RecoveryCodesPage.qml"), false});
  r.addRoute({QStringLiteral("/onboarding/diagnostics"), QStringLiteral("qrc:/Tarn/DiagnosticsPage.qml"), true});
  r.addSetting({QStringLiteral("open-diagnostics"), QStringLiteral("app.diagnostics.button"),
                QStringLiteral("/onboarding/diagnostics"), 100});
}
