#pragma once
// The mailbox setup page (MailboxSetupPage.qml, route "/voicemail/setup"), opened where the user
// has no mailbox of their own: a user who may write extensions turns voicemail on for their own
// extension. A refusal (403) hides the button for the rest of the page's life; a mailbox that
// exists already says so. The pages below read their mailboxes again when this one closes.
// Threading: event loop only.

#include "app/platform/state/view_model.h"
#include "app/voicemail/public/voicemail.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::voicemail {

class MailboxSetupState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
  Q_PROPERTY(bool creating READ creating NOTIFY changed)
  Q_PROPERTY(bool forbidden READ forbidden NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)

 public:
  explicit MailboxSetupState(QObject* parent = nullptr);
  ~MailboxSetupState() override;

  // The user holds "extensions:write" at any reach and the server has not refused.
  bool canCreate() const { return mayWrite_ && !forbidden_; }
  bool creating() const { return creating_; }
  bool forbidden() const { return forbidden_; }
  QString errorKey() const { return errorKey_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void turnOn();

 signals:
  void changed();
  // The mailbox is there: the page gives way to its settings page (location).
  void created(const QString& settingsLocation);

 private:
  bool started_ = false;
  bool mayWrite_ = false;
  bool creating_ = false;
  bool forbidden_ = false;
  QString errorKey_;
};

}  // namespace tarn::voicemail
