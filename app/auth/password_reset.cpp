#include "app/auth/password_reset.h"

#include "app/core/accounts/auth_api.h"
#include "app/core/http/api_path.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QJsonObject>

#include <algorithm>
#include <optional>

namespace tarn::auth {

namespace {

int intOr(const QJsonValue& v, int fallback, int lo, int hi) {
  if (!v.isDouble()) return fallback;
  const double d = v.toDouble();
  if (d != static_cast<double>(static_cast<qint64>(d))) return fallback;
  return static_cast<int>(std::clamp<double>(d, lo, hi));
}

}  // namespace

PasswordResetReply PasswordResetReply::fromJson(const QJsonObject& o) {
  PasswordResetReply r;
  r.mailConfigured =
      o.value(QStringLiteral("mail_configured")).isBool() && o.value(QStringLiteral("mail_configured")).toBool();
  r.ssoRequired = o.value(QStringLiteral("sso_required")).isBool() && o.value(QStringLiteral("sso_required")).toBool();
  r.codeLength = intOr(o.value(QStringLiteral("code_length")), kDefaultCodeLength, 0, 32);
  // A day at most: a longer validity only changes the text, never a timer.
  r.expiresInSecs = intOr(o.value(QStringLiteral("expires_in_secs")), kDefaultExpirySecs, 0, 86400);
  return r;
}

const char* ResetConfirmException::what() const noexcept {
  return kind == ResetConfirmFailure::codeInvalid ? "reset code refused" : "new password refused";
}

PasswordResetApi::PasswordResetApi(std::shared_ptr<platform::HttpClient> plainClient, QString baseUrl)
    : client_(std::move(plainClient)), baseUrl_(std::move(baseUrl)) {
  while (baseUrl_.endsWith(u'/')) baseUrl_.chop(1);
}

QCoro::Task<PasswordResetReply> PasswordResetApi::requestPasswordReset(QString login) const {
  if (!client_) throw AuthException(AuthFailureKind::unreachable, QStringLiteral("no server"));
  auto client = client_;
  platform::RequestOptions o =
      client->newRequest(QStringLiteral("POST"), core::ApiPath(QStringLiteral("auth/password-reset/request")).str());
  o.baseUrl = core::combineBaseUrls(client->options()->baseUrl, baseUrl_);
  o.body = platform::RequestBody(QJsonObject{{QStringLiteral("login"), login}});
  std::optional<AuthException> failure;
  try {
    const platform::Response reply = co_await client->fetch(std::move(o));
    co_return PasswordResetReply::fromJson(reply.data.toObject());
  } catch (const platform::HttpException& e) {
    failure = authExceptionOf(e);
  }
  throw *failure;
}

QCoro::Task<void> PasswordResetApi::confirmPasswordReset(QString login, QString code, QString newPassword) const {
  if (!client_) throw AuthException(AuthFailureKind::unreachable, QStringLiteral("no server"));
  auto client = client_;
  platform::RequestOptions o =
      client->newRequest(QStringLiteral("POST"), core::ApiPath(QStringLiteral("auth/password-reset/confirm")).str());
  o.baseUrl = core::combineBaseUrls(client->options()->baseUrl, baseUrl_);
  o.body = platform::RequestBody(QJsonObject{
      {QStringLiteral("login"), login}, {QStringLiteral("code"), code}, {QStringLiteral("password"), newPassword}});
  std::optional<AuthException> failure;
  ResetConfirmFailure refused = ResetConfirmFailure::none;
  try {
    co_await client->fetch(std::move(o));
    co_return;
  } catch (const platform::HttpException& e) {
    const AuthException mapped = authExceptionOf(e);
    if (mapped.code == u"VELK-RESET-CODE-INVALID")
      refused = ResetConfirmFailure::codeInvalid;
    else if (mapped.code == u"VELK-PASSWORD-POLICY")
      refused = ResetConfirmFailure::passwordRejected;
    else
      failure = mapped;
  }
  if (refused != ResetConfirmFailure::none) throw ResetConfirmException(refused);
  throw *failure;
}

}  // namespace tarn::auth
