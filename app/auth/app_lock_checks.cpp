#include "app/auth/app_lock_checks.h"
#include "app/platform/async/handled_failure.h"

#include "app/core/http/api_path.h"
#include "app/core/http/auth_exception.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonObject>

namespace tarn::auth {

namespace {

class AppLockPolicyApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QJsonObject> fetch() const {
    const platform::Response reply =
        co_await send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/app-lock-policy"))));
    co_return objectOf(reply);
  }
};

}  // namespace

QCoro::Task<std::optional<bool>> appLockRequired(core::ApiClient& api) {
  QCoro::Task<platform::Outcome<QJsonObject>> fetching =
      platform::outcomeOf([&] { return api.group<AppLockPolicyApi>().fetch(); });
  const platform::Outcome<QJsonObject> policy = co_await std::move(fetching);
  if (!policy) {
    qWarning().noquote() << "[app-lock] the lock policy could not be read:"
                         << platform::describeError(policy.failure());
    co_return std::nullopt;
  }
  const QJsonValue required = policy->value(QStringLiteral("required"));
  if (!required.isBool()) {
    qWarning() << "[app-lock] the lock policy has no boolean \"required\"";
    co_return std::nullopt;
  }
  co_return required.toBool();
}

QCoro::Task<bool> appLockPolicy(core::ApiClient& api, core::AccountStore store) {
  const QString key = store.key(QStringLiteral("app_lock.required"));
  if (const std::optional<bool> answer = co_await appLockRequired(api)) {
    co_await store.write(key, *answer ? QStringLiteral("true") : QStringLiteral("false"));
    co_return *answer;
  }
  const std::optional<QString> known = co_await store.read(key);
  if (known == u"false") co_return false;
  qWarning() << "[app-lock]"
             << (known ? "the last known policy requires the lock" : "no policy known; the lock is required");
  co_return true;
}

QCoro::Task<PasswordCheck> checkAccountPassword(AuthApi api, QString login, QString password,
                                                std::optional<QString> code) {
  if (login.isEmpty() || password.isEmpty()) co_return PasswordCheck::rejected;
  std::optional<TokenReply> reply;
  try {
    reply = co_await api.login(login, std::move(password), std::move(code));
  } catch (const AuthException& e) {
    switch (e.kind) {
      case AuthFailureKind::invalidCredentials:
      case AuthFailureKind::totpInvalid:
        co_return PasswordCheck::rejected;
      case AuthFailureKind::totpRequired:
        co_return PasswordCheck::codeNeeded;
      case AuthFailureKind::rateLimited:
        co_return PasswordCheck::tooManyTries;
      default:
        co_return PasswordCheck::unavailable;
    }
  } catch (...) {
    platform::noteHandledFailure("auth", "the password could not be checked");
    co_return PasswordCheck::unavailable;
  }
  // The check is not a sign-in: the session it opened goes again; a logout that fails leaves
  // a session the server expires by itself.
  auto logout = [](AuthApi a, QString refresh) -> QCoro::Task<void> {
    QCoro::Task<bool> leaving = platform::stepOrNote([&] { return a.logout(std::move(refresh)); }, "auth",
                                                     "the old session is left for the server to expire");
    co_await std::move(leaving);
  };
  platform::detach(logout(api, reply->tokens.refreshToken.reveal()), QStringLiteral("[app-lock] logout"));
  co_return PasswordCheck::accepted;
}

}  // namespace tarn::auth
