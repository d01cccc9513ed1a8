#pragma once
// The kept state of the step-up dialog and what its controls do: the password and, while
// codeFieldShown, the one-time code. It starts from the policy it is given (start()), sends
// what was typed through `verify`, and ends once with the validity the user earned (the
// policy's window) or with none (cancelled). Passkeys are not offered on this computer: a
// policy that accepts nothing else says so and only cancels.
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
  Q_PROPERTY(bool noWayHere READ noWayHere CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY formChanged)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY formChanged)
  Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)

 public:
  using Verify = std::function<QCoro::Task<void>(std::optional<QString> password, std::optional<QString> code)>;
  using Done = std::function<void(std::optional<int> validitySecs)>;

  StepUpDialogState(StepUpPolicy policy, Verify verify, Done done, QObject* parent = nullptr);
  ~StepUpDialogState() override;

  const StepUpPolicy& policy() const { return policy_; }
  QString password() const { return password_; }
  void setPassword(const QString& text);
  QString code() const { return code_; }
  void setCode(const QString& text);
  bool passwordFieldShown() const { return policy_.passwordAccepted(); }
  bool codeFieldShown() const { return codeFieldShown_; }
  bool noWayHere() const { return !passwordFieldShown() && !policy_.totp; }
  bool busy() const { return busy_; }
  bool canSubmit() const;
  QString errorKey() const { return errorKey_; }
  bool ended() const { return ended_; }

  // Run once when the dialog is made: the code field is there from the start when the policy
  // accepts a one-time code.
  void start();
  Q_INVOKABLE void submit();
  QCoro::Task<bool> sendVerification();
  Q_INVOKABLE void cancel();
  // The dialog closes: the fields are wiped; a dialog still open counts as cancelled.
  Q_INVOKABLE void end();

 signals:
  void formChanged();
  void endedChanged();

 private:
  void finish(std::optional<int> validity);
  void wipeSecrets();

  StepUpPolicy policy_;
  Verify verify_;
  Done done_;
  QString password_;
  QString code_;
  QString errorKey_;
  bool codeFieldShown_ = false;
  bool busy_ = false;
  bool ended_ = false;
};

}  // namespace tarn::auth
