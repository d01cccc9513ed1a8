#include "app/auth/ui/sign_in_browser.h"

#include "app/auth/sign_in_records.h"
#include "app/auth/ui/external_sign_in.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/http/auth_exception.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

#include <algorithm>

namespace tarn::auth {

SignInBrowser::SignInBrowser(SignInScreenState& form) : QObject(&form), form_(form) {}

bool SignInBrowser::ssoWaiting() const { return external_ && external_->ssoWaiting(); }
bool SignInBrowser::ssoFailed() const { return external_ && external_->ssoFailed(); }
bool SignInBrowser::ssoNoBrowser() const { return external_ && external_->ssoNoBrowser(); }
bool SignInBrowser::ssoAddressCopied() const { return external_ && external_->ssoAddressCopied(); }
bool SignInBrowser::duoWaiting() const { return external_ && external_->duoWaiting(); }

void SignInBrowser::copySsoAddress() {
  if (external_) external_->copySsoAddress();
}

void SignInBrowser::setExternalSignIn(ExternalSignIn* external) {
  if (external_) disconnect(external_, nullptr, this, nullptr);
  external_ = external;
  if (external_) connect(external_, &ExternalSignIn::changed, this, &SignInBrowser::changed);
  emit changed();
}

void SignInBrowser::setDuoOffered(bool offered) {
  if (offered == duoOffered_) return;
  duoOffered_ = offered;
  emit changed();
}

void SignInBrowser::dropAttempts() {
  if (external_) {
    external_->cancelSso();
    external_->cancelDuo();
  }
  setDuoOffered(false);
}

void SignInBrowser::startSso() {
  auto run = [](QPointer<SignInBrowser> self) -> QCoro::Task<void> {
    if (self) co_await self->beginSso();
  };
  platform::detach(run(this), QStringLiteral("[auth] single sign-on start"));
}

void SignInBrowser::startSsoWith(const QString& providerId) {
  // Only a provider the server listed.
  const QList<SsoProvider>& providers = form_.servers()->options().providers;
  const bool listed =
      std::any_of(providers.cbegin(), providers.cend(), [&](const SsoProvider& p) { return p.id == providerId; });
  if (!listed) return;
  auto run = [](QPointer<SignInBrowser> self, QString id) -> QCoro::Task<void> {
    if (self) co_await self->beginSso(id);
  };
  platform::detach(run(this, providerId), QStringLiteral("[auth] single sign-on start"));
}

QCoro::Task<bool> SignInBrowser::runBrowserStart(std::function<QCoro::Task<bool>()> start, QString what) {
  QPointer<SignInBrowser> self(this);
  form_.setError({});
  form_.setBusy(true);
  std::optional<AuthException> failure;
  bool opened = false;
  try {
    opened = co_await start();
  } catch (const AuthException& e) {
    failure = e;
  } catch (const std::exception& e) {
    qInfo().noquote() << "[auth]" << what << "not started:" << e.what();
    failure = AuthException(AuthFailureKind::server);
  } catch (...) {
    platform::noteHandledFailure("auth.ui", "the browser sign-in did not start; a server failure is shown");
    failure = AuthException(AuthFailureKind::server);
  }
  if (!self) co_return opened;
  form_.setBusy(false);
  if (failure) {
    qInfo().noquote() << "[auth]" << what << "not started:" << AuthFailure{failure->kind, failure->status}.toString();
    form_.setError(authFailureKey(failure->kind));
  }
  co_return opened;
}

QCoro::Task<bool> SignInBrowser::beginSso(std::optional<QString> provider) {
  if (form_.busy() || !external_) co_return false;
  const std::optional<QString> url = form_.serverField()->validUrl();
  if (!url) {
    form_.serverField()->focusLost();
    co_return false;
  }
  ExternalSignIn* external = external_;
  const QString server = *url;
  std::function<QCoro::Task<bool>()> start = [external, server, provider] {
    return external->beginSso(server, provider);
  };
  const QString what = QStringLiteral("single sign-on");
  co_return co_await runBrowserStart(start, what);
}

void SignInBrowser::cancelSso() {
  if (external_) external_->cancelSso();
}

void SignInBrowser::startDuo() {
  auto run = [](QPointer<SignInBrowser> self) -> QCoro::Task<void> {
    if (self) co_await self->beginDuo();
  };
  platform::detach(run(this), QStringLiteral("[auth] Duo start"));
}

void SignInBrowser::cancelDuo() {
  if (external_) external_->cancelDuo();
}

QCoro::Task<bool> SignInBrowser::beginDuo() {
  const std::optional<QString> url = form_.serverField()->validUrl();
  // The password went when the browser had the earlier prompt: a new start needs it again.
  if (form_.busy() || !external_ || !duoOffered_ || !url || form_.password().isEmpty()) co_return false;
  QPointer<SignInBrowser> self(this);
  ExternalSignIn* external = external_;
  const QString server = *url;
  const QString login = form_.email().trimmed();
  const QString password = form_.password();
  std::function<QCoro::Task<bool>()> start = [external, server, login, password] {
    return external->beginDuo(server, login, password);
  };
  const QString what = QStringLiteral("Duo");
  const bool opened = co_await runBrowserStart(start, what);
  if (!self) co_return opened;
  // The password stays only until the browser has the prompt.
  if (opened) form_.forgetPassword();
  // No browser took the prompt (a server refusal has set its own error already).
  else if (form_.errorKey().isEmpty())
    form_.setError(authFailureKey(types::AuthFailureKind::duoUnavailable));
  emit form_.formChanged();
  emit changed();
  co_return opened;
}

}  // namespace tarn::auth
