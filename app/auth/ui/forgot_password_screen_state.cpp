#include "app/auth/ui/forgot_password_screen_state.h"

#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/http/client_chain.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace tarn::auth {

namespace {

// Overwrites the text's own buffer before letting it go.
void wipe(QString& s) {
  if (s.isEmpty()) return;
  s.fill(QChar(u'\0'));
  s.clear();
}

bool allDigits(const QString& s) {
  for (const QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return !s.isEmpty();
}

QCoro::Task<PasswordResetReply> requestThroughServer(QString serverUrl, QString login) {
  const PasswordResetApi api(core::buildPlainClient(), serverUrl);
  co_return co_await api.requestPasswordReset(std::move(login));
}

QCoro::Task<void> confirmThroughServer(QString serverUrl, QString login, QString code, QString password) {
  const PasswordResetApi api(core::buildPlainClient(), serverUrl);
  co_await api.confirmPasswordReset(std::move(login), std::move(code), std::move(password));
}

}  // namespace

ForgotPasswordScreenState::ForgotPasswordScreenState(Deps deps, const QString& email, QObject* parent)
    : platform::ScreenState(QStringLiteral("ForgotPasswordScreen"), parent),
      deps_(std::move(deps)),
      email_(email.trimmed()) {
  if (!deps_.request) deps_.request = requestThroughServer;
  if (!deps_.confirm) deps_.confirm = confirmThroughServer;
  setKept(QStringLiteral("email"), email_);
}

ForgotPasswordScreenState::~ForgotPasswordScreenState() {
  end();
  wipeSecrets();
}

void ForgotPasswordScreenState::keepReply() {
  setKept(QStringLiteral("mailConfigured"), reply_.mailConfigured);
  setKept(QStringLiteral("ssoRequired"), reply_.ssoRequired);
  setKept(QStringLiteral("codeLength"), reply_.codeLength);
  setKept(QStringLiteral("codeExpirySeconds"), reply_.expiresInSecs);
}

QString ForgotPasswordScreenState::step() const {
  switch (step_) {
    case Step::ask:
      return QStringLiteral("ask");
    case Step::code:
      return QStringLiteral("code");
    case Step::sent:
      return QStringLiteral("sent");
    case Step::admin:
      return QStringLiteral("admin");
    case Step::done:
      return QStringLiteral("done");
  }
  return {};
}

void ForgotPasswordScreenState::setEmail(const QString& text) {
  if (text == email_ || ended()) return;
  email_ = text;
  setKept(QStringLiteral("email"), email_);
  setError({});
  emit formChanged();
}

void ForgotPasswordScreenState::setCode(const QString& text) {
  if (text == code_ || ended()) return;
  code_ = text;
  setError({});
  emit formChanged();
}

void ForgotPasswordScreenState::setNewPassword(const QString& text) {
  if (text == newPassword_ || ended()) return;
  newPassword_ = text;
  setError({});
  emit formChanged();
}

void ForgotPasswordScreenState::setRepeatPassword(const QString& text) {
  if (text == repeatPassword_ || ended()) return;
  repeatPassword_ = text;
  emit formChanged();
}

bool ForgotPasswordScreenState::canSend() const {
  return !busy_ && !ended() && step_ == Step::ask && !email_.trimmed().isEmpty();
}

bool ForgotPasswordScreenState::canConfirm() const {
  const QString code = code_.trimmed();
  return !busy_ && !ended() && step_ == Step::code && code.size() == reply_.codeLength && allDigits(code) &&
         !newPassword_.isEmpty() && newPassword_ == repeatPassword_;
}

QString ForgotPasswordScreenState::mismatchKey() const {
  if (repeatPassword_.isEmpty() || repeatPassword_ == newPassword_) return {};
  return QStringLiteral("app.forgot.password_mismatch");
}

void ForgotPasswordScreenState::send() {
  auto run = [](QPointer<ForgotPasswordScreenState> self) -> QCoro::Task<void> {
    if (self) co_await self->sendRequest();
  };
  platform::detach(run(this), QStringLiteral("[auth] password reset request"));
}

QCoro::Task<bool> ForgotPasswordScreenState::sendRequest() {
  if (!canSend()) co_return false;
  const std::optional<QString> url = deps_.serverUrl ? deps_.serverUrl() : std::nullopt;
  if (!url) {
    setError(QStringLiteral("app.auth.error.server_invalid"));
    co_return false;
  }
  QPointer<ForgotPasswordScreenState> self(this);
  const QString login = email_.trimmed();
  setError({});
  setBusy(true);
  std::optional<PasswordResetReply> reply;
  std::optional<AuthFailureKind> failure;
  try {
    reply = co_await deps_.request(*url, login);
  } catch (const AuthException& e) {
    failure = e.kind;
  } catch (const std::exception& e) {
    qInfo().noquote() << "[auth] password reset not requested:" << e.what();
    failure = AuthFailureKind::server;
  }
  if (!self || ended()) co_return false;
  setBusy(false);
  if (failure) {
    qInfo().noquote() << "[auth] password reset not requested:" << types::toText(*failure);
    setError(authFailureKey(*failure));
    co_return false;
  }
  reply_ = *reply;
  keepReply();
  login_ = login;
  if (reply_.ssoRequired) {
    emit stepChanged();  // stays on ask, now saying that single sign-on is the way
  } else if (!reply_.mailConfigured) {
    setStep(Step::admin);
  } else if (reply_.codeLength == 0) {
    setStep(Step::sent);
  } else {
    setStep(Step::code);
  }
  co_return true;
}

void ForgotPasswordScreenState::confirm() {
  auto run = [](QPointer<ForgotPasswordScreenState> self) -> QCoro::Task<void> {
    if (self) co_await self->sendConfirmation();
  };
  platform::detach(run(this), QStringLiteral("[auth] password reset"));
}

QCoro::Task<bool> ForgotPasswordScreenState::sendConfirmation() {
  if (!canConfirm()) co_return false;
  const std::optional<QString> url = deps_.serverUrl ? deps_.serverUrl() : std::nullopt;
  if (!url) {
    setError(QStringLiteral("app.auth.error.server_invalid"));
    co_return false;
  }
  QPointer<ForgotPasswordScreenState> self(this);
  setError({});
  setBusy(true);
  QString errorKey;
  try {
    co_await deps_.confirm(*url, login_, code_.trimmed(), newPassword_);
  } catch (const ResetConfirmException& e) {
    errorKey = e.kind == ResetConfirmFailure::codeInvalid ? QStringLiteral("app.forgot.code_invalid")
                                                          : QStringLiteral("app.forgot.password_rejected");
  } catch (const AuthException& e) {
    errorKey = authFailureKey(e.kind);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[auth] password reset failed:" << e.what();
    errorKey = authFailureKey(AuthFailureKind::server);
  }
  if (!self || ended()) co_return false;
  setBusy(false);
  if (!errorKey.isEmpty()) {
    qInfo().noquote() << "[auth] password reset refused:" << errorKey;
    setError(errorKey);
    co_return false;
  }
  wipeSecrets();
  emit formChanged();
  setStep(Step::done);
  if (deps_.finished) deps_.finished(login_);
  co_return true;
}

void ForgotPasswordScreenState::restart() {
  if (busy_ || ended() || step_ == Step::ask) return;
  wipeSecrets();
  reply_ = PasswordResetReply{};
  keepReply();
  setError({});
  emit formChanged();
  setStep(Step::ask);
}

void ForgotPasswordScreenState::startSso() {
  if (ended() || !reply_.ssoRequired || !deps_.startSso) return;
  deps_.startSso();
  emit leaveRequested();
}

void ForgotPasswordScreenState::onEnd() {
  setKept(QStringLiteral("email"), QString());
  wipeSecrets();
  wipe(email_);
  busy_ = false;
  emit formChanged();
}

void ForgotPasswordScreenState::setStep(Step step) {
  if (step == step_) {
    emit stepChanged();
    return;
  }
  step_ = step;
  setKept(QStringLiteral("step"), this->step());
  emit stepChanged();
  emit formChanged();
}

void ForgotPasswordScreenState::setError(const QString& key) {
  if (key == errorKey_) return;
  errorKey_ = key;
  emit formChanged();
}

void ForgotPasswordScreenState::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  emit formChanged();
}

void ForgotPasswordScreenState::wipeSecrets() {
  wipe(code_);
  wipe(newPassword_);
  wipe(repeatPassword_);
}

}  // namespace tarn::auth
