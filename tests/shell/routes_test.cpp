#include "app/shell/routes.h"
#include "app/registry/feature_registry.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

using namespace tarn::shell;
using namespace tarn::auth;

namespace {

std::optional<QString> redirect(const AuthState& s, const char* path, bool recovery = false, bool onboarding = false) {
  return shellRedirect(RedirectInputs{s, recovery, onboarding},
                       *tarn::platform::Location::parse(QString::fromLatin1(path)));
}

const AuthState kUnknown = AuthUnknown{};
const AuthState kOut = AuthSignedOut{};
const AuthState kSwitching = AuthSignedOut{std::nullopt, true, false};
const AuthState kIn = AuthSignedIn{QStringLiteral("demo@example.com"), false, true};
const AuthState kDeviceOnly = AuthSignedIn{QString(), true, false};

}  // namespace

TEST(Routes, TheTableHoldsTheShellsRoutesOnce) {
  QSet<QString> paths;
  for (const auto& r : appRoutes()) {
    EXPECT_FALSE(paths.contains(r.path)) << r.path.toStdString();
    paths.insert(r.path);
    EXPECT_TRUE(r.page.startsWith("qrc:/Tarn/") && r.page.endsWith(".qml"));
  }
  for (const char* p : {"/", "/login", "/home", "/recovery", "/about", "/settings/licences", "/call", "/readiness",
                        "/settings", "/onboarding/permissions", "/ptt/:id", "/inbox/:id", "/admin", "/hotdesk"})
    EXPECT_TRUE(paths.contains(QString::fromLatin1(p))) << p;
}

TEST(Routes, RedirectsBySignInState) {
  struct Case {
    const AuthState* state;
    const char* path;
    bool recovery;
    bool onboarding;
    std::optional<QString> to;
  } cases[] = {
      {&kUnknown, "/", false, false, std::nullopt},
      {&kUnknown, "/home", false, false, QStringLiteral("/")},
      {&kSwitching, "/home", false, false, QStringLiteral("/")},
      {&kSwitching, "/login", false, false, QStringLiteral("/")},
      {&kSwitching, "/", false, false, std::nullopt},
      {&kOut, "/", false, false, QStringLiteral("/login")},
      {&kOut, "/home?tab=calls", false, false, QStringLiteral("/login")},
      {&kOut, "/login", false, false, std::nullopt},
      {&kOut, "/about", false, false, std::nullopt},
      {&kOut, "/settings/licences", false, false, std::nullopt},
      {&kOut, "/settings", false, false, QStringLiteral("/login")},
      {&kOut, "/recovery", true, false, QStringLiteral("/login")},
      {&kIn, "/login", false, false, QStringLiteral("/home")},
      {&kIn, "/", false, false, QStringLiteral("/home")},
      {&kIn, "/home", false, false, std::nullopt},
      {&kIn, "/settings", false, false, std::nullopt},
      {&kIn, "/home", true, false, QStringLiteral("/recovery")},
      {&kIn, "/recovery", true, false, std::nullopt},
      {&kIn, "/recovery", false, false, QStringLiteral("/home")},
      {&kIn, "/home", false, true, QStringLiteral("/onboarding/permissions")},
      {&kIn, "/onboarding/permissions", false, true, std::nullopt},
      {&kDeviceOnly, "/login", false, false, QStringLiteral("/home")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(redirect(*c.state, c.path, c.recovery, c.onboarding), c.to)
        << toString(*c.state).toStdString() << " " << c.path;
}

TEST(Routes, TheRouterFollowsTheRedirectWhenTheStateChanges) {
  AuthState state = kUnknown;
  tarn::platform::Router::Options o;
  o.routes = appRoutes();
  o.redirect = [&](tarn::platform::RedirectContext&, const tarn::platform::RouteMatch& target) {
    return shellRedirect(RedirectInputs{state, false, false}, target.location);
  };
  tarn::platform::Router router(std::move(o));
  EXPECT_EQ(router.location(), "/");
  EXPECT_TRUE(router.go("/home"));
  EXPECT_EQ(router.location(), "/");
  state = kOut;
  router.refresh();
  EXPECT_EQ(router.location(), "/login");
  state = kIn;
  router.refresh();
  EXPECT_EQ(router.location(), "/home");
  EXPECT_TRUE(router.push("/about"));
  state = kOut;
  router.refresh();
  EXPECT_EQ(router.location(), "/about");  // reachable signed out: it stays
  EXPECT_TRUE(router.pop());
  EXPECT_EQ(router.location(), "/home");
  router.refresh();
  EXPECT_EQ(router.location(), "/login");
}

TEST(Routes, NoTwoFeaturesGiveOneKeyDifferentTexts) {
  EXPECT_EQ(FeatureRegistry::instance().texts().clashes().join(QStringLiteral(", ")).toStdString(), "");
}
