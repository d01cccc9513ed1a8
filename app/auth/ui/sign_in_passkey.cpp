#include "app/auth/ui/sign_in_passkey.h"

#include "app/auth/auth_controller.h"
#include "app/auth/passkeys.h"
#include "app/auth/sign_in_records.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/http/auth_exception.h"
#include "app/core/http/client_chain.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace tarn::auth {

QCoro::Task<void> signInByPasskey(AuthController& auth, std::optional<QString> serverUrl, QString typedLogin) {
  // A computer without passkeys says so whatever the server: nothing is asked of it.
  QCoro::Task<bool> asking = askHostForPasskeys();
  if (!co_await std::move(asking)) throw PasskeyUnavailable(QStringLiteral("notImplemented"));
  if (!serverUrl) throw AuthException(AuthFailureKind::unreachable, QStringLiteral("invalid server address"));
  const AuthApi api(core::buildPlainClient(), *serverUrl);
  const QString login = typedLogin.trimmed();
  QCoro::Task<PasskeyChallenge> started =
      api.startPasskey(login.contains(u'@') ? std::optional<QString>(login) : std::nullopt);
  const PasskeyChallenge challenge = co_await std::move(started);
  QCoro::Task<QJsonObject> signing = signPasskeyChallenge(challenge, *serverUrl);
  const QJsonObject assertion = co_await std::move(signing);
  QCoro::Task<OnboardingReply> completed = api.completePasskey(assertion);
  const OnboardingReply reply = co_await std::move(completed);
  co_await auth.completeExternalSignIn(reply.login, *serverUrl, reply.reply, types::SignInMethod::passkey);
}

QCoro::Task<bool> askHostForPasskeys() {
  try {
    const QVariant answer =
        co_await platform::MethodChannel(QString::fromLatin1(kPasskeyChannel)).invoke(QStringLiteral("isAvailable"));
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
  } catch (const platform::ChannelError& e) {
    qInfo().noquote() << "[auth] passkeys not offered:" << e.code();
  }
  co_return false;
}

SignInPasskey::SignInPasskey(SignInScreenState& form) : QObject(&form), form_(form) {}

bool SignInPasskey::offered() const { return hostPasskeys_ && form_.servers()->options().passkey; }

QString SignInPasskey::textKey() const {
  switch (state_) {
    case types::PasskeySignInResult::disabled:
      return QStringLiteral("app.stepup.passkey_sign_in_unavailable");
    case types::PasskeySignInResult::failed:
      return QStringLiteral("app.stepup.passkey_sign_in_failed");
    case types::PasskeySignInResult::none:
      break;
  }
  return QStringLiteral("app.stepup.passkey_sign_in");
}

void SignInPasskey::check() {
  auto run = [](QPointer<SignInPasskey> self) -> QCoro::Task<void> {
    if (self) co_await self->refreshOffer();
  };
  platform::detach(run(this), QStringLiteral("[auth] passkey availability"));
}

QCoro::Task<void> SignInPasskey::refreshOffer() {
  QPointer<SignInPasskey> self(this);
  bool offered = false;
  try {
    offered = available_ && co_await available_();
  } catch (const std::exception& e) {
    qInfo().noquote() << "[auth] passkey availability unknown:" << e.what();
  }
  if (!self) co_return;
  if (offered == hostPasskeys_) co_return;
  hostPasskeys_ = offered;
  emit changed();
}

void SignInPasskey::signIn() {
  auto run = [](QPointer<SignInPasskey> self) -> QCoro::Task<void> {
    if (self) co_await self->runSignIn();
  };
  platform::detach(run(this), QStringLiteral("[auth] passkey sign-in"));
}

QCoro::Task<void> SignInPasskey::runSignIn() {
  if (busy_ || state_ == types::PasskeySignInResult::disabled) co_return;
  QPointer<SignInPasskey> self(this);
  busy_ = true;
  emit changed();
  types::PasskeySignInResult result = types::PasskeySignInResult::none;
  try {
    co_await passkeys_();
  } catch (const PasskeyUnavailable& e) {
    qInfo().noquote() << "[auth] passkey sign-in:" << e.toString();
    result = types::PasskeySignInResult::disabled;
  } catch (const PasskeyCancelled&) {
    result = types::PasskeySignInResult::none;
  } catch (const std::exception& e) {
    qInfo().noquote() << "[auth] passkey sign-in failed:" << e.what();
    result = types::PasskeySignInResult::failed;
  }
  if (!self) co_return;
  busy_ = false;
  state_ = result;
  emit changed();
}

}  // namespace tarn::auth
