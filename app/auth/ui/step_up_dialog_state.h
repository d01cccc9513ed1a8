#pragma once
// The kept state of the step-up dialog and what its controls do: the password and, while
// codeFieldShown, the one-time code. It starts from the policy it is given (start()), sends
// what was typed through `verify`, and ends once with the validity the user earned (the
// policy's window) or with none (cancelled). A policy that takes a passkey offers it where the
// dialog was given a way to ask the security key (setPasskeyVerify); a policy that accepts
// nothing this computer can do says so and only cancels.
//
// The password and the code are never logged and are wiped when the dialog ends.
// Threading: event loop only.

#include "app/auth/step_up.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::auth {

class StepUpDialogState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY formChanged)
  Q_PROPERTY(bool passwordFieldShown READ passwordFieldShown CONSTANT)
  Q_PROPERTY(bool codeFieldShown READ codeFieldShown NOTIFY formChanged)
  Q_PROPERTY(bool passkeyOffered READ passkeyOffered NOTIFY formChanged)
  Q_PROPERTY(bool noWayHere READ noWayHere NOTIFY formChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY formChanged)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY formChanged)
  Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)

 public:
  using Verify = std::function<QCoro::Task<void>(std::optional<QString> password, std::optional<QString> code)>;
  using Done = std::function<void(std::optional<int> validitySecs)>;
  // The passkey step-up: the server's challenge, the key's assertion, the server's check.
  using PasskeyVerify = std::function<QCoro::Task<void>()>;

  StepUpDialogState(StepUpPolicy policy, Verify verify, Done done, QObject* parent = nullptr);
  ~StepUpDialogState() override;

  const StepUpPolicy& policy() const { return policy_; }
  QString password() const { return password_; }
  void setPassword(const QString& text);
  QString code() const { return code_; }
  void setCode(const QString& text);
  bool passwordFieldShown() const { return policy_.passwordAccepted(); }
  bool codeFieldShown() const { return codeFieldShown_; }
  bool passkeyOffered() const { return policy_.passkey && passkeyVerify_ != nullptr; }
  bool noWayHere() const { return !passwordFieldShown() && !policy_.totp && !passkeyOffered(); }
  void setPasskeyVerify(PasskeyVerify verify);
  bool busy() const { return busy_; }
  bool canSubmit() const;
  QString errorKey() const { return errorKey_; }
  bool ended() const { return ended_; }

  // Run once when the dialog is made: the code field is there from the start when the policy
  // accepts a one-time code.
  void start();
  Q_INVOKABLE void submit();
  QCoro::Task<bool> sendVerification();
  // Asks the security key; a cancel at the key leaves the dialog as it was.
  Q_INVOKABLE void usePasskey();
  QCoro::Task<bool> sendPasskey();
  Q_INVOKABLE void cancel();
  // The dialog closes: the fields are wiped; a dialog still open counts as cancelled.
  Q_INVOKABLE void end();

 signals:
  void formChanged();
  void endedChanged();

 private:
  // Runs one attempt with the busy flag up; true when it passed (the dialog then ends).
  QCoro::Task<bool> attempt(std::function<QCoro::Task<void>()> send);
  void finish(std::optional<int> validity);
  void wipeSecrets();

  StepUpPolicy policy_;
  Verify verify_;
  Done done_;
  PasskeyVerify passkeyVerify_;
  QString password_;
  QString code_;
  QString errorKey_;
  bool codeFieldShown_ = false;
  bool busy_ = false;
  bool ended_ = false;
};

}  // namespace tarn::auth
