#pragma once
// The kept state of the sign-in screen (route "/login") and what its controls do: e-mail,
// password and the authentication code, and the password sign-in through AuthController. Its
// part `serverField` (SignInServerField) holds the server field with its validation, its part
// `browser` (SignInBrowser) starts the sign-ins through the browser, its part `passkey`
// (SignInPasskey) the passkey sign-in, its part `servers` (SignInServers) lists the servers
// signed in to before and asks the typed one for its ways. The screen's QML binds to
// these properties and calls these methods; every decision is made here.
//
// Failures are text keys: the server field's "app.auth.error.server_*" keys, and
// "app.auth.error." + the AuthFailureKind in snake case for a failed sign-in. A failed
// sign-in stores nothing (AuthController stores only after the server handed out tokens).
//
// The state is the sign-in screen's state object ("SignInScreen"), one for the whole run: the
// shell creates and starts it before the first frame, so the form keeps what was typed while
// the screen comes and goes; its kept "server" is set at its first use, its "email" follows the
// field (the password and code are never copied into the kept values). Its end releases the
// text fields: the password and code are wiped, the e-mail cleared.
// Threading: event loop only.

#include "app/auth/passkeys.h"
#include "app/auth/sign_in_options.h"
#include "app/auth/ui/sign_in_browser.h"
#include "app/auth/ui/sign_in_passkey.h"
#include "app/auth/ui/sign_in_server_field.h"
#include "app/auth/ui/sign_in_servers.h"
#include "app/platform/screens/screen_state.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class AccountServices;
}

namespace tarn::auth {

class AuthController;
class ExternalSignIn;
class ForgotPasswordScreenState;

// "app.auth.error.server_space" for space, "app.auth.error.server_port" for port,
// "app.auth.error.server_invalid" for the others; empty for none.
QString serverAddressErrorKey(std::optional<types::ServerAddressError> error);
// "app.auth.error.invalid_credentials" for invalidCredentials, and so on.
QString authFailureKey(types::AuthFailureKind kind);

class SignInScreenState : public platform::ScreenState {
  Q_OBJECT
  // The server field (SignInServerField).
  Q_PROPERTY(tarn::auth::SignInServerField* serverField READ serverField CONSTANT)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY formChanged)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY errorChanged)
  Q_PROPERTY(bool codeFieldShown READ codeFieldShown NOTIFY formChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
  Q_PROPERTY(bool invited READ invited NOTIFY invitedChanged)
  // The other ways: single sign-on and Duo through the browser, and passkeys.
  Q_PROPERTY(tarn::auth::SignInBrowser* browser READ browser CONSTANT)
  // The servers signed in to before and what the typed one offers (SignInServers).
  Q_PROPERTY(tarn::auth::SignInServers* servers READ servers CONSTANT)
  // The passkey sign-in (SignInPasskey).
  Q_PROPERTY(tarn::auth::SignInPasskey* passkey READ passkey CONSTANT)

 public:
  SignInScreenState(AuthController& auth, core::AccountServices& services, QObject* parent = nullptr);
  ~SignInScreenState() override;

  SignInServerField* serverField() const { return serverField_; }
  QString email() const { return email_; }
  void setEmail(const QString& text);
  QString password() const { return password_; }
  void setPassword(const QString& text);
  QString code() const { return code_; }
  void setCode(const QString& text);
  QString errorKey() const { return errorKey_; }
  bool codeFieldShown() const { return codeFieldShown_; }
  bool busy() const { return busy_; }
  bool canSubmit() const;
  bool invited() const { return invited_; }
  SignInBrowser* browser() const { return browser_; }
  SignInPasskey* passkey() const { return passkey_; }

  SignInServers* servers() const { return servers_; }
  // The device's managed configuration (read at start; this desktop host has none): a locked
  // server replaces the field's text, as does any server while the field is empty; its login
  // fills an empty e-mail field and opens the form as for an invitation.
  void applyManagedConfig(const ManagedConfig& config);
  const ManagedConfig& managedConfig() const { return managed_; }
  // The base URL of the server this client is set to now (what an empty field means).
  QString currentServerUrl() const;
  // A new state for the password reset screen (owned by the caller), seeded with the e-mail;
  // it resets the password on the server the field names.
  // The password reset screen's state, seeded from this form (the caller owns it).
  ForgotPasswordScreenState* newForgotPassword();

  // The browser sign-ins go through this object (the shell's); none leaves them inert.
  void setExternalSignIn(ExternalSignIn* external);

  // A sign-in link or invitation named the server: the screen opens on the e-mail path.
  void applyInvitation();
  Q_INVOKABLE void submit();
  QCoro::Task<bool> signIn();
  // Back to an empty form (after a sign-out): the server stays.
  Q_INVOKABLE void clearCredentials();
  // Why the last session ended (a revoked device, an ended session), shown on the form.
  void showNotice(types::AuthFailureKind kind) { setError(authFailureKey(kind)); }
  // What the parts change on the form: its error, its busy flag (a start under way) and the
  // password (gone once the browser has it).
  void setError(const QString& key);
  void setBusy(bool busy);
  void forgetPassword() { setPassword({}); }

 signals:
  void formChanged();
  void errorChanged();
  void busyChanged();
  void invitedChanged();
  void signedIn();

 protected:
  void onEnd() override;

 private:
  void onAuthStateChanged();

  AuthController& auth_;
  core::AccountServices& services_;
  QString email_;
  QString password_;
  QString code_;
  QString errorKey_;
  bool codeFieldShown_ = false;
  bool busy_ = false;
  bool invited_ = false;
  ManagedConfig managed_;
  bool wasSignedIn_ = false;
  SignInBrowser* browser_ = nullptr;
  SignInPasskey* passkey_ = nullptr;
  SignInServers* servers_ = nullptr;
  SignInServerField* serverField_ = nullptr;
};

// The recovery codes a sign-in handed out, until the user has confirmed keeping them. While
// the list is not empty the router keeps a signed-in user on the recovery-codes page.
class RecoveryCodesHolder : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList codes READ codes NOTIFY codesChanged)
  Q_PROPERTY(bool pending READ pending NOTIFY codesChanged)
 public:
  using QObject::QObject;
  const QStringList& codes() const { return codes_; }
  bool pending() const { return !codes_.isEmpty(); }
  void setCodes(QStringList codes);
  Q_INVOKABLE void done() { setCodes({}); }
  Q_INVOKABLE QString joined() const { return codes_.join(u'\n'); }

 signals:
  void codesChanged();

 private:
  QStringList codes_;
};

}  // namespace tarn::auth
