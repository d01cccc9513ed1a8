#pragma once
// AuthTokens: the stored token set of an account, and its stored form, the session record
// {"a": access token, "r": refresh token, "ae": access expiry, "re": refresh expiry} with the
// expiries in milliseconds since the epoch (UTC) or null. Tokens are SecretText; the text form
// is "SessionTokens(<redacted>)", whatever the record holds.

#include "app/types/enums/text_form.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::auth {

struct AuthTokens {
  types::SecretText accessToken;
  types::SecretText refreshToken;
  std::optional<QDateTime> accessExpiresAt;
  std::optional<QDateTime> refreshExpiresAt;

  // The session record; none when the text is not JSON or "a" or "r" is not text.
  static std::optional<AuthTokens> fromSessionText(const QString& text);
  QString toSessionText() const;
  QString toString() const;
  bool operator==(const AuthTokens&) const = default;
};

// The server's reply to a sign-in or refresh: {"access_token", "refresh_token", "expires_in"?,
// "refresh_expires_in"? (seconds), "recovery_codes"? [text]}. Throws std::runtime_error when a
// token is missing. A lifetime that is not a positive finite number gives no expiry; one over ten
// years counts as ten years.
struct TokenReply {
  AuthTokens tokens;
  QStringList recoveryCodes;
  static TokenReply fromJson(const QJsonObject& o, const QDateTime& now);
};

}  // namespace tarn::auth
