#pragma once
// The kept state of the password reset screen (route "/forgot-password") and what its controls
// do. Steps: ask (the e-mail), code (the mailed code and the new password), sent (the mail
// carries a link instead of a code), admin (the server cannot mail: ask an administrator) and
// done. A server that requires single sign-on keeps the ask step and says so, with the way to
// single sign-on. Until a request is made the reply is assumed to be: mail configured, no
// single sign-on, an 8-digit code valid for 1800 s.
//
// The code and the passwords are never logged and are wiped when the screen ends (end()).
// Kept values (the screen's table): step, the reply (mailConfigured, ssoRequired, codeLength,
// codeExpirySeconds) and the e-mail; the code and the passwords stay in this object only.
// Threading: event loop only.

#include "app/auth/password_reset.h"
#include "app/platform/screens/screen_state.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::auth {

class ForgotPasswordScreenState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QString step READ step NOTIFY stepChanged)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY formChanged)
  Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY formChanged)
  Q_PROPERTY(QString repeatPassword READ repeatPassword WRITE setRepeatPassword NOTIFY formChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY formChanged)
  Q_PROPERTY(bool canSend READ canSend NOTIFY formChanged)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY formChanged)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY formChanged)
  // Shown under the repeated password while it differs from the new one.
  Q_PROPERTY(QString mismatchKey READ mismatchKey NOTIFY formChanged)
  Q_PROPERTY(bool ssoRequired READ ssoRequired NOTIFY stepChanged)
  Q_PROPERTY(int codeLength READ codeLength NOTIFY stepChanged)
  Q_PROPERTY(int expiryMinutes READ expiryMinutes NOTIFY stepChanged)

 public:
  enum class Step { ask, code, sent, admin, done };
  using Request = std::function<QCoro::Task<PasswordResetReply>(QString serverUrl, QString login)>;
  using Confirm = std::function<QCoro::Task<void>(QString serverUrl, QString login, QString code, QString password)>;
  struct Deps {
    std::function<std::optional<QString>()> serverUrl;  // none: the address does not validate
    Request request;                                    // empty: through the server (plain client)
    Confirm confirm;
    std::function<void()> startSso;               // single sign-on on the sign-in screen
    std::function<void(QString login)> finished;  // the password was changed
  };

  // `email` seeds the e-mail field (trimmed).
  ForgotPasswordScreenState(Deps deps, const QString& email, QObject* parent = nullptr);
  ~ForgotPasswordScreenState() override;

  Step stepValue() const { return step_; }
  QString step() const;
  const PasswordResetReply& reply() const { return reply_; }
  QString email() const { return email_; }
  void setEmail(const QString& text);
  QString code() const { return code_; }
  void setCode(const QString& text);
  QString newPassword() const { return newPassword_; }
  void setNewPassword(const QString& text);
  QString repeatPassword() const { return repeatPassword_; }
  void setRepeatPassword(const QString& text);
  bool busy() const { return busy_; }
  bool canSend() const;
  bool canConfirm() const;
  QString errorKey() const { return errorKey_; }
  QString mismatchKey() const;
  bool ssoRequired() const { return reply_.ssoRequired; }
  int codeLength() const { return reply_.codeLength; }
  int expiryMinutes() const { return (reply_.expiresInSecs + 59) / 60; }

  Q_INVOKABLE void send();
  QCoro::Task<bool> sendRequest();
  Q_INVOKABLE void confirm();
  QCoro::Task<bool> sendConfirmation();
  // Back from the code, link, administrator or done step to the ask step (a new code).
  Q_INVOKABLE void restart();
  Q_INVOKABLE void startSso();

 signals:
  void stepChanged();
  void formChanged();
  // Single sign-on started on the sign-in screen, or the reset is over: the screen closes.
  void leaveRequested();

 protected:
  // The screen leaves: the code and the passwords are wiped; nothing more is applied.
  void onEnd() override;

 private:
  bool ended() const { return phase() == platform::ScreenPhase::ended; }
  void keepReply();
  void setStep(Step step);
  void setError(const QString& key);
  void setBusy(bool busy);
  void wipeSecrets();

  Deps deps_;
  Step step_ = Step::ask;
  PasswordResetReply reply_;
  QString email_;
  QString code_;
  QString newPassword_;
  QString repeatPassword_;
  QString errorKey_;
  QString login_;  // the login the code was sent for
  bool busy_ = false;
};

}  // namespace tarn::auth
