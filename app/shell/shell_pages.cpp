/*
 * Builds the state objects behind the shell's own pages and the list of settings entries the menus
 * show. The diagnostics and permissions factories fill a Deps struct with closures; these run long
 * after the factory has returned, so they check a QPointer before they touch the shell or this
 * object. The onboarding flag links the permissions page to the router: a change of it refreshes
 * the routes, and ending the onboarding stores a done flag and goes home. The two registrations at
 * the end reach the factories through AppShell::instance() and give null without a shell.
 */
#include "app/shell/shell_pages.h"

#include "app/auth/auth_controller.h"
#include "app/auth/ui/diagnostics_state.h"
#include "app/auth/ui/forgot_password_screen_state.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/server_address.h"
#include "app/core/http/api_path.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/router/router.h"
#include "app/platform/screens/screen_states.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"
#include "app/registry/feature_registry.h"
#include "app/shell/app_shell.h"
#include "app/shell/app_shell_core.h"
#include "app/shell/desktop_facilities.h"
#include "app/shell/permissions_panel.h"
#include "app/shell/routes.h"

#include <utility>

#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

namespace tarn::shell {

namespace {

// Everything is taken by value because the coroutine's frame must own its arguments across the
// co_await. The body never reads keep: it is there only to hold the shell's core alive until the
// request is over. A reply without the field gives an empty string.
QCoro::Task<QString> fetchServerVersion(std::shared_ptr<void> keep, std::shared_ptr<platform::HttpClient> client,
                                        QString serverUrl) {
  // A missing client and a failed request both reach the caller as an AuthException.
  if (!client) throw auth::AuthException(types::AuthFailureKind::unreachable, QStringLiteral("no server"));
  std::optional<auth::AuthException> failure;
  try {
    platform::RequestOptions o =
        client->newRequest(QStringLiteral("GET"), core::ApiPath(QStringLiteral("version")).str());
    o.baseUrl = core::combineBaseUrls(client->options()->baseUrl, serverUrl);
    platform::Response reply = co_await client->fetch(std::move(o));
    co_return reply.data.toObject().value(QStringLiteral("server_version")).toString();
  } catch (const platform::HttpException& e) {
    failure = auth::authExceptionOf(e);
  }
  // Reached only through the catch block, since the try block otherwise returns or throws, so the
  // optional holds a value here.
  throw *failure;
}

}  // namespace

ShellPages::ShellPages(AppShell& shell) : QObject(&shell), shell_(shell) {
  // Rows are keyed by entryId. The model lives as long as this object, and later refreshes change
  // its rows, not the pointer, which is why the property can be CONSTANT.
  settingsEntries_ = new SettingsListModel(
      [](const SettingsRow& e) { return e.entryId; },
      {platform::listRole("entryId", &SettingsRow::entryId), platform::listRole("titleKey", &SettingsRow::titleKey),
       platform::listRole("route", &SettingsRow::route), platform::listRole("subtitleKey", &SettingsRow::subtitleKey)},
      this);
  refreshSettings();
}

QObject* ShellPages::newDiagnostics() {
  auth::DiagnosticsState::Deps deps;
  deps.appVersion = shell_.options().version;
  QPointer<AppShell> self(&shell_);
  deps.serverHost = [self]() -> QString {
    if (!self) return {};
    return QUrl(self->accountServices().serverBaseUrl()).host();
  };
  // Runs each time the state object asks for its inputs, not now, so it reads the server and
  // sign-in of that moment. The captured core keeps the services alive, while self tells whether
  // the shell still exists; if not, the inputs stay at their defaults.
  deps.inputs = [self, core = shell_.keepAlive()]() {
    auth::DiagnosisInputs in;
    if (!self) return in;
    core::AccountServices* services = &self->accountServices();
    in.serverAddress = core::normalizeServerUrl(services->serverBaseUrl());
    in.auth = self->auth().state();
    // Address and client are fixed when the inputs are gathered. An address that cannot be
    // normalized becomes an empty string.
    in.fetchServerVersion = [core, client = services->mainClients().main, url = in.serverAddress.value_or(QString())] {
      return fetchServerVersion(core, client, url);
    };
    // Without a feature that keeps a SIP device, there is none and no profile to read.
    in.loadDevice = []() -> QCoro::Task<std::optional<auth::DiagStoredDevice>> { co_return std::nullopt; };
    in.fetchSipProfile = []() -> QCoro::Task<auth::DiagProfile> { co_return auth::DiagProfile{}; };
    // Without a feature that runs a phone line, the line counts as not registered.
    in.phone = [] { return auth::DiagPhone{}; };
    // Sources run after the defaults above are set, so a feature replaces just the fields it
    // knows. If two set the same field, the later one wins.
    for (const DiagnosisSource& source : FeatureRegistry::instance().run().diagnosisSources())
      source(in, *services, core);
    return in;
  };
  // No parent: the page that asked owns it.
  return new auth::DiagnosticsState(std::move(deps));
}

auth::ForgotPasswordScreenState* ShellPages::newForgotPasswordState() {
  return shell_.signInState().newForgotPassword();
}

PermissionsPanelState* ShellPages::newPermissionsState() {
  PermissionsPanelState::Deps deps;
  deps.probe = &desktopFacility;  // desktop_facilities.h
  // Copied once: a later change of the flag does not reach a state object that already exists.
  deps.onboardingDue = onboardingDue_;
  QPointer<ShellPages> self(this);
  deps.endOnboarding = [self] {
    if (self) self->endPermissionOnboarding();
  };
  return new PermissionsPanelState(std::move(deps));
}

void ShellPages::setPermissionOnboardingDue(bool due) {
  if (onboardingDue_ == due) return;
  // Set before the refresh, so whatever asks for the flag during it reads the new value.
  onboardingDue_ = due;
  shell_.router().refresh();
}

void ShellPages::endPermissionOnboarding() {
  // Cleared directly, not through the setter, which would add a router refresh just before the
  // navigation below.
  onboardingDue_ = false;
  // The write is detached, so going home does not wait for the store. The lambda takes the store
  // as a parameter and captures nothing: captures would die with the temporary lambda, while
  // parameters live in the coroutine's frame.
  platform::detach(keepWhile(shell_.keepAlive(),
                             [](core::SecureStore* store) -> QCoro::Task<void> {
                               QCoro::Task<bool> storing = platform::stepOrNote(
                                   [store] {
                                     return store->write(QStringLiteral("velk.onboarding.wizard_done"),
                                                         QStringLiteral("1"));
                                   },
                                   "shell", "The flag only spares a later run the page; the user goes on regardless.");
                               (void)co_await std::move(storing);
                             }(&shell_.secureStore())),
                   QStringLiteral("[shell] storing the onboarding flag"));
  shell_.router().go(QStringLiteral("/home"));
}

void ShellPages::follow(platform::ProviderContainer& container) {
  // The callback does nothing because holding the subscription is the whole purpose.
  permissionsSubscription_ = container.listen(types::permissionsProvider, [](const types::PermissionState&) {});
}

void ShellPages::forget() { permissionsSubscription_ = {}; }

void ShellPages::refreshSettings() {
  // May be null. Entries with a shownWhen condition are then left out, unconditional ones are
  // listed, and subtitles stay empty.
  platform::ProviderContainer* c = platform::ViewModel::defaultContainer();
  QList<SettingsRow> rows;
  // The menu holds the entries that open a page: no control shown in place, no place whose
  // page is not built.
  for (const SettingsEntry& e : FeatureRegistry::instance().settingsRows().list()) {
    if (e.kind == SettingsRowKind::control || e.route.isEmpty()) continue;
    // The page is looked up by path alone: a route "/settings/help?from=menu" is checked as
    // "/settings/help", but the row keeps the full route.
    if (builtPageFor(FeatureRegistry::instance(), QUrl(e.route).path()).isEmpty()) continue;
    if (!e.shownWhen || (c && e.shownWhen(*c)))
      rows.append({e.id, e.titleKey, e.route, e.subtitleKey && c ? e.subtitleKey(*c) : QString()});
  }
  settingsEntries_->setItems(std::move(rows));
}

}  // namespace tarn::shell

// Seeded from the sign-in form (none without a shell: a plain state with the kept values).
TARN_SCREEN_STATE(ForgotPasswordScreen) {
  auto* shell = tarn::shell::AppShell::instance();
  return shell ? shell->pages()->newForgotPasswordState() : nullptr;
}

TARN_SCREEN_STATE(PermissionsPanel) {
  auto* shell = tarn::shell::AppShell::instance();
  return shell ? shell->pages()->newPermissionsState() : nullptr;
}
