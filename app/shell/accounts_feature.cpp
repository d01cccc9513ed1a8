// The account screens' places: the accounts page (the accounts section, sign-out of all
// accounts and the other accounts' calls) and one settings page per account, both reached
// from the shell's account menu; their state objects read the run's shell.
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/ui/accounts_screen_state.h"
#include "app/platform/screens/screen_states.h"
#include "app/registry/feature_registry.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_texts.h"

namespace {

tarn::platform::ScreenState* makeAccountsState() {
  using tarn::core::AccountsScreenState;
  auto* shell = tarn::shell::AppShell::instance();
  if (!shell) return new AccountsScreenState({});
  AccountsScreenState::Deps deps;
  QPointer<tarn::shell::AppShell> guard(shell);
  deps.accounts = [guard] { return guard ? guard->accountServices().accountList() : tarn::core::AccountList(); };
  deps.activeId = [guard]() -> std::optional<QString> {
    return guard ? guard->accountServices().activeAccountId() : std::nullopt;
  };
  deps.text = [guard](const QString& key, const QVariantMap& args) {
    return guard ? guard->texts()->text(key, 0, args) : key;
  };
  deps.calls = tarn::core::accountCallsSource();
  deps.unread = [guard] { return guard ? guard->accounts()->otherAccountsUnread() : QHash<QString, int>(); };
  deps.startAddAccount = [guard] {
    if (guard) guard->accounts()->addAccount();
  };
  deps.switchAccount = [guard](const QString& id) {
    if (guard) guard->accounts()->switchAccount(id);
  };
  deps.removeAccount = [guard](const QString& id) {
    if (guard) guard->accounts()->removeAccount(id);
  };
  deps.signOutAll = [guard] {
    if (guard) guard->accounts()->signOutAllAccounts();
  };
  auto* state = new AccountsScreenState(std::move(deps));
  QObject::connect(shell, &tarn::shell::AppShell::accountsChanged, state, &AccountsScreenState::refresh);
  QObject::connect(shell, &tarn::shell::AppShell::authChanged, state, &AccountsScreenState::refresh);
  QObject::connect(shell, &tarn::shell::AppShell::textsChanged, state, &AccountsScreenState::refresh);
  QObject::connect(shell, &tarn::shell::AppShell::otherAccountsActivityChanged, state, &AccountsScreenState::refresh);
  return state;
}

}  // namespace

TARN_SCREEN_STATE(AccountsSection) { return makeAccountsState(); }

TARN_FEATURE(accounts) {
  r.addRoute({QStringLiteral("/settings/accounts"), QStringLiteral("qrc:/Tarn/Core/AccountsPage.qml"), false});
  r.addRoute(
      {QStringLiteral("/settings/accounts/:id"), QStringLiteral("qrc:/Tarn/Core/AccountSettingsPage.qml"), false});
  // The account's forwarding and blocklist pages belong to the settings; until they exist
  // these places show the placeholder page.
  r.reserveRoute(QStringLiteral("/settings/forwarding"));
  r.reserveRoute(QStringLiteral("/settings/blocklist"));
  r.settingsRows().add(
      {QStringLiteral("accounts"), QStringLiteral("app.accounts.title"), QStringLiteral("/settings/accounts"), 10});
  // Texts of the rows that lead to other settings pages and of the line status, until the
  // shipped catalogue has them.
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.setmap.account_calls"), QStringLiteral("Calls")},
        {QStringLiteral("app.panels.forwarding"), QStringLiteral("Call forwarding")},
        {QStringLiteral("app.settings.calls.forwarding_hint"), QStringLiteral("Where calls go when you do not answer")},
        {QStringLiteral("app.blocklist.title"), QStringLiteral("Blocked numbers")},
        {QStringLiteral("app.blocklist.settings_hint"), QStringLiteral("Numbers that cannot reach you")},
        {QStringLiteral("app.hub.tab.voicemail"), QStringLiteral("Voicemail")},
        {QStringLiteral("app.setmap.voicemail_hint"), QStringLiteral("Messages and greetings")},
        {QStringLiteral("app.phone.status.provisioning"), QStringLiteral("Setting up the phone")},
        {QStringLiteral("app.phone.status.registered"), QStringLiteral("Ready for calls")},
        {QStringLiteral("app.phone.status.registering"), QStringLiteral("Connecting the phone")},
        {QStringLiteral("app.phone.status.unregistered"), QStringLiteral("Phone offline")},
    };
  });
}
