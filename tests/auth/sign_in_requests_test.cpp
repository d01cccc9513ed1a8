// The requests asked before sign-in, against the stand-in server: the password reset's request
// and confirmation with their refusals, the single sign-on providers and the passkey
// configuration, and the probe that asks both at once.
#include "app/auth/password_reset.h"
#include "app/auth/sign_in_options.h"
#include "app/core/http/client_chain.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::auth;
using tarn::test::runTask;
using tarn::types::AuthFailureKind;

namespace {

class SignInRequests : public ::testing::Test {
 protected:
  // The probes read the server's sign-in options in the background; what is still under way ends with the fixture.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  PasswordResetApi api() const { return PasswordResetApi(tarn::core::buildPlainClient(), server.baseUrl() + "/"); }
  QString mailedCode() { return server.state().value("password_reset.last_code").toString(); }
  QJsonArray requestsTo(const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == path) out.append(v);
    return out;
  }
  template <typename F>
  std::optional<AuthFailureKind> authFailureOf(F run) {
    try {
      run();
    } catch (const AuthException& e) {
      return e.kind;
    }
    return std::nullopt;
  }

  tarn::test::DevServerProcess server;
};

}  // namespace

TEST_F(SignInRequests, AResetRequestSendsTheLoginAndReadsTheReply) {
  const PasswordResetReply reply = runTask(api().requestPasswordReset("demo@example.com"));
  EXPECT_EQ(reply, (PasswordResetReply{true, false, 8, 1800}));
  const QJsonArray sent = requestsTo("/api/v1/auth/password-reset/request");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].toObject().value("method").toString(), "POST");
  EXPECT_EQ(QJsonDocument::fromJson(sent[0].toObject().value("body_text").toString().toUtf8()).object(),
            (QJsonObject{{"login", "demo@example.com"}}));
  server.setState(
      QJsonObject{{"sign_in.reply.password_reset", QJsonObject{{"mail_configured", true}, {"code_length", 6}}}});
  EXPECT_EQ(runTask(api().requestPasswordReset("demo@example.com")), (PasswordResetReply{true, false, 6, 1800}));
}

TEST_F(SignInRequests, HttpFailuresBecomeSignInFailureKinds) {
  struct Case {
    QJsonObject fault;
    AuthFailureKind kind;
  } cases[] = {
      {{{"mode", "fail"}, {"status", 500}}, AuthFailureKind::server},
      {{{"mode", "fail"}, {"status", 503}}, AuthFailureKind::server},
      {{{"mode", "fail"}, {"status", 429}}, AuthFailureKind::rateLimited},
      {{{"mode", "fail"}, {"status", 400}}, AuthFailureKind::sessionEnded},
      {{{"mode", "drop"}}, AuthFailureKind::unreachable},
  };
  for (const Case& c : cases) {
    for (const char* path :
         {"/api/v1/auth/password-reset/request", "/api/v1/auth/oidc/providers", "/api/v1/auth/passkey/config"}) {
      SCOPED_TRACE(path);
      QJsonObject fault = c.fault;
      fault.insert("path", QLatin1String(path));
      // More than one: the network layer sends a request again once after a dropped connection.
      fault.insert("count", 3);
      server.reset();
      server.addFault(fault);
      const auto kind = authFailureOf([&] {
        const QString p = QLatin1String(path);
        if (p.endsWith("request"))
          runTask(api().requestPasswordReset("demo@example.com"));
        else if (p.endsWith("providers"))
          runTask(fetchSsoProviders(tarn::core::buildPlainClient(), server.baseUrl()));
        else
          runTask(fetchPasskeyConfig(tarn::core::buildPlainClient(), server.baseUrl()));
      });
      EXPECT_EQ(kind, c.kind) << QJsonDocument(c.fault).toJson().toStdString();
    }
  }
  // Nothing listens: unreachable.
  const PasswordResetApi nowhere(tarn::core::buildPlainClient(), "http://127.0.0.1:1");
  EXPECT_EQ(authFailureOf([&] { runTask(nowhere.requestPasswordReset("demo@example.com")); }),
            AuthFailureKind::unreachable);
}

TEST_F(SignInRequests, AConfirmationSetsTheNewPasswordOnlyWithTheMailedCode) {
  runTask(api().requestPasswordReset("demo@example.com"));
  const QString code = mailedCode();
  ASSERT_EQ(code.size(), 8);
  const QString wrong = QString(code).replace(0, 1, code[0] == u'1' ? "2" : "1");
  auto refusal = [&](const QString& c, const QString& password) {
    try {
      runTask(api().confirmPasswordReset("demo@example.com", c, password));
    } catch (const ResetConfirmException& e) {
      return e.kind;
    }
    return ResetConfirmFailure::none;
  };
  EXPECT_EQ(refusal(wrong, "a-good-password"), ResetConfirmFailure::codeInvalid);
  EXPECT_EQ(refusal(code, "short"), ResetConfirmFailure::passwordRejected);
  EXPECT_EQ(refusal(code, "a-good-password"), ResetConfirmFailure::none);
  const QJsonObject body =
      QJsonDocument::fromJson(
          requestsTo("/api/v1/auth/password-reset/confirm").last().toObject().value("body_text").toString().toUtf8())
          .object();
  EXPECT_EQ(body, (QJsonObject{{"login", "demo@example.com"}, {"code", code}, {"password", "a-good-password"}}));
  // A code works once; an expired one is refused the same way.
  EXPECT_EQ(refusal(code, "a-good-password"), ResetConfirmFailure::codeInvalid);
  runTask(api().requestPasswordReset("demo@example.com"));
  server.setState(QJsonObject{{"password_reset.expired", true}});
  EXPECT_EQ(refusal(mailedCode(), "a-good-password"), ResetConfirmFailure::codeInvalid);
  // Other failures keep their sign-in kinds.
  server.addFault(
      QJsonObject{{"path", "/api/v1/auth/password-reset/confirm"}, {"mode", "fail"}, {"status", 429}, {"count", 1}});
  EXPECT_EQ(authFailureOf([&] { runTask(api().confirmPasswordReset("demo@example.com", code, "a-good-password")); }),
            AuthFailureKind::rateLimited);
}

TEST_F(SignInRequests, TheProbeAsksBothAndKeepsWhatEachAnswered) {
  const QJsonObject corp{{"id", "corp"}, {"name", "Example Corp"}, {"kind", "oidc"}};
  struct Case {
    const char* name;
    QJsonObject state;
    std::optional<int> failing;  // 0: the providers fail, 1: the passkey configuration fails
    SignInOptions expected;
  } cases[] = {
      {"the demo server", {}, {}, {true, {}, false}},
      {"providers and a requirement",
       {{"sign_in.reply.sso_providers", QJsonObject{{"providers", QJsonArray{corp}}, {"sso_required", true}}}},
       {},
       {true, {{"corp", "Example Corp"}}, true}},
      {"a requirement without providers counts for nothing",
       {{"sign_in.reply.sso_providers", QJsonObject{{"providers", QJsonArray{}}, {"sso_required", true}}}},
       {},
       {true, {}, false}},
      {"no passwordless sign-in", {{"sign_in.passwordless", false}}, {}, {false, {}, false}},
      {"failing providers leave the passkey",
       {{"sign_in.reply.sso_providers", QJsonObject{{"providers", QJsonArray{corp}}}}},
       0,
       {true, {}, false}},
      {"a failing passkey configuration leaves the providers",
       {{"sign_in.reply.sso_providers", QJsonObject{{"providers", QJsonArray{corp}}}}},
       1,
       {false, {{"corp", "Example Corp"}}, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.reset();
    if (!c.state.isEmpty()) server.setState(c.state);
    if (c.failing)
      server.addFault(
          QJsonObject{{"path", *c.failing == 0 ? "/api/v1/auth/oidc/providers" : "/api/v1/auth/passkey/config"},
                      {"mode", "fail"},
                      {"status", 500},
                      {"count", 1}});
    EXPECT_EQ(runTask(probeSignInOptions(tarn::core::buildPlainClient(), server.baseUrl())), c.expected);
  }
  // A passkey configuration that never comes gives no passkey after its limit, and the providers
  // still count.
  server.reset();
  server.setState({{"sign_in.reply.sso_providers", QJsonObject{{"providers", QJsonArray{corp}}}}});
  server.addFault(QJsonObject{{"path", "/api/v1/auth/passkey/config"}, {"mode", "hang"}, {"count", 1}});
  tarn::platform::FakeClock fake{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC)};
  std::optional<SignInOptions> probed;
  tarn::platform::detach(
      [](tarn::platform::FakeClock* clock, QString url, std::optional<SignInOptions>* out) -> QCoro::Task<void> {
        *out = co_await probeSignInOptions(tarn::core::buildPlainClient(), url, *clock);
      }(&fake, server.baseUrl(), &probed));
  // Both asked, the passkey question held: the probe waits for it (or its limit).
  ASSERT_TRUE(tarn::test::waitUntil([&] {
    bool providers = false, passkey = false;
    for (const QJsonValue& r : server.requests()) {
      providers = providers || r["path"].toString() == u"/api/v1/auth/oidc/providers";
      passkey = passkey || r["path"].toString() == u"/api/v1/auth/passkey/config";
    }
    return providers && passkey;
  }));
  tarn::test::drainEvents();
  EXPECT_FALSE(probed.has_value());
  fake.advance(kPasskeyProbeLimit);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return probed.has_value(); }));
  EXPECT_EQ(*probed, (SignInOptions{false, {{"corp", "Example Corp"}}, false}));
  // An address that does not normalise sends nothing.
  server.clearRequests();
  for (const char* address : {"", "ftp://127.0.0.1", "http://pbx.example.com"})
    EXPECT_EQ(runTask(probeSignInOptions(tarn::core::buildPlainClient(), QLatin1String(address))), SignInOptions{})
        << address;
  EXPECT_TRUE(server.requests().isEmpty());
}
