#pragma once
// SignInServerField: the sign-in form's server field (state.serverField in QML): its text, its
// validation and the scheme chosen for it. Every change is checked (the server's sign-in ways
// asked for through the form's `servers`): while the field has focus kCheckDelay after the last
// change, otherwise at once; only while the screen is shown. An error shown for the old text
// goes away while the user types and comes back when the field is left.
// Threading: event loop only.

#include "app/auth/sign_in_options.h"
#include "app/platform/screens/screen_state.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::auth {

class SignInScreenState;

class SignInServerField : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  // Whether the field has the keyboard focus: typed text is checked after a pause then.
  Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)

 public:
  explicit SignInServerField(SignInScreenState& form);

  QString text() const { return text_; }
  void setText(const QString& text);
  bool focused() const { return focused_; }
  void setFocused(bool focused);
  static constexpr platform::Millis kCheckDelay{700};
  QString errorKey() const { return errorKey_; }

  // A remembered server chosen from the list: it fills the field with its scheme.
  Q_INVOKABLE void pick(const QString& url);
  // The field's text from the current server base URL (the screen's start and a sign-in link).
  Q_INVOKABLE void resetFromCurrent();
  Q_INVOKABLE void focusLost();
  // The managed configuration's server: a locked one replaces the text, any fills an empty field.
  void applyManaged(const ManagedConfig& config);
  // The URL a sign-in would use now; none while the field does not validate.
  std::optional<QString> validUrl() const;
  // A sign-in's check: the address's error shows at once; the URL only when it validates.
  std::optional<QString> submittedUrl();

 signals:
  void changed();
  void focusedChanged();

 private:
  // A text the form writes itself: it does not choose a scheme nor clear the form's error.
  void write(const QString& text);
  void scheduleCheck();
  void check();

  SignInScreenState& form_;
  QString text_;
  std::optional<QString> chosenScheme_;
  bool writing_ = false;
  bool focused_ = false;
  bool errorShown_ = false;
  QString errorKey_;
};

}  // namespace tarn::auth
