#pragma once
// What the sign-in screen shows of link sign-ins: the progress view while a link runs (and
// after it for as long as the account is signed in, until the router leaves the screen), the
// server being contacted, the question a link from outside asks before it signs in (answered
// with confirm() or cancel()), and the failure banner with the failure's text key. It also runs the
// screen's one drain after its first frame. (An accepted invitation reaches the screen's state
// through the shell, which holds that state.)
// Threading: event loop only.

#include "app/auth/links/onboarding_links.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

namespace tarn::admin {

class LinkSignInState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)
  Q_PROPERTY(QString server READ server NOTIFY changed)
  Q_PROPERTY(bool failureShown READ failureShown NOTIFY changed)
  Q_PROPERTY(QString failureTextKey READ failureTextKey NOTIFY changed)
  Q_PROPERTY(bool confirmationShown READ confirmationShown NOTIFY changed)
  Q_PROPERTY(QString confirmationTextKey READ confirmationTextKey NOTIFY changed)
  Q_PROPERTY(QString confirmationServer READ confirmationServer NOTIFY changed)

 public:
  explicit LinkSignInState(QObject* parent = nullptr);

  bool progressShown() const { return busy_ || confirmation_ || (shownBusy_ && signedIn_); }
  QString server() const { return server_; }
  bool failureShown() const { return failure_.has_value(); }
  QString failureTextKey() const { return failure_ ? failure_->textKey() : QString(); }
  bool confirmationShown() const { return confirmation_.has_value(); }
  QString confirmationTextKey() const { return confirmation_ ? confirmation_->textKey : QString(); }
  QString confirmationServer() const { return confirmation_ ? confirmation_->server : QString(); }

  // The screen is shown: follow the holders.
  Q_INVOKABLE void start();
  // After the screen's first frame.
  Q_INVOKABLE void firstFrame();
  Q_INVOKABLE void dismissFailure();
  // The answers to the question.
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancel();

 signals:
  void changed();

 private:
  void apply(const LinkSignInView& view);

  bool started_ = false;
  bool busy_ = false;
  bool shownBusy_ = false;
  bool signedIn_ = false;
  QString server_;
  std::optional<OnboardingFailure> failure_;
  std::optional<OnboardingConfirmation> confirmation_;
};

}  // namespace tarn::admin
