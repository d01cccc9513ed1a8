#include "app/shell/routes.h"

#include "app/registry/feature_registry.h"

#include <QtCore/QSet>

namespace tarn::shell {

namespace {

QString page(const char* name) { return QString::fromLatin1(kPageBase) + QLatin1String(name) + QStringLiteral(".qml"); }

// The shell's own places; features bring theirs through the registry.
std::vector<FeatureRoute> shellRoutes() {
  return {{QStringLiteral("/"), page("SplashPage"), false},
          {QStringLiteral("/home"), page("HomeScreen"), false},
          {QStringLiteral("/about"), page("AboutPage"), true},
          {QStringLiteral("/settings"), page("SettingsHubPage"), false},
          {QStringLiteral("/settings/licences"), page("LegalPage"), true},
          {QStringLiteral("/settings/app-lock"), page("AppLockSettingsPage"), false},
          {QStringLiteral("/settings/help"), page("HelpPage"), false},
          {QStringLiteral("/onboarding/permissions"), page("PermissionsPage"), false}};
}

// Places whose owning folders are not built yet (the not-yet-built set), none reachable signed
// out. Each shows the placeholder page until a feature registers a route for it; a folder that
// exists reserves its own places instead (FeatureRegistry::reserveRoute).
// clang-format off
constexpr const char* kNotYetBuilt[] = {
    "/inbox/:id"};
// clang-format on

// Every route with its signed-out flag: the shell's, the features', then the reserved places
// nothing has taken (a path appears once; the first holder wins).
std::vector<FeatureRoute> allRoutes(const FeatureRegistry& registry) {
  std::vector<FeatureRoute> out;
  QSet<QString> seen;
  auto add = [&](const FeatureRoute& r) {
    if (seen.contains(r.path)) return;
    seen.insert(r.path);
    out.push_back(r);
  };
  for (const FeatureRoute& r : shellRoutes()) add(r);
  for (const FeatureRoute& r : registry.routes()) add(r);
  for (const FeatureRoute& r : registry.reservedRoutes()) add({r.path, page("PlaceholderPage"), r.reachableSignedOut});
  for (const char* path : kNotYetBuilt) add({QString::fromLatin1(path), page("PlaceholderPage"), false});
  return out;
}

bool reachableSignedOut(const FeatureRegistry& registry, const QString& path) {
  for (const FeatureRoute& r : allRoutes(registry))
    if (r.path == path) return r.reachableSignedOut;
  return false;
}

}  // namespace

std::vector<platform::RouteDef> appRoutes(const FeatureRegistry& registry) {
  std::vector<platform::RouteDef> routes;
  for (const FeatureRoute& r : allRoutes(registry)) routes.push_back({r.path, r.page});
  return routes;
}

std::vector<platform::RouteDef> appRoutes() { return appRoutes(FeatureRegistry::instance()); }

QString builtPageFor(const FeatureRegistry& registry, const QString& path) {
  for (const FeatureRoute& r : allRoutes(registry))
    if (r.path == path) return r.page == page("PlaceholderPage") ? QString() : r.page;
  return {};
}

std::optional<QString> shellRedirect(const RedirectInputs& in, const platform::Location& target) {
  const QString& path = target.path;
  // A switch of account passes through a signed-out state on its way to the other account: it
  // shows what the start shows while the stored session is read, not the sign-in form.
  const auto* out = std::get_if<auth::AuthSignedOut>(&in.auth);
  if (std::holds_alternative<auth::AuthUnknown>(in.auth) || (out && out->switching)) {
    if (path == u"/") return std::nullopt;
    return QStringLiteral("/");
  }
  if (!auth::isSignedIn(in.auth)) {
    if (reachableSignedOut(in.registry ? *in.registry : FeatureRegistry::instance(), path)) return std::nullopt;
    return QStringLiteral("/login");
  }
  if (in.recoveryPending)
    return path == u"/recovery" ? std::nullopt : std::optional<QString>(QStringLiteral("/recovery"));
  if (in.onboardingDue)
    return path == u"/onboarding/permissions" ? std::nullopt
                                              : std::optional<QString>(QStringLiteral("/onboarding/permissions"));
  if (path == u"/" || path == u"/login" || path == u"/recovery") return QStringLiteral("/home");
  return std::nullopt;
}

}  // namespace tarn::shell
