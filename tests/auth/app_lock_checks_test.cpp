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

// Adds the token to each request of the client it is attached to. A client without it sends no
// Authorization header, which is how these tests bring about a 401.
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
  // The client is a plain one with no token handling, which suits login and logout. The slash
  // added to the base address does not double up in the paths the server logs.
  AuthApi api() const { return AuthApi(tarn::core::buildPlainClient(), server.baseUrl() + "/"); }
  // Counts the server's logged requests whose path matches exactly; the comparison adds 1 or 0.
  int count(const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests()) n += v.toObject().value("path").toString() == path;
    return n;
  }
  // Builds a new client for each call, so a token given for one question cannot carry over to the
  // next.
  tarn::core::ApiClient rest(const std::optional<QString>& token) {
    std::shared_ptr<tarn::platform::HttpClient> client = tarn::core::buildPlainClient();
    if (token) client->addInterceptor(std::make_shared<Bearer>(*token));
    return tarn::core::ApiClient(client, server.baseUrl() + "/");
  }
  std::optional<bool> policy(const std::optional<QString>& token) {
    tarn::core::ApiClient api = rest(token);
    return runTask(appLockRequired(api));
  }

  tarn::test::DevServerProcess server;
};

}  // namespace

// The result has three values: true and false are the server's answers, and nullopt means there
// was none. The count of 4 at the end shows that the two failing questions also reached the server
// and were not settled locally.
TEST_F(AppLockChecks, ThePolicyIsTrueOnlyWhenTheServerSaysSo) {
  const TokenReply signedIn = runTask(api().login("demo@example.com", "demo"));
  const QString token = signedIn.tokens.accessToken.reveal();
  EXPECT_EQ(policy(token), false);
  server.setState({{"app_lock.required", true}});
  EXPECT_EQ(policy(token), true);
  EXPECT_EQ(policy(std::nullopt), std::nullopt);  // 401
  server.setState({{"app_lock.mode", "error"}});
  EXPECT_EQ(policy(token), std::nullopt);  // 500
  EXPECT_EQ(count("/api/v1/me/app-lock-policy"), 4);
}

// appLockPolicy turns the three-valued answer into a plain yes or no with the help of the
// account's store: an answer is remembered, a failure repeats the last one, and with nothing
// remembered the result is to lock.
TEST_F(AppLockChecks, APolicyThatCannotBeReadKeepsTheLastAnswerOrLocks) {
  const QString token = runTask(api().login("demo@example.com", "demo")).tokens.accessToken.reveal();
  tarn::core::SecureStore vault(std::make_shared<tarn::core::MemoryKeyStore>());
  const auto ann = tarn::core::AccountStore::forAccount(&vault, QStringLiteral("ann"));
  const auto bob = tarn::core::AccountStore::forAccount(&vault, QStringLiteral("bob"));
  // Each question uses a new client but the same store, so the store alone carries an answer from
  // one case to the next.
  const auto ask = [&](const tarn::core::AccountStore& store, const std::optional<QString>& bearer) {
    tarn::core::ApiClient api = rest(bearer);
    return runTask(appLockPolicy(api, store));
  };
  // The order of the rows matters. ann fails with nothing known (true), is told false, then fails
  // and keeps false. bob's failure still locks, as ann's answer is not his. ann is then told true
  // and keeps that through the last failure.
  const struct {
    const char* name;
    bool required;  // the server's answer
    bool fails;
    const tarn::core::AccountStore* store;
    bool expected;
  } cases[] = {
      {"nothing known locks", false, true, &ann, true},      {"an answer is taken", false, false, &ann, false},
      {"the last answer holds", true, true, &ann, false},    {"each account has its own", false, true, &bob, true},
      {"a new answer replaces it", true, false, &ann, true}, {"and holds in turn", false, true, &ann, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.setState({{"app_lock.required", c.required}});
    // A failing row leaves the token out and gets a 401. In those rows the server's setting is the
    // opposite of the expected result, so the expectation cannot be met by reading the server's
    // answer.
    EXPECT_EQ(ask(*c.store, c.fails ? std::nullopt : std::optional<QString>(token)), c.expected);
  }
}

TEST_F(AppLockChecks, ThePasswordCheckAsksTheServerAndLeavesNoSessionBehind) {
  // An empty password is rejected without a login request, hence 0 in the last row.
  const struct {
    const char* password;
    PasswordCheck outcome;
    int logins;
  } cases[] = {
      {"demo", PasswordCheck::accepted, 1}, {"nope", PasswordCheck::rejected, 1}, {"", PasswordCheck::rejected, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    // Empties the request log, so the login and logout counts belong to this case alone.
    server.reset();
    EXPECT_EQ(runTask(checkAccountPassword(api(), "demo@example.com", c.password)), c.outcome);
    EXPECT_EQ(count("/api/v1/auth/login"), c.logins);
    if (c.outcome == PasswordCheck::accepted) {
      // The logout may reach the server after the check has already returned its outcome, so it is
      // waited for.
      EXPECT_TRUE(tarn::test::waitUntil([&] { return count("/api/v1/auth/logout") == 1; }));
    }
  }
  for (const QJsonValue& v : server.requests())
    if (v.toObject().value("path").toString() == "/api/v1/auth/login") {
      const QJsonObject body = QJsonDocument::fromJson(v.toObject().value("body_text").toString().toUtf8()).object();
      EXPECT_EQ(body.value("login").toString(), "demo@example.com");
    }
  // No server on the other end.
  const AuthApi nowhere(tarn::core::buildPlainClient(), "http://127.0.0.1:9/");
  // A server that cannot be reached is reported apart from a wrong password, so the caller can
  // tell the two failures from each other.
  EXPECT_EQ(runTask(checkAccountPassword(nowhere, "demo@example.com", "demo")), PasswordCheck::unavailable);
}
