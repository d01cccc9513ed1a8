#include "app/auth/ui/sign_in_screen_state.h"

#include "app/auth/auth_controller.h"
#include "app/auth/sign_in_records.h"
#include "app/auth/ui/forgot_password_screen_state.h"
#include "app/core/accounts/account_services.h"
#include "app/core/http/auth_exception.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

#include <QtCore/QPointer>

namespace tarn::auth {

QString serverAddressErrorKey(std::optional<types::ServerAddressError> error) {
  if (!error) return {};
  switch (*error) {
    case types::ServerAddressError::space:
      return QStringLiteral("app.auth.error.server_space");
    case types::ServerAddressError::port:
      return QStringLiteral("app.auth.error.server_port");
    default:
      return QStringLiteral("app.auth.error.server_invalid");
  }
}

QString authFailureKey(types::AuthFailureKind kind) {
  return QStringLiteral("app.auth.error.") + textKeySuffix(types::memberName(kind));
}

SignInScreenState::SignInScreenState(AuthController& auth, core::AccountServices& services, QObject* parent)
    : ScreenState(QStringLiteral("SignInScreen"), parent),
      auth_(auth),
      services_(services),
      browser_(new SignInBrowser(*this)),
      passkey_(new SignInPasskey(*this)),
      servers_(new SignInServers(*this)),
      serverField_(new SignInServerField(*this)) {
  passkey_->setSignIn([this] { return signInByPasskey(auth_, serverField_->validUrl(), email_); });
  connect(servers_, &SignInServers::changed, passkey_, &SignInPasskey::redraw);
  connect(&auth_, &AuthController::stateChanged, this, &SignInScreenState::onAuthStateChanged);
  wasSignedIn_ = isSignedIn(auth_.state());
  servers_->known().setStore(&services_.secureStore());
  platform::detach(servers_->known().load(), QStringLiteral("[auth] known servers"));
  serverField_->resetFromCurrent();
  auto readManaged = [](QPointer<SignInScreenState> self) -> QCoro::Task<void> {
    const ManagedConfig config = co_await readManagedConfig();
    if (self && config != ManagedConfig{}) self->applyManagedConfig(config);
  };
  platform::detach(readManaged(this), QStringLiteral("[auth] managed configuration"));
}

void SignInScreenState::applyManagedConfig(const ManagedConfig& config) {
  managed_ = config;
  serverField_->applyManaged(config);
  if (config.loginEmail) {
    if (email_.trimmed().isEmpty()) setEmail(*config.loginEmail);
    if (!invited_) {
      invited_ = true;
      emit invitedChanged();
    }
  }
  servers_->refresh();
}

SignInScreenState::~SignInScreenState() { end(); }

void SignInScreenState::onEnd() {
  for (QString* secret : {&password_, &code_}) {
    secret->fill(QChar(u'\0'));
    secret->clear();
  }
  email_.clear();
  setKept(QStringLiteral("email"), QString());
  emit formChanged();
}

void SignInScreenState::onAuthStateChanged() {
  const AuthState& state = auth_.state();
  const bool signedIn = isSignedIn(state);
  // Every way of signing in ends here: the server it reached is remembered.
  if (signedIn && !wasSignedIn_) {
    const auto* in = std::get_if<AuthSignedIn>(&state);
    if (in && in->freshSignIn && !services_.serverBaseUrl().isEmpty())
      servers_->known().remember(services_.serverBaseUrl());
  }
  wasSignedIn_ = signedIn;
}

ForgotPasswordScreenState* SignInScreenState::newForgotPassword() {
  ForgotPasswordScreenState::Deps deps;
  QPointer<SignInScreenState> self(this);
  deps.serverUrl = [self]() -> std::optional<QString> { return self ? self->serverField_->validUrl() : std::nullopt; };
  deps.startSso = [self] {
    if (self) self->browser_->startSso();
  };
  deps.finished = [self](QString login) {
    if (!self) return;
    self->setEmail(login);
    self->setPassword({});
  };
  return new ForgotPasswordScreenState(std::move(deps), managed_.loginEmail.value_or(email_));
}

QString SignInScreenState::currentServerUrl() const { return services_.serverBaseUrl(); }

void SignInScreenState::applyInvitation() {
  serverField_->resetFromCurrent();
  if (!invited_) {
    invited_ = true;
    emit invitedChanged();
  }
}

void SignInScreenState::setEmail(const QString& text) {
  if (text == email_) return;
  email_ = text;
  setKept(QStringLiteral("email"), email_);
  setError({});
  // Duo was asked for the account typed before.
  browser_->setDuoOffered(false);
  emit formChanged();
}

void SignInScreenState::setPassword(const QString& text) {
  if (text == password_) return;
  password_ = text;
  setError({});
  emit formChanged();
}

void SignInScreenState::setCode(const QString& text) {
  if (text == code_) return;
  code_ = text;
  emit formChanged();
}

bool SignInScreenState::canSubmit() const {
  return !busy_ && !serverField_->text().trimmed().isEmpty() && !email_.trimmed().isEmpty() && !password_.isEmpty() &&
         (!codeFieldShown_ || !code_.trimmed().isEmpty());
}

void SignInScreenState::submit() {
  auto run = [](QPointer<SignInScreenState> self) -> QCoro::Task<void> {
    if (self) co_await self->signIn();
  };
  platform::detach(run(this), QStringLiteral("[auth] sign-in"));
}

QCoro::Task<bool> SignInScreenState::signIn() {
  if (busy_) co_return false;
  const std::optional<QString> url = serverField_->submittedUrl();
  if (!url) {
    qInfo().noquote() << "[auth] sign-in not started: the server address is not valid";
    co_return false;
  }
  if (email_.trimmed().isEmpty() || password_.isEmpty()) co_return false;

  QPointer<SignInScreenState> self(this);
  setError({});
  setBusy(true);
  std::optional<QString> code;
  if (codeFieldShown_ && !code_.trimmed().isEmpty()) code = code_.trimmed();
  std::optional<types::AuthFailureKind> failure;
  try {
    co_await auth_.signInWithPassword(*url, email_.trimmed(), password_, code);
  } catch (const AuthException& e) {
    failure = e.kind;
  } catch (const std::exception& e) {
    qInfo().noquote() << "[auth] sign-in failed:" << e.what();
    failure = types::AuthFailureKind::server;
  }
  if (!self) co_return !failure;
  setBusy(false);
  if (failure) {
    if (*failure == types::AuthFailureKind::totpRequired || *failure == types::AuthFailureKind::totpInvalid) {
      codeFieldShown_ = true;
      emit formChanged();
    }
    if (*failure == types::AuthFailureKind::duoRequired) browser_->setDuoOffered(true);
    qInfo().noquote() << "[auth] sign-in failed:" << types::toText(*failure);
    setError(authFailureKey(*failure));
    co_return false;
  }
  password_.clear();
  code_.clear();
  codeFieldShown_ = false;
  if (invited_) {
    invited_ = false;
    emit invitedChanged();
  }
  emit formChanged();
  emit signedIn();
  co_return true;
}

void SignInScreenState::clearCredentials() {
  // A late return link of an earlier attempt must not sign in to the earlier server.
  browser_->dropAttempts();
  password_.clear();
  code_.clear();
  codeFieldShown_ = false;
  setError({});
  emit formChanged();
}

void SignInScreenState::setExternalSignIn(ExternalSignIn* external) { browser_->setExternalSignIn(external); }

void SignInScreenState::setError(const QString& key) {
  if (key == errorKey_) return;
  errorKey_ = key;
  emit errorChanged();
}

void SignInScreenState::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  emit busyChanged();
  emit formChanged();
}

void RecoveryCodesHolder::setCodes(QStringList codes) {
  if (codes == codes_) return;
  codes_ = std::move(codes);
  emit codesChanged();
}

}  // namespace tarn::auth
