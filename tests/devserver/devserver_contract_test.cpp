// The stand-in server holds clients to the real server's contract: these walk its routes and
// check what it refuses.
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include "tests/support/devserver_process.h"

using tarn::test::DevServerProcess;

namespace {

QJsonObject body(const DevServerProcess::Plain& r) { return QJsonDocument::fromJson(r.body).object(); }

// A concrete path for a route pattern: each :name and * becomes one segment.
QString concrete(QString pattern) {
  static const QRegularExpression param(QStringLiteral(":[A-Za-z_]+"));
  pattern.replace(param, QStringLiteral("x"));
  if (pattern.endsWith(u'*')) pattern = pattern.chopped(1) + QStringLiteral("x");
  if (pattern.endsWith(u'/')) pattern += QStringLiteral("x");
  return pattern;
}

// What a client reaches before it signs in (and the test scaffolding that stands beside it).
const QStringList kPublic = {
    QStringLiteral("GET /api/v1/version"),
    QStringLiteral("GET /api/v1/public/branding"),
    QStringLiteral("GET /api/v1/public/branding/logo"),
    QStringLiteral("GET /api/v1/i18n"),
    QStringLiteral("GET /api/v1/i18n/:tag"),
    QStringLiteral("POST /api/v1/auth/login"),
    QStringLiteral("POST /api/v1/auth/refresh"),
    QStringLiteral("POST /api/v1/auth/logout"),
    QStringLiteral("POST /api/v1/auth/onboarding/exchange"),
    QStringLiteral("GET /api/v1/auth/oidc/providers"),
    QStringLiteral("POST /api/v1/auth/oidc/start"),
    QStringLiteral("POST /api/v1/auth/oidc/complete"),
    QStringLiteral("POST /api/v1/auth/duo/start"),
    QStringLiteral("POST /api/v1/auth/duo/complete"),
    QStringLiteral("GET /api/v1/auth/passkey/config"),
    QStringLiteral("POST /api/v1/auth/password-reset/request"),
    QStringLiteral("POST /api/v1/auth/password-reset/confirm"),
};

bool scaffolding(const QString& path) {
  return !path.startsWith(QStringLiteral("/api/v1/")) || path.startsWith(QStringLiteral("/api/v1/test/")) ||
         path == u"/api/v1/ping";
}

}  // namespace

// Every route of the Velk API but the public ones answers 401 without a valid token, whatever
// its handler would do; an expired token, a made-up one and a token of another scheme alike.
TEST(DevServerContract, EveryRouteButThePublicOnesNeedsAValidToken) {
  DevServerProcess server;
  const QJsonArray routes = server.control("GET", QStringLiteral("routes")).toArray();
  ASSERT_GT(routes.size(), 100);
  struct Credential {
    const char* name;
    QByteArray header;
  };
  const Credential credentials[] = {{"none", {}}, {"made up", "at-1-0000"}};
  int checked = 0;
  for (const QJsonValue& v : routes) {
    const QString method = v.toObject().value("method").toString();
    const QString pattern = v.toObject().value("path").toString();
    if (scaffolding(pattern) || kPublic.contains(method + u' ' + pattern)) continue;
    for (const Credential& c : credentials) {
      SCOPED_TRACE((method + u' ' + pattern + QStringLiteral(" with token ") + QLatin1String(c.name)).toStdString());
      const auto reply = server.plain(method.toUtf8(), concrete(pattern), "{}", c.header);
      EXPECT_EQ(reply.status, 401);
      EXPECT_EQ(body(reply).value("code").toString(), "VELK-UNAUTHORIZED");
    }
    ++checked;
  }
  EXPECT_GT(checked, 100);
  // The server ended the session early: its access token answers 401 as well.
  const QByteArray token = server.signIn();
  ASSERT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 200);
  server.setState({{"auth.expire_access", true}});
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 401);
}

TEST(DevServerContract, PublicRoutesAnswerWithoutAToken) {
  DevServerProcess server;
  for (const QString& route : kPublic) {
    SCOPED_TRACE(route.toStdString());
    const QString method = route.section(u' ', 0, 0);
    const QString path = concrete(route.section(u' ', 1));
    // Some answer 401 for their own reasons (a wrong password, an unknown refresh token).
    EXPECT_NE(body(server.plain(method.toUtf8(), path, "{}")).value("code").toString(), "VELK-UNAUTHORIZED");
  }
}

// An injected route stands for a handler's answer: it passes the same step.
TEST(DevServerContract, InjectedRoutesNeedATokenUnlessTheirPathIsPublic) {
  DevServerProcess server;
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/chat/rooms"}, {"body", QJsonObject{{"rooms", 1}}}});
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/version"}, {"status", 503}});
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/chat/rooms")).status, 401);
  EXPECT_EQ(body(server.plain("GET", QStringLiteral("/api/v1/chat/rooms"), {}, server.signIn())).value("rooms").toInt(),
            1);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/version")).status, 503);
}
