#pragma once
// Token requests of one server, through a plain client (no interceptors).
//   POST /api/v1/auth/refresh {"refresh_token"}                      -> token reply
//   POST /api/v1/auth/login   {"login","password","totp_code"?}      -> token reply
//   POST /api/v1/auth/logout  {"refresh_token"}                      -> 204
//   POST /api/v1/auth/onboarding/exchange {"token","client"}          -> token reply + "login"
//   POST /api/v1/auth/oidc/start {"client","provider"?}               -> {"authorization_url","binding"}
//   POST /api/v1/auth/duo/start  {"login","password","client"}        -> {"authorization_url","binding"}
//   POST /api/v1/auth/oidc/complete {"state","code","binding","client"} -> token reply
//   POST /api/v1/auth/duo/complete {"state","duo_code","client"} + X-Velk-Duo-Binding -> token reply
//   POST /api/v1/auth/passkey/start {"login"?}  -> {"challenge","rp_id","allow_credentials","timeout_ms"}
//   POST /api/v1/auth/passkey/complete {assertion} -> token reply + "login"
// HTTP failures become AuthException (authExceptionOf).

#include "app/core/http/auth_exception.h"
#include "app/core/http/auth_tokens.h"
#include "app/core/support/clock.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::auth {

// No reply, a time-out or a connection error: unreachable; 5xx: server; 429: rateLimited;
// 401, 400 and 403 on a token request: sessionEnded (or the kind the problem code names).
AuthException authExceptionOf(const platform::HttpException& failure);

struct OnboardingReply {
  TokenReply reply;
  QString login;
};

// Where the browser goes for a single sign-on or Duo sign-in, and the attempt's binding.
struct BrowserStart {
  QUrl authorisationUrl;  // https, or http to this computer
  QString binding;
};

// What a passkey is asked to sign: the server's challenge for its relying party id, and the
// credentials it takes (none: any of the user's own on the key).
struct PasskeyChallenge {
  QString challenge;
  QString rpId;
  QStringList allowCredentials;
  int timeoutMs = 0;
  // A reply without a challenge or relying party fails as a server error (AuthException).
  static PasskeyChallenge fromReply(const platform::Response& reply);
};

class AuthApi {
 public:
  AuthApi() = default;
  AuthApi(std::shared_ptr<platform::HttpClient> plainClient, QString baseUrl, core::NowFn now = {});

  const QString& baseUrl() const { return baseUrl_; }
  QCoro::Task<AuthTokens> refreshTokens(QString refreshToken) const;
  QCoro::Task<TokenReply> login(QString login, QString password, std::optional<QString> totpCode = std::nullopt) const;
  QCoro::Task<void> logout(QString refreshToken) const;
  QCoro::Task<OnboardingReply> exchangeOnboarding(QString token, QString client) const;
  // `provider`: the id of one of the server's single sign-on providers; none: its default.
  QCoro::Task<BrowserStart> startSso(QString client, std::optional<QString> provider = std::nullopt) const;
  QCoro::Task<BrowserStart> startDuo(QString login, QString password, QString client) const;
  // The browser's return: the attempt's state and code, with the binding of its start.
  QCoro::Task<TokenReply> completeSso(QString state, QString code, QString binding, QString client) const;
  QCoro::Task<TokenReply> completeDuo(QString state, QString duoCode, QString binding, QString client) const;
  // A passkey sign-in: the challenge (for the typed login's credentials when there is one), then
  // the signed assertion; the reply's login is the user the key proved.
  QCoro::Task<PasskeyChallenge> startPasskey(std::optional<QString> login) const;
  QCoro::Task<OnboardingReply> completePasskey(QJsonObject assertion) const;

 private:
  QCoro::Task<platform::Response> post(QString path, QJsonObject body, platform::Headers headers = {}) const;
  std::shared_ptr<platform::HttpClient> client_;
  QString baseUrl_;
  core::NowFn now_;
};

}  // namespace tarn::auth
