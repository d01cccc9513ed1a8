// Who is signed in as the shell shows it, and signing out, switching, adding and removing accounts.
#include "app/shell/app_shell.h"
#include "app/shell/app_shell_core.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <algorithm>
#include <utility>
#include "app/auth/auth_controller.h"
#include "app/auth/ui/account_actions.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/server_address.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/outbox_status.h"
#include "app/core/realtime/other_accounts_activity.h"
#include "app/platform/router/router.h"
#include "app/platform/state/provider.h"
#include "app/shell/shell_status.h"

namespace tarn::shell {

bool AppShell::addingAccount() const { return auth_->isAdding(); }

bool AppShell::signedIn() const { return auth::isSignedIn(auth_->state()); }

QString AppShell::loginName() const {
  if (const auto* in = std::get_if<auth::AuthSignedIn>(&auth_->state()); in && !in->loginName.isEmpty())
    return in->loginName;
  const auto account = services_->accountList().find(services_->activeAccountId());
  return account ? account->login : QString();
}

QString AppShell::serverDisplay() const { return core::serverHostPort(services_->serverBaseUrl()); }

void AppShell::refreshAccounts() {
  QList<AccountRow> rows;
  QSet<QString> seen;
  const auto active = services_->activeAccountId();
  for (const core::SavedAccount& a : services_->accountList().accounts) {
    // A damaged saved list can name an id twice; the chips show its first entry.
    if (seen.contains(a.id)) {
      qWarning().noquote() << "[shell] saved accounts name one id twice; showing its first entry";
      continue;
    }
    seen.insert(a.id);
    rows.append({a.id, core::serverHostPort(a.serverUrl), a.login, active && *active == a.id});
  }
  accounts_->setItems(std::move(rows));
}

void AppShell::runBusy(QCoro::Task<void> task, const char* what) {
  busy_ = true;
  emit busyChanged();
  [](QPointer<AppShell> self, QCoro::Task<void> t, QString what) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      platform::reportUnhandled(std::current_exception(), what);
    }
    if (!self) co_return;
    self->busy_ = false;
    emit self->busyChanged();
  }(this, keepWhile(core_, std::move(task)), QString::fromLatin1(what));
}

void AppShell::signOut() {
  if (busy_) return;
  // The account's outbox goes with it: the user is asked first while anything waits in it.
  const core::OutboxStatus& outbox = *status_->outbox();
  accountActions_->askSignOut(outbox.waiting() + outbox.failed());
}

void AppShell::switchAccount(const QString& accountId) {
  if (busy_) return;
  runBusy(auth_->switchAccount(accountId), "[auth] account switch");
}

void AppShell::removeAccount(const QString& accountId) {
  if (busy_ || !services_->accountList().find(accountId)) return;
  runBusy(auth_->removeAccount(accountId), "[auth] account removal");
}

void AppShell::signOutAllAccounts() {
  if (busy_) return;
  runBusy(auth_->signOutAll(), "[auth] sign-out of all accounts");
}

void AppShell::addAccount() {
  if (busy_) return;
  runBusy(
      [](AppShell* self) -> QCoro::Task<void> {
        QPointer<AppShell> guard(self);
        const bool started = co_await self->auth_->startAddAccount();
        if (guard && started) self->router_->go(QStringLiteral("/login"));
      }(this),
      "[auth] add account");
}

void AppShell::cancelAddAccount() {
  if (busy_ || !auth_->isAdding()) return;
  runBusy(auth_->cancelAddAccount(), "[auth] cancel adding an account");
}

void AppShell::onAuthChanged() {
  emit authChanged();
  emit accountsChanged();
  const auth::AuthState& state = auth_->state();
  if (const auto* out = std::get_if<auth::AuthSignedOut>(&state)) {
    signIn_->clearCredentials();
    if (!signIn_->invited()) signIn_->resetServerFromCurrent();
    if (out->error) signIn_->showNotice(out->error->kind);
  }
  router_->refresh();
  // A session that starts (restored or new) checks that its server is there.
  const bool session = auth::hasUserSession(state);
  if (session && !hadUserSession_) status_->netState().startProbe();
  if (!session) status_->netState().reset();
  hadUserSession_ = session;
  tellSession();
  if (session) {
    const QStringList waiting = std::exchange(pendingNavigation_, {});
    for (const QString& location : waiting) openDeepLink(location);
  }
}

QHash<QString, int> AppShell::otherAccountsUnread() const {
  if (!codesContainer_) return {};
  return core::unreadByAccount(codesContainer_->read(core::otherAccountsActivityProvider));
}

}  // namespace tarn::shell
