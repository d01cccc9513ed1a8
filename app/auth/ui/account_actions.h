#pragma once
// AccountActions: what the account menu and the device-only note offer — removing a saved
// account that is not the active one, signing out of every account, signing out of the active
// one, and leaving a device-only session — with the confirmation each removal asks first (a
// sign-out asks only while changes wait to be sent, which it deletes, and names how many). QML binds to its properties
// and calls its methods; the operations run on AuthController through the runner the shell gives (which keeps a second
// operation from starting while one runs). Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::core {
class AccountServices;
}

namespace tarn::auth {

class AuthController;

class AccountActions : public QObject {
  Q_OBJECT
  // The confirmation waiting for an answer: "" (none), "remove", "signOutAll" or "signOut".
  Q_PROPERTY(QString confirming READ confirming NOTIFY confirmingChanged)
  // The account a "remove" confirmation is about.
  Q_PROPERTY(QString confirmingAccount READ confirmingAccount NOTIFY confirmingChanged)
  Q_PROPERTY(QString confirmTitleKey READ confirmTitleKey NOTIFY confirmingChanged)
  Q_PROPERTY(QString confirmMessageKey READ confirmMessageKey NOTIFY confirmingChanged)
  Q_PROPERTY(QString confirmActionKey READ confirmActionKey NOTIFY confirmingChanged)
  // The values of the message ("count": the changes waiting to be sent, for "signOut").
  Q_PROPERTY(QVariantMap confirmArgs READ confirmArgs NOTIFY confirmingChanged)
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY authChanged)
  Q_PROPERTY(bool deviceOnlyNoteShown READ deviceOnlyNoteShown NOTIFY authChanged)

 public:
  // Starts the operation that `start` begins (tasks run as soon as they are made, so the runner
  // makes it only when it accepts); false when another operation runs.
  using Runner = std::function<bool(std::function<QCoro::Task<void>()> start, const char* what)>;
  AccountActions(AuthController& auth, core::AccountServices& services, Runner run, QObject* parent = nullptr);

  QString confirming() const { return confirming_; }
  QString confirmingAccount() const { return account_; }
  QString confirmTitleKey() const;
  QString confirmMessageKey() const;
  QString confirmActionKey() const;
  QVariantMap confirmArgs() const;
  bool provisionedOnly() const;
  bool deviceOnlyNoteShown() const { return provisionedOnly() && !noteDismissed_; }

  // Asks before removing a saved account other than the active one; any other id is ignored.
  Q_INVOKABLE void askRemove(const QString& accountId);
  // Asks before signing out of every saved account.
  Q_INVOKABLE void askSignOutAll();
  // Signs out of the active account: at once when nothing waits to be sent, else after asking.
  void askSignOut(int waitingChanges);
  // Runs the confirmed operation; false when none was waiting or another operation runs.
  Q_INVOKABLE bool confirm();
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void leaveDeviceOnly();
  Q_INVOKABLE void dismissDeviceOnlyNote();

 signals:
  void confirmingChanged();
  void authChanged();

 private:
  void setConfirming(QString kind, QString account);
  bool signOutNow();

  AuthController& auth_;
  core::AccountServices& services_;
  Runner run_;
  QString confirming_;
  QString account_;
  int waiting_ = 0;
  bool noteDismissed_ = false;
};

}  // namespace tarn::auth
