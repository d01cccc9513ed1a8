#include "app/core/http/auth_exception.h"

namespace tarn::auth {

AuthException::AuthException(AuthFailureKind k, QString d, int s, QString c)
    : kind(k), detail(std::move(d)), status(s), code(std::move(c)) {
  what_ = (QStringLiteral("AuthException(") + types::toText(kind) +
           (status ? QStringLiteral(", status %1").arg(status) : QString()) + u')')
              .toUtf8();
}

bool AuthException::isTransient() const {
  return kind == AuthFailureKind::unreachable || kind == AuthFailureKind::server ||
         kind == AuthFailureKind::rateLimited;
}

}  // namespace tarn::auth
