#pragma once
// SignInPasskey: the sign-in form's passkey button (state.passkey in QML). It is offered only
// where both the host says passkeys exist here and the typed server offers passwordless
// sign-in; a press that finds none answers "disabled" and the button stays off.
// Threading: event loop only.

#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::auth {

class AuthController;
class SignInScreenState;

// The passkey sign-in the button starts.
using PasskeySignIn = std::function<QCoro::Task<void>()>;
// Signs in on `serverUrl` with a passkey: the server's challenge (for the typed login's
// credentials when it is an e-mail address), the security key's assertion, then
// AuthController.completeExternalSignIn with the user the server names. Throws
// PasskeyUnavailable, PasskeyCancelled (nothing more is sent), AuthException.
QCoro::Task<void> signInByPasskey(AuthController& auth, std::optional<QString> serverUrl, QString typedLogin);
// Whether this computer can sign in with a passkey at all.
using PasskeyAvailability = std::function<QCoro::Task<bool>()>;
// Asks the host's passkey channel ("isAvailable"); any error answer ("unavailable", or no
// handler at all) means no.
QCoro::Task<bool> askHostForPasskeys();

class SignInPasskey : public QObject {
  Q_OBJECT
  // Off until both the host has said that passkeys exist here and the typed server offers
  // passwordless sign-in.
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // "none", "disabled" (no passkeys here) or "failed"; the button's text follows it.
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(QString textKey READ textKey NOTIFY changed)

 public:
  explicit SignInPasskey(SignInScreenState& form);

  bool offered() const;
  bool busy() const { return busy_; }
  QString state() const { return types::memberName(state_); }
  QString textKey() const;

  void setSignIn(PasskeySignIn passkeys) { passkeys_ = std::move(passkeys); }
  void setAvailability(PasskeyAvailability available) { available_ = std::move(available); }
  // The screen's start: asks whether passkeys exist here, and offers them only then.
  Q_INVOKABLE void check();
  QCoro::Task<void> refreshOffer();
  Q_INVOKABLE void signIn();
  QCoro::Task<void> runSignIn();
  // The server's sign-in ways changed: the offer follows them.
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  SignInScreenState& form_;
  PasskeySignIn passkeys_;
  PasskeyAvailability available_ = askHostForPasskeys;
  bool hostPasskeys_ = false;
  bool busy_ = false;
  types::PasskeySignInResult state_ = types::PasskeySignInResult::none;
};

}  // namespace tarn::auth
