#pragma once
// ShellAccounts: who is signed in as the shell shows it (Shell.accounts in QML), the saved
// accounts as the account chips list them, and signing out, switching, adding and removing
// accounts, one at a time (`busy` while one runs). `changed` says the sign-in changed,
// `accountsChanged` the saved accounts or the active one, `otherActivityChanged` the other
// signed-in accounts' activity.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::auth {
class AccountActions;
}  // namespace tarn::auth
namespace tarn::platform {
class ProviderContainer;
}  // namespace tarn::platform

namespace tarn::shell {

class AppShell;

// A saved account as the account chips show it (roles accountId, server, login, active).
struct AccountRow {
  QString accountId;
  QString server;  // host:port
  QString login;
  bool active = false;
  bool operator==(const AccountRow&) const = default;
};
using AccountListModel = platform::KeyedListModel<AccountRow>;

class ShellAccounts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the shell")
  Q_MOC_INCLUDE("app/auth/ui/account_actions.h")
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(QString loginName READ loginName NOTIFY changed)
  Q_PROPERTY(bool addingAccount READ addingAccount NOTIFY changed)
  Q_PROPERTY(QString serverDisplay READ serverDisplay NOTIFY accountsChanged)
  Q_PROPERTY(QAbstractListModel* list READ listModel CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  // Account removal, sign-out of all accounts and the device-only note (AccountActions).
  Q_PROPERTY(tarn::auth::AccountActions* accountActions READ accountActions CONSTANT)

 public:
  explicit ShellAccounts(AppShell& shell);
  ~ShellAccounts() override;

  bool signedIn() const;
  QString loginName() const;
  bool addingAccount() const;
  QString serverDisplay() const;
  // The saved accounts in order of addition, keyed by account id.
  const AccountListModel& list() const { return *list_; }
  QAbstractListModel* listModel() const { return list_; }
  bool busy() const { return busy_; }
  auth::AccountActions* accountActions() const { return actions_.get(); }
  // The other signed-in accounts' new voicemails and messages, summed per account.
  QHash<QString, int> otherAccountsUnread() const;

  Q_INVOKABLE void signOut();
  Q_INVOKABLE void switchAccount(const QString& accountId);
  Q_INVOKABLE void addAccount();
  Q_INVOKABLE void cancelAddAccount();
  // Removes a saved account (the active one too: it is signed out, keeping the others).
  Q_INVOKABLE void removeAccount(const QString& accountId);
  Q_INVOKABLE void signOutAllAccounts();

  // Follows the other signed-in accounts' activity in the run's container.
  void follow(platform::ProviderContainer& container);
  // Stops following the container (it may go first).
  void forget();

 signals:
  void changed();
  void accountsChanged();
  void busyChanged();
  void otherActivityChanged();

 private:
  void refresh();
  void runBusy(QCoro::Task<void> task, const char* what);

  AppShell& shell_;
  AccountListModel* list_ = nullptr;  // a child
  std::unique_ptr<auth::AccountActions> actions_;
  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription otherActivitySubscription_;
  bool busy_ = false;
};

}  // namespace tarn::shell
