#include "app/auth/auth_api.h"

#include "app/core/http/api_failure.h"
#include "app/core/http/api_path.h"

namespace tarn::auth {

AuthException authExceptionOf(const platform::HttpException& f) {
  if (const auto* cause = f.causeAs<AuthException>()) return *cause;
  if (!f.response || f.response->statusCode <= 0) return AuthException(AuthFailureKind::unreachable, f.message);
  const int status = f.response->statusCode;
  const QString text = core::problemText(f.response->data);
  const QString code = core::problemCode(f.response->data).value_or(QString());
  if (code == u"VELK-DEVICE-REVOKED") return AuthException(AuthFailureKind::deviceRevoked, text, status);
  if (code == u"VELK-TOTP-REQUIRED") return AuthException(AuthFailureKind::totpRequired, text, status);
  if (code == u"VELK-TOTP-INVALID") return AuthException(AuthFailureKind::totpInvalid, text, status);
  if (code == u"VELK-INVALID-CREDENTIALS") return AuthException(AuthFailureKind::invalidCredentials, text, status);
  if (status == 429) return AuthException(AuthFailureKind::rateLimited, text, status);
  if (status >= 500) return AuthException(AuthFailureKind::server, text, status);
  if (status == 400 || status == 401 || status == 403) return AuthException(AuthFailureKind::sessionEnded, text, status);
  return AuthException(AuthFailureKind::server, text, status);
}

AuthApi::AuthApi(std::shared_ptr<platform::HttpClient> plainClient, QString baseUrl, core::NowFn now)
    : client_(std::move(plainClient)), baseUrl_(std::move(baseUrl)), now_(now ? std::move(now) : core::systemNow()) {
  while (baseUrl_.endsWith(u'/')) baseUrl_.chop(1);
}

QCoro::Task<platform::Response> AuthApi::post(QString path, QJsonObject body) const {
  if (!client_) throw AuthException(AuthFailureKind::unreachable, QStringLiteral("no server"));
  auto client = client_;
  platform::RequestOptions o = client->newRequest(QStringLiteral("POST"), path);
  o.baseUrl = core::combineBaseUrls(client->options()->baseUrl, baseUrl_);
  o.body = platform::RequestBody(body);
  std::optional<AuthException> failure;
  try {
    co_return co_await client->fetch(std::move(o));
  } catch (const platform::HttpException& e) {
    failure = authExceptionOf(e);
  }
  throw *failure;
}

QCoro::Task<AuthTokens> AuthApi::refreshTokens(QString refreshToken) const {
  const QString path = core::ApiPath(QStringLiteral("auth/refresh")).str();
  const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
  const platform::Response reply = co_await post(path, body);
  try {
    co_return TokenReply::fromJson(reply.data.toObject(), now_()).tokens;
  } catch (const std::runtime_error&) {
  }
  throw AuthException(AuthFailureKind::server, QStringLiteral("unreadable token reply"), reply.statusCode);
}

QCoro::Task<TokenReply> AuthApi::login(QString login, QString password, std::optional<QString> totpCode) const {
  QJsonObject body{{QStringLiteral("login"), login}, {QStringLiteral("password"), password}};
  if (totpCode) body.insert(QStringLiteral("totp_code"), *totpCode);
  const QString path = core::ApiPath(QStringLiteral("auth/login")).str();
  const platform::Response reply = co_await post(path, body);
  try {
    co_return TokenReply::fromJson(reply.data.toObject(), now_());
  } catch (const std::runtime_error&) {
  }
  throw AuthException(AuthFailureKind::server, QStringLiteral("unreadable token reply"), reply.statusCode);
}

QCoro::Task<void> AuthApi::logout(QString refreshToken) const {
  const QString path = core::ApiPath(QStringLiteral("auth/logout")).str();
  const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
  co_await post(path, body);
}

}  // namespace tarn::auth
