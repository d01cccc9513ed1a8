#include "app/shell/app_shell.h"
#include "app/shell/app_shell_core.h"

#include "app/auth/auth_controller.h"
#include "app/auth/recovery_codes.h"
#include "app/auth/ui/external_sign_in.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/offline_folder.h"
#include "app/core/accounts/secret_service_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/media_cache.h"
#include "app/core/offline/net_state.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/platform/state/provider.h"
#include "app/registry/adaptive_sheet.h"
#include "app/registry/feature_registry.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_pages.h"
#include "app/shell/shell_session_parts.h"
#include "app/shell/shell_status.h"
#include "app/shell/shell_texts.h"

#include <utility>

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlEngine>

namespace tarn::shell {

namespace {

AppShell* gInstance = nullptr;

}  // namespace

AppShell::Core::~Core() {
  external.reset();
  signIn.reset();
  auth.reset();
  recovery.reset();
  services.reset();
  store.reset();
}

namespace {

QCoro::Task<void> runAccountRemovals(core::AccountServices* services, QString accountId) {
  for (const AccountRemoval& removal : FeatureRegistry::instance().run().accountRemovals()) {
    QCoro::Task<void> removing = removal(*services, accountId);
    co_await std::move(removing);
  }
}

}  // namespace

QString flavourLabel(types::AppFlavor flavor) {
  switch (flavor) {
    case types::AppFlavor::dev:
      return QStringLiteral("Dev");
    case types::AppFlavor::staging:
      return QStringLiteral("Staging");
    case types::AppFlavor::prod:
      break;
  }
  return {};
}

QString flavourName(types::AppFlavor flavor) { return types::memberName(flavor); }

AppShell::AppShell(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  Q_ASSERT(!gInstance);
  gInstance = this;
  std::shared_ptr<core::KeyStoreBackend> backend = options_.keyStore;
  if (!backend) backend = std::make_shared<core::SecretServiceKeyStore>();
  core_ = std::make_shared<Core>();
  core_->store = std::make_shared<core::SecureStore>(std::move(backend));
  // A key store that refuses or does not answer a write (a keyring prompt not answered yet)
  // keeps the sign-in in memory rather than failing it, and saves it once the store answers;
  // the status tells the user meanwhile.
  core_->store->setKeepForRunOnWriteFailure(true);
  core_->services = std::make_unique<core::AccountServices>(core_->store);
  core_->recovery = std::make_unique<auth::RecoveryCodesHolder>();
  auth::AuthController::Hooks hooks;
  hooks.setRecoveryCodes = [r = core_->recovery.get()](QStringList codes) { r->setCodes(std::move(codes)); };
  // What the features undo on the account's server (its SIP device), in their order.
  hooks.unregisterSipDevice = [s = core_->services.get()](QString id) { return runAccountRemovals(s, std::move(id)); };
  core_->auth = std::make_unique<auth::AuthController>(*core_->services, std::move(hooks));
  core_->auth->setOfflineRoot(core::defaultOfflineRoot());
  core_->auth->setMediaCacheRoot(core::defaultMediaCacheRoot());
  core_->auth->setEncryptionStateRoot(core::defaultEncryptionStateRoot());
  core_->signIn = std::make_unique<auth::SignInScreenState>(*core_->auth, *core_->services);
  // The sign-in screen's state lives as long as the shell, started before the first frame.
  core_->signIn->start();
  core_->external = std::make_unique<auth::ExternalSignIn>(*core_->auth, options_.version, [](const QUrl& url) {
    if (!QDesktopServices::openUrl(url)) {
      qInfo().noquote() << "[link] not opened: no application accepted" << url.scheme();
      return false;
    }
    return true;
  });
  core_->signIn->setExternalSignIn(core_->external.get());
  store_ = core_->store.get();
  services_ = core_->services.get();
  recovery_ = core_->recovery.get();
  auth_ = core_->auth.get();
  signIn_ = core_->signIn.get();
  sessionParts_ = std::make_unique<ShellSessionParts>(*this);
  stepUp_ = new auth::StepUpPrompter(this);
  sheets_ = new AdaptiveSheets(this);
  texts_ = new ShellTexts(*this);
  connect(texts_, &ShellTexts::changed, this, &AppShell::textsChanged);
  connect(texts_, &ShellTexts::brandingChanged, this, &AppShell::brandingChanged);
  status_ = new ShellStatus(*this);
  connect(status_, &ShellStatus::changed, this, &AppShell::netStateChanged);
  connect(status_, &ShellStatus::callUnderWayChanged, this, &AppShell::callUnderWayChanged);
  pages_ = new ShellPages(*this);

  navigation_ = new ShellNavigation(*this);

  // Made before the shell follows the sign-in: what shows who is signed in changes first.
  accounts_ = new ShellAccounts(*this);
  connect(accounts_, &ShellAccounts::changed, this, &AppShell::authChanged);
  connect(accounts_, &ShellAccounts::accountsChanged, this, &AppShell::accountsChanged);
  connect(accounts_, &ShellAccounts::busyChanged, this, &AppShell::busyChanged);
  connect(accounts_, &ShellAccounts::otherActivityChanged, this, &AppShell::otherAccountsActivityChanged);
  connect(auth_, &auth::AuthController::stateChanged, this, &AppShell::onAuthChanged);
  connect(recovery_, &auth::RecoveryCodesHolder::codesChanged, this, [this] { router().refresh(); });
}

AppShell::~AppShell() {
  sessionParts_->stop();
  // The container may go before the sign-in objects that tasks keep alive.
  recoverySubscription_ = {};
  pages_->forget();
  status_->forget();
  accounts_->forget();
  navigation_->forget();
  codesContainer_ = nullptr;
  auth_->setProviderContainer(nullptr);
  delete std::exchange(accounts_, nullptr);
  delete std::exchange(navigation_, nullptr);
  delete std::exchange(pages_, nullptr);
  delete std::exchange(status_, nullptr);
  delete std::exchange(texts_, nullptr);
  if (gInstance == this) gInstance = nullptr;
}

AppShell* AppShell::instance() { return gInstance; }

void AppShell::setWindowShown() {
  if (std::exchange(windowShown_, true)) return;
  sessionParts_->tellWindowShown();
  emit windowShownChanged();
}

AppShell* AppShell::create(QQmlEngine* engine, QJSEngine*) {
  if (!gInstance) {
    // A screen shown without the entry point (the gallery, a component test): a shell of its
    // own that keeps everything in memory and never starts, so its router stays on "/".
    Options options;
    options.keyStore = std::make_shared<core::MemoryKeyStore>();
    auto* shell = new AppShell(std::move(options), engine);
    shell->setWindowShown();  // no entry point waits for a first frame here
    platform::detach(shell->texts()->load(), QStringLiteral("[shell] texts"));
  }
  QQmlEngine::setObjectOwnership(gInstance, QQmlEngine::CppOwnership);
  return gInstance;
}

auth::ExternalSignIn& AppShell::externalSignIn() const { return *core_->external; }
std::shared_ptr<void> AppShell::keepAlive() const { return core_; }

platform::Router& AppShell::router() const { return navigation_->router(); }
auth::SignInScreenState* AppShell::signInObject() const { return signIn_; }
auth::RecoveryCodesHolder* AppShell::recoveryObject() const { return recovery_; }

auth::StepUpPrompter* AppShell::stepUpObject() const { return stepUp_; }

QCoro::Task<void> AppShell::start() {
  QPointer<AppShell> self(this);
  const std::shared_ptr<Core> keep = core_;
  co_await texts_->load();
  if (!self) co_return;
  co_await auth_->start();
  if (!self) co_return;
  // The link sign-in may have named a server before the saved one was read.
  if (!signIn_->invited()) signIn_->serverField()->resetFromCurrent();
  router().refresh();
}

void AppShell::onAuthChanged() {
  const auth::AuthState& state = auth_->state();
  if (const auto* out = std::get_if<auth::AuthSignedOut>(&state)) {
    signIn_->clearCredentials();
    if (!signIn_->invited()) signIn_->serverField()->resetFromCurrent();
    if (out->error) signIn_->showNotice(out->error->kind);
  }
  router().refresh();
  // A session that starts (restored or new) checks that its server is there.
  const bool session = auth::hasUserSession(state);
  if (session && !hadUserSession_) status_->netState().startProbe();
  if (!session) status_->netState().reset();
  hadUserSession_ = session;
  sessionParts_->tellSession();
  if (session) navigation_->openPending();
}

void AppShell::attachContainer(platform::ProviderContainer& container, const RunServices& run) {
  stepUp_->setContainer(&container);
  // A sign-in's recovery codes go to the container's provider; the recovery-codes page follows
  // it, and keeping them clears it.
  auth_->setProviderContainer(&container);
  codesContainer_ = &container;
  navigation_->follow(container);
  recoverySubscription_ = container.listen(
      auth::recoveryCodesProvider, [this](const QStringList& codes) { recovery_->setCodes(codes); },
      platform::ListenOptions{true});
  connect(recovery_, &auth::RecoveryCodesHolder::codesChanged, this, [this] {
    if (codesContainer_ && recovery_->codes().isEmpty() &&
        !codesContainer_->read(auth::recoveryCodesProvider).isEmpty())
      codesContainer_->readNotifier(auth::recoveryCodesProvider).setCodes({});
  });
  pages_->follow(container);
  status_->follow(container);
  // The features' services for the run, in their registered order (session_part.h).
  sessionParts_->start(container, run);
  accounts_->follow(container);
  // The texts from now on come with the server's layers, languages, revision and profile.
  texts_->follow(container);
}

}  // namespace tarn::shell
