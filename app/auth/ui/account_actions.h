#pragma once
// AccountActions: what the account menu and the device-only note offer — removing a saved
// account that is not the active one, signing out of every account, and leaving a device-only
// session — with the confirmation each removal asks first. QML binds to its properties and
// calls its methods; the operations run on AuthController through the runner the shell gives
// (which keeps a second operation from starting while one runs).
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>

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
  // The writes of the outbox that a sign-out would drop, as the question counts them.
  Q_PROPERTY(int confirmWaiting READ confirmWaiting NOTIFY confirmingChanged)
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
  int confirmWaiting() const { return waitingAtAsk_; }
  bool provisionedOnly() const;
  bool deviceOnlyNoteShown() const { return provisionedOnly() && !noteDismissed_; }

  // Asks before removing a saved account other than the active one; any other id is ignored.
  Q_INVOKABLE void askRemove(const QString& accountId);
  // Asks before signing out of every saved account.
  Q_INVOKABLE void askSignOutAll();
  // The sign-out of the active account: asks first while the outbox holds writes (they are
  // dropped with the session), else signs out at once.
  Q_INVOKABLE void askSignOut();
  // How the shell counts the outbox's writes and signs the active account out.
  void setSignOut(std::function<int()> waitingWrites, std::function<void()> signOut);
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

  AuthController& auth_;
  core::AccountServices& services_;
  Runner run_;
  QString confirming_;
  QString account_;
  bool noteDismissed_ = false;
  std::function<int()> waitingWrites_;
  std::function<void()> signOut_;
  int waitingAtAsk_ = 0;
};

}  // namespace tarn::auth
