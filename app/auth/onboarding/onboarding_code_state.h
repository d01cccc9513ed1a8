#pragma once
// The onboarding-code page (route "/onboarding/code"): the server field, seeded with the
// current server, and the code field, which takes an enrolment code or a pasted link. A code
// is checked here first (a typing error is caught before anything is sent) and then exchanged
// on the server the field names; a link is exchanged as it is.
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

#include <optional>

namespace tarn::auth {

class OnboardingCodeState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString server READ server WRITE setServer NOTIFY changed)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
  Q_PROPERTY(QString serverErrorKey READ serverErrorKey NOTIFY changed)
  Q_PROPERTY(QString failureKey READ failureKey NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
  // Whether the code field holds a link, which names its own server.
  Q_PROPERTY(bool linkTyped READ linkTyped NOTIFY changed)

 public:
  explicit OnboardingCodeState(QObject* parent = nullptr);

  QString server() const { return server_; }
  void setServer(const QString& text);
  QString code() const { return code_; }
  // Runs the field's input rule; the property then holds the rule's text.
  void setCode(const QString& text);
  QString serverErrorKey() const { return serverErrorKey_; }
  QString failureKey() const { return failureKey_; }
  bool busy() const { return busy_; }
  bool canSubmit() const;
  bool linkTyped() const { return code_.contains(u':'); }

  // The page is shown.
  Q_INVOKABLE void initOnboardingCodeFields();
  // After the page's first frame: any earlier onboarding's state is dropped.
  Q_INVOKABLE void firstFrame();
  // The server field lost the keyboard: it shows the host of a valid address.
  Q_INVOKABLE void serverFocusLost();
  Q_INVOKABLE void submit();

 signals:
  void changed();

 private:
  void setFailure(const QString& key);

  bool started_ = false;
  QString server_;
  std::optional<QString> chosenScheme_;  // typed with the address ("http" for a loopback test server)
  QString code_;
  QString serverErrorKey_;
  QString failureKey_;
  bool busy_ = false;
};

}  // namespace tarn::auth
