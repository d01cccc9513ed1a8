#include "app/shell/shell_accounts.h"

#include "app/auth/auth_controller.h"
#include "app/auth/ui/account_actions.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/server_address.h"
#include "app/core/offline/outbox_status.h"
#include "app/core/realtime/other_accounts_activity.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/platform/state/provider.h"
#include "app/shell/app_shell.h"
#include "app/shell/app_shell_core.h"
#include "app/shell/shell_status.h"

#include <utility>

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtQml/QQmlEngine>

namespace tarn::shell {

ShellAccounts::ShellAccounts(AppShell& shell) : QObject(&shell), shell_(shell) {
  core::AccountServices& services = shell_.accountServices();
  actions_ = std::make_unique<auth::AccountActions>(
      shell_.auth(), services, [this](const std::function<QCoro::Task<void>()>& start, const char* what) {
        if (busy_) return false;
        runBusy(start(), what);
        return true;
      });
  QQmlEngine::setObjectOwnership(actions_.get(), QQmlEngine::CppOwnership);
  list_ = new AccountListModel(
      [](const AccountRow& a) { return a.accountId; },
      {platform::listRole("accountId", &AccountRow::accountId), platform::listRole("server", &AccountRow::server),
       platform::listRole("login", &AccountRow::login), platform::listRole("active", &AccountRow::active)},
      this);
  refresh();
  // A sign-in that changes changes the accounts' rows too (the active one).
  connect(&shell_.auth(), &auth::AuthController::stateChanged, this, [this] {
    emit changed();
    emit accountsChanged();
  });
  connect(this, &ShellAccounts::accountsChanged, this, &ShellAccounts::refresh);
  connect(&services, &core::AccountServices::accountListChanged, this, &ShellAccounts::accountsChanged);
  connect(&services, &core::AccountServices::activeAccountIdChanged, this, &ShellAccounts::accountsChanged);
}

ShellAccounts::~ShellAccounts() = default;

bool ShellAccounts::addingAccount() const { return shell_.auth().isAdding(); }

bool ShellAccounts::signedIn() const { return auth::isSignedIn(shell_.auth().state()); }

QString ShellAccounts::loginName() const {
  if (const auto* in = std::get_if<auth::AuthSignedIn>(&shell_.auth().state()); in && !in->loginName.isEmpty())
    return in->loginName;
  const core::AccountServices& services = shell_.accountServices();
  const auto account = services.accountList().find(services.activeAccountId());
  return account ? account->login : QString();
}

QString ShellAccounts::serverDisplay() const { return core::serverHostPort(shell_.accountServices().serverBaseUrl()); }

void ShellAccounts::refresh() {
  QList<AccountRow> rows;
  QSet<QString> seen;
  const core::AccountServices& services = shell_.accountServices();
  const auto active = services.activeAccountId();
  for (const core::SavedAccount& a : services.accountList().accounts) {
    // A damaged saved list can name an id twice; the chips show its first entry.
    if (seen.contains(a.id)) {
      qWarning().noquote() << "[shell] saved accounts name one id twice; showing its first entry";
      continue;
    }
    seen.insert(a.id);
    rows.append({a.id, core::serverHostPort(a.serverUrl), a.login, active && *active == a.id});
  }
  list_->setItems(std::move(rows));
}

void ShellAccounts::runBusy(QCoro::Task<void> task, const char* what) {
  busy_ = true;
  emit busyChanged();
  [](QPointer<ShellAccounts> self, QCoro::Task<void> t, QString what) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      platform::reportUnhandled(std::current_exception(), what);
    }
    if (!self) co_return;
    self->busy_ = false;
    emit self->busyChanged();
  }(this, keepWhile(shell_.keepAlive(), std::move(task)), QString::fromLatin1(what));
}

void ShellAccounts::signOut() {
  if (busy_) return;
  // The account's outbox goes with it: the user is asked first while anything waits in it.
  const core::OutboxStatus& outbox = *shell_.status()->outbox();
  actions_->askSignOut(outbox.waiting() + outbox.failed());
}

void ShellAccounts::switchAccount(const QString& accountId) {
  if (busy_) return;
  runBusy(shell_.auth().switchAccount(accountId), "[auth] account switch");
}

void ShellAccounts::removeAccount(const QString& accountId) {
  if (busy_ || !shell_.accountServices().accountList().find(accountId)) return;
  runBusy(shell_.auth().removeAccount(accountId), "[auth] account removal");
}

void ShellAccounts::signOutAllAccounts() {
  if (busy_) return;
  runBusy(shell_.auth().signOutAll(), "[auth] sign-out of all accounts");
}

void ShellAccounts::addAccount() {
  if (busy_) return;
  runBusy(
      [](AppShell* shell) -> QCoro::Task<void> {
        QPointer<AppShell> guard(shell);
        const bool started = co_await shell->auth().startAddAccount();
        if (guard && started) shell->router().go(QStringLiteral("/login"));
      }(&shell_),
      "[auth] add account");
}

void ShellAccounts::cancelAddAccount() {
  if (busy_ || !shell_.auth().isAdding()) return;
  runBusy(shell_.auth().cancelAddAccount(), "[auth] cancel adding an account");
}

void ShellAccounts::follow(platform::ProviderContainer& container) {
  container_ = &container;
  // The other signed-in accounts' activity, counted for the accounts whose lines the phone's
  // part names.
  otherActivitySubscription_ = container.listen(
      core::otherAccountsActivityProvider, [this](const core::AccountActivities&) { emit otherActivityChanged(); });
}

void ShellAccounts::forget() {
  otherActivitySubscription_ = {};
  container_ = nullptr;
}

QHash<QString, int> ShellAccounts::otherAccountsUnread() const {
  if (!container_) return {};
  return core::unreadByAccount(container_->read(core::otherAccountsActivityProvider));
}

}  // namespace tarn::shell
