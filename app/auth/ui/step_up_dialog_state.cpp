#include "app/auth/ui/step_up_dialog_state.h"

#include "app/auth/passkeys.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"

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

QString refusalKey(types::StepUpFailureKind kind) {
  switch (kind) {
    case types::StepUpFailureKind::wrongPassword:
      return QStringLiteral("app.stepup.wrong_password");
    case types::StepUpFailureKind::wrongCode:
      return QStringLiteral("app.stepup.wrong_code");
    case types::StepUpFailureKind::codeRequired:
      return QStringLiteral("app.stepup.code_required");
    case types::StepUpFailureKind::noPasskey:
      return QStringLiteral("app.stepup.no_passkey");
    default:
      return QStringLiteral("app.stepup.failed");
  }
}

}  // namespace

StepUpDialogState::StepUpDialogState(StepUpPolicy policy, Verify verify, Done done, QObject* parent)
    : QObject(parent), policy_(policy), verify_(std::move(verify)), done_(std::move(done)) {
  start();
}

StepUpDialogState::~StepUpDialogState() {
  wipeSecrets();
  finish(std::nullopt);
}

void StepUpDialogState::start() { codeFieldShown_ = policy_.totp; }

void StepUpDialogState::setPassword(const QString& text) {
  if (text == password_ || ended_) return;
  password_ = text;
  emit formChanged();
}

void StepUpDialogState::setCode(const QString& text) {
  if (text == code_ || ended_) return;
  code_ = text;
  emit formChanged();
}

bool StepUpDialogState::canSubmit() const {
  if (busy_ || ended_) return false;
  return (passwordFieldShown() && !password_.isEmpty()) || (codeFieldShown_ && !code_.trimmed().isEmpty());
}

void StepUpDialogState::submit() {
  auto run = [](QPointer<StepUpDialogState> self) -> QCoro::Task<void> {
    if (!self) co_return;
    QCoro::Task<bool> sending = self->sendVerification();  // named: see step_up_prompter.cpp
    co_await std::move(sending);
  };
  platform::detach(run(this), QStringLiteral("[auth] step-up"));
}

QCoro::Task<bool> StepUpDialogState::sendVerification() {
  if (!canSubmit()) co_return false;
  const std::optional<QString> password =
      passwordFieldShown() && !password_.isEmpty() ? std::optional<QString>(password_) : std::nullopt;
  const std::optional<QString> code =
      codeFieldShown_ && !code_.trimmed().isEmpty() ? std::optional<QString>(code_.trimmed()) : std::nullopt;
  QCoro::Task<bool> sent = attempt([verify = verify_, password, code] { return verify(password, code); });
  co_return co_await std::move(sent);
}

void StepUpDialogState::setPasskeyVerify(PasskeyVerify verify) {
  passkeyVerify_ = std::move(verify);
  emit formChanged();
}

void StepUpDialogState::usePasskey() {
  auto run = [](QPointer<StepUpDialogState> self) -> QCoro::Task<void> {
    if (!self) co_return;
    QCoro::Task<bool> asking = self->sendPasskey();  // named: see step_up_prompter.cpp
    co_await std::move(asking);
  };
  platform::detach(run(this), QStringLiteral("[auth] step-up by passkey"));
}

QCoro::Task<bool> StepUpDialogState::sendPasskey() {
  if (!passkeyOffered() || busy_ || ended_) co_return false;
  QCoro::Task<bool> sent = attempt(passkeyVerify_);
  co_return co_await std::move(sent);
}

QCoro::Task<bool> StepUpDialogState::attempt(std::function<QCoro::Task<void>()> send) {
  QPointer<StepUpDialogState> self(this);
  busy_ = true;
  errorKey_.clear();
  emit formChanged();
  QString errorKey;
  bool cancelled = false;
  try {
    QCoro::Task<void> sent = send();  // named: see step_up_prompter.cpp
    co_await std::move(sent);
  } catch (const StepUpFailure& e) {
    errorKey = refusalKey(e.kind);
  } catch (const PasskeyCancelled&) {
    cancelled = true;
  } catch (const PasskeyUnavailable&) {
    errorKey = QStringLiteral("app.stepup.passkey_sign_in_unavailable");
  } catch (const platform::ChannelError& e) {
    qInfo().noquote() << "[auth] step-up passkey not confirmed:" << e.code();
    errorKey = e.code() == QLatin1String(kNoPasskeyOnKey) ? QStringLiteral("app.stepup.no_passkey")
                                                          : QStringLiteral("app.stepup.failed");
  } catch (const std::exception& e) {
    // what() of the client's failures names no body, header or address.
    qInfo().noquote() << "[auth] step-up not confirmed:" << e.what();
    errorKey = QStringLiteral("app.stepup.failed");
  }
  if (!self || ended_) co_return false;
  busy_ = false;
  if (cancelled || !errorKey.isEmpty()) {
    // A server that also wants the code gets the field it asks for.
    if (errorKey == u"app.stepup.code_required") codeFieldShown_ = true;
    errorKey_ = errorKey;
    emit formChanged();
    co_return false;
  }
  finish(policy_.windowSecs);
  co_return true;
}

void StepUpDialogState::cancel() { finish(std::nullopt); }

void StepUpDialogState::end() { finish(std::nullopt); }

void StepUpDialogState::finish(std::optional<int> validity) {
  if (ended_) return;
  ended_ = true;
  busy_ = false;
  wipeSecrets();
  Done done = std::move(done_);
  done_ = nullptr;
  emit formChanged();
  emit endedChanged();
  if (done) done(validity);
}

void StepUpDialogState::wipeSecrets() {
  wipe(password_);
  wipe(code_);
}

}  // namespace tarn::auth
