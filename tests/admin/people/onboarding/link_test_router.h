#pragma once
// A router with the places the link handler sends the user to.
#include "app/platform/router/router.h"

inline tarn::platform::Router::Options linkTestRouterOptions() {
  tarn::platform::Router::Options o;
  o.routes = {{QStringLiteral("/"), QStringLiteral("root")},
              {QStringLiteral("/login"), QStringLiteral("login")},
              {QStringLiteral("/home"), QStringLiteral("home")}};
  return o;
}
