#include "app/shell/routes.h"

#include <QtCore/QSet>

namespace tarn::shell {

namespace {

QString page(const char* name) { return QString::fromLatin1(kPageBase) + QLatin1String(name) + QStringLiteral(".qml"); }

bool reachableSignedOut(const QString& path) {
  static const QSet<QString> paths{
      QStringLiteral("/login"),          QStringLiteral("/forgot-password"),    QStringLiteral("/onboarding/code"),
      QStringLiteral("/onboarding/scan"), QStringLiteral("/onboarding/diagnostics"), QStringLiteral("/about"),
      QStringLiteral("/settings/licences")};
  return paths.contains(path);
}

}  // namespace

std::vector<platform::RouteDef> appRoutes() {
  std::vector<platform::RouteDef> routes{
      {QStringLiteral("/"), page("SplashPage")},
      {QStringLiteral("/login"), page("SignInScreen")},
      {QStringLiteral("/forgot-password"), page("ForgotPasswordScreen")},
      {QStringLiteral("/recovery"), page("RecoveryCodesPage")},
      {QStringLiteral("/home"), page("HomeScreen")},
      {QStringLiteral("/about"), page("AboutPage")},
      {QStringLiteral("/settings/licences"), page("LegalPage")},
      {QStringLiteral("/onboarding/code"), page("OnboardingCodeScreen")},
      {QStringLiteral("/onboarding/scan"), page("QrScanScreen")},
  };
  // Places other subsystems fill in; until they exist each shows the placeholder page.
  static const char* const later[] = {
      "/call", "/readiness", "/share", "/hotdesk",
      "/onboarding/permissions", "/onboarding/diagnostics",
      "/settings", "/settings/sessions", "/settings/call-keys", "/settings/company-phonebook",
      "/settings/app-lock", "/settings/google", "/settings/blocklist", "/settings/esims",
      "/settings/follow-ups", "/settings/agent-messages", "/settings/flow-notifications",
      "/settings/forwarding", "/settings/starred", "/settings/vip", "/settings/executive",
      "/settings/meetings", "/settings/caller-ids", "/settings/presence-privacy",
      "/agent", "/supervisor", "/admin", "/ptt", "/ptt/:id",
      "/assistant", "/assistant/screened", "/assistant/screened/:id", "/assistant/customise",
      "/assistant/automations", "/assistant/live/:id", "/inbox/:id", "/sms/:id"};
  for (const char* path : later) routes.push_back({QString::fromLatin1(path), page("PlaceholderPage")});
  return routes;
}

std::optional<QString> shellRedirect(const RedirectInputs& in, const platform::Location& target) {
  const QString& path = target.path;
  if (std::holds_alternative<auth::AuthUnknown>(in.auth)) {
    if (path == u"/") return std::nullopt;
    return QStringLiteral("/");
  }
  if (!auth::isSignedIn(in.auth)) {
    if (reachableSignedOut(path)) return std::nullopt;
    return QStringLiteral("/login");
  }
  if (in.recoveryPending) return path == u"/recovery" ? std::nullopt : std::optional<QString>(QStringLiteral("/recovery"));
  if (in.onboardingDue)
    return path == u"/onboarding/permissions" ? std::nullopt
                                               : std::optional<QString>(QStringLiteral("/onboarding/permissions"));
  if (path == u"/" || path == u"/login" || path == u"/recovery") return QStringLiteral("/home");
  return std::nullopt;
}

}  // namespace tarn::shell
