#pragma once
// The password reset requests of one server, sent before sign-in through a plain client:
//   POST /api/v1/auth/password-reset/request {"login"}
//        -> {"mail_configured", "sso_required", "code_length"?, "expires_in_secs"?}
//   POST /api/v1/auth/password-reset/confirm {"login", "code", "password"} -> 204
// HTTP failures become AuthException (authExceptionOf); the confirmation's refusals of the
// code and of the new password have kinds of their own (ResetConfirmFailure).
// Neither the code nor the password is ever logged or put into an error text.

#include "app/core/http/auth_exception.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

class QJsonObject;

namespace tarn::platform {
class HttpClient;
}

namespace tarn::auth {

// The reply to a reset request. Until a request is made the screen assumes the defaults.
struct PasswordResetReply {
  static constexpr int kDefaultCodeLength = 8;
  static constexpr int kDefaultExpirySecs = 1800;
  bool mailConfigured = true;
  bool ssoRequired = false;
  int codeLength = kDefaultCodeLength;  // 0: the mail carries a link instead of a code
  int expiresInSecs = kDefaultExpirySecs;
  bool operator==(const PasswordResetReply&) const = default;

  // Lenient, as the server's reply may omit the optional fields; a field of the wrong kind
  // counts as absent; lengths and times out of range are clamped.
  static PasswordResetReply fromJson(const QJsonObject& o);
};

// Why a confirmation was refused, beyond the sign-in failure kinds.
enum class ResetConfirmFailure { none, codeInvalid, passwordRejected };

class ResetConfirmException : public std::exception {
 public:
  explicit ResetConfirmException(ResetConfirmFailure kind) : kind(kind) {}
  ResetConfirmFailure kind;
  const char* what() const noexcept override;
};

class PasswordResetApi {
 public:
  PasswordResetApi(std::shared_ptr<platform::HttpClient> plainClient, QString baseUrl);
  const QString& baseUrl() const { return baseUrl_; }

  // Throws AuthException.
  QCoro::Task<PasswordResetReply> requestPasswordReset(QString login) const;
  // Throws ResetConfirmException for a wrong or expired code (400/410 "VELK-RESET-CODE-INVALID")
  // and a password the server's rules refuse (422 "VELK-PASSWORD-POLICY"), else AuthException.
  QCoro::Task<void> confirmPasswordReset(QString login, QString code, QString newPassword) const;

 private:
  std::shared_ptr<platform::HttpClient> client_;
  QString baseUrl_;
};

}  // namespace tarn::auth
