#pragma once
// What the shell hands QML screens of the signed-in account (the singleton `AuthServices`):
// the sign-in form, the recovery codes, step-up before a protected action, account removal and
// sign-out of all, and the outbox. Like ShellServices, implemented by the shell and handed in
// once (setQmlAuthServicesSource), so that no feature's QML reaches the shell itself.
// Threading: event loop only.

#include "app/auth/ui/account_actions.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/offline/outbox_status.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>

class QQmlEngine;
class QJSEngine;

namespace tarn::auth {

class QmlAuthServices : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AuthServices)
  QML_SINGLETON
  Q_PROPERTY(tarn::auth::SignInScreenState* signIn READ signIn CONSTANT)
  Q_PROPERTY(tarn::auth::RecoveryCodesHolder* recovery READ recovery CONSTANT)
  // Step-up re-authentication before a protected action: AuthServices.stepUp.ensureStepUp(page, forced, done).
  Q_PROPERTY(tarn::auth::StepUpPrompter* stepUp READ stepUp CONSTANT)
  // Account removal, sign-out of all accounts and the device-only note.
  Q_PROPERTY(tarn::auth::AccountActions* accountActions READ accountActions CONSTANT)
  // The outbox's counts and retry (OutboxStatus: waiting, failed, retry(id), retryFailed()).
  Q_PROPERTY(tarn::core::OutboxStatus* outbox READ outbox CONSTANT)

 public:
  using QObject::QObject;

  // The running shell's (made by the source when none runs yet: a screen shown on its own).
  static QmlAuthServices* create(QQmlEngine* engine, QJSEngine*);

  virtual SignInScreenState* signIn() const = 0;
  virtual RecoveryCodesHolder* recovery() const = 0;
  virtual StepUpPrompter* stepUp() const = 0;
  virtual AccountActions* accountActions() const = 0;
  virtual core::OutboxStatus* outbox() const = 0;
};

// The classes behind the object properties, named to QML (without a QML name of their own) so
// that bindings and the linter see their members.
struct QmlSignInType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::SignInScreenState)
  QML_ANONYMOUS
};
struct QmlSignInBrowserType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::SignInBrowser)
  QML_NAMED_ELEMENT(SignInBrowser)
  QML_UNCREATABLE("given by the sign-in form")
};
struct QmlSignInPasskeyType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::SignInPasskey)
  QML_NAMED_ELEMENT(SignInPasskey)
  QML_UNCREATABLE("given by the sign-in form")
};
struct QmlSignInServersType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::SignInServers)
  QML_NAMED_ELEMENT(SignInServers)
  QML_UNCREATABLE("given by the sign-in form")
};
struct QmlSignInServerFieldType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::SignInServerField)
  QML_NAMED_ELEMENT(SignInServerField)
  QML_UNCREATABLE("given by the sign-in form")
};
struct QmlRecoveryType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::RecoveryCodesHolder)
  QML_ANONYMOUS
};
struct QmlOutboxType {
  Q_GADGET
  QML_FOREIGN(tarn::core::OutboxStatus)
  QML_ANONYMOUS
};
struct QmlStepUpType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::StepUpPrompter)
  QML_ANONYMOUS
};
struct QmlAccountActionsType {
  Q_GADGET
  QML_FOREIGN(tarn::auth::AccountActions)
  QML_ANONYMOUS
};

using QmlAuthServicesSource = QmlAuthServices* (*)(QQmlEngine* engine);
void setQmlAuthServicesSource(QmlAuthServicesSource source);

}  // namespace tarn::auth
