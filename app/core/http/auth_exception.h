#pragma once
// AuthException: the failure of a sign-in or token operation, carrying one AuthFailureKind.
// Its text never holds a token or a password; `detail` is for server problem texts only.

#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <exception>

namespace tarn::auth {

using types::AuthFailureKind;

class AuthException : public std::exception {
 public:
  explicit AuthException(AuthFailureKind kind, QString detail = {}, int status = 0, QString code = {});

  AuthFailureKind kind;
  QString detail;  // readable problem text from the server, may be empty
  int status = 0;  // HTTP status of the reply that caused it; 0 when none arrived
  QString code;    // the server's problem code, may be empty

  // The server could not be asked or could not answer (no reply, time-out, 5xx, 429): the
  // session is kept. Only the other kinds are a refusal that ends a session.
  bool isTransient() const;
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QByteArray what_;
};

}  // namespace tarn::auth
