// The app lock's two server questions against the stand-in server: the policy with a bearer
// token (true, false, a failure, no token) and the password check (right, wrong, empty, no
// server), whose accepted check logs its own session out again.
#include "app/auth/app_lock_checks.h"
#include "app/core/http/client_chain.h"
#include "app/platform/http/interceptor.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::auth;
using tarn::test::runTask;

namespace {

class Bearer : public tarn::platform::Interceptor {
 public:
  explicit Bearer(QString token) : token_(std::move(token)) {}
  QCoro::Task<tarn::platform::RequestAction> onRequest(tarn::platform::RequestOptions options) override {
    options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token_);
    co_return tarn::platform::RequestAction::next(std::move(options));
  }

 private:
  QString token_;
};

class AppLockChecks : public ::testing::Test {
 protected:
  AuthApi api() const { return AuthApi(tarn::core::buildPlainClient(), server.baseUrl() + "/"); }
  int count(const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests()) n += v.toObject().value("path").toString() == path;
    return n;
  }
  bool policy(const std::optional<QString>& token) {
    std::shared_ptr<tarn::platform::HttpClient> client = tarn::core::buildPlainClient();
    if (token) client->addInterceptor(std::make_shared<Bearer>(*token));
    tarn::core::ApiClient rest(client, server.baseUrl() + "/");
    return runTask(appLockRequired(rest));
  }

  tarn::test::DevServerProcess server;
};

}  // namespace

TEST_F(AppLockChecks, ThePolicyIsTrueOnlyWhenTheServerSaysSo) {
  const TokenReply signedIn = runTask(api().login("demo@example.com", "demo"));
  const QString token = signedIn.tokens.accessToken.reveal();
  EXPECT_FALSE(policy(token));
  server.setState({{"app_lock.required", true}});
  EXPECT_TRUE(policy(token));
  EXPECT_FALSE(policy(std::nullopt));  // 401
  server.setState({{"app_lock.mode", "error"}});
  EXPECT_FALSE(policy(token));  // 500
  EXPECT_EQ(count("/api/v1/me/app-lock-policy"), 4);
}

TEST_F(AppLockChecks, ThePasswordCheckAsksTheServerAndLeavesNoSessionBehind) {
  const struct {
    const char* password;
    PasswordCheck outcome;
    int logins;
  } cases[] = {
      {"demo", PasswordCheck::accepted, 1}, {"nope", PasswordCheck::rejected, 1}, {"", PasswordCheck::rejected, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    server.reset();
    EXPECT_EQ(runTask(checkAccountPassword(api(), "demo@example.com", c.password)), c.outcome);
    EXPECT_EQ(count("/api/v1/auth/login"), c.logins);
    if (c.outcome == PasswordCheck::accepted)
      EXPECT_TRUE(tarn::test::waitUntil([&] { return count("/api/v1/auth/logout") == 1; }));
  }
  for (const QJsonValue& v : server.requests())
    if (v.toObject().value("path").toString() == "/api/v1/auth/login") {
      const QJsonObject body = QJsonDocument::fromJson(v.toObject().value("body_text").toString().toUtf8()).object();
      EXPECT_EQ(body.value("login").toString(), "demo@example.com");
    }
  // No server on the other end.
  const AuthApi nowhere(tarn::core::buildPlainClient(), "http://127.0.0.1:9/");
  EXPECT_EQ(runTask(checkAccountPassword(nowhere, "demo@example.com", "demo")), PasswordCheck::unavailable);
}
