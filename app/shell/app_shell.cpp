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
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/provider.h"
#include "app/registry/adaptive_sheet.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"
#include "app/shell/links.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_pages.h"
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
  for (const AccountRemoval& removal : FeatureRegistry::instance().accountRemovals()) {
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
  stopSessionParts();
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
  for (const auto& part : sessionParts_) part->windowShown();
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

RunServices AppShell::runServices(std::optional<QUrl> launchLink) const {
  RunServices run;
  run.accounts = services_;
  run.offline = &status_->offline();
  run.auth = auth_;
  run.signIn = signIn_;
  run.keepAlive = core_;
  run.launchLink = std::move(launchLink);
  const QPointer<LinkHub> hub(&navigation_->links());
  run.listenAppLinks = [hub](std::function<void(const QUrl&)> listener) -> std::function<void()> {
    if (!hub) return [] {};
    const QMetaObject::Connection c = QObject::connect(hub.data(), &LinkHub::appLink, hub.data(), listener);
    return [c] { QObject::disconnect(c); };
  };
  return run;
}

std::vector<platform::Override> featureOverrides(const RunServices& run) {
  std::vector<platform::Override> overrides;
  for (const SessionPartEntry& entry : FeatureRegistry::instance().sessionParts()) {
    if (!entry.overrides) continue;
    for (platform::Override& o : entry.overrides(run)) overrides.push_back(std::move(o));
  }
  return overrides;
}

void AppShell::startSessionParts(platform::ProviderContainer& container, const RunServices& run) {
  for (const SessionPartEntry& entry : FeatureRegistry::instance().sessionParts()) {
    if (!entry.make) continue;
    if (std::unique_ptr<SessionPart> part = entry.make(container, run)) sessionParts_.push_back(std::move(part));
  }
  // A session restored, or a window shown, before the container came is told now.
  if (sessionAccount_)
    for (const auto& part : sessionParts_) part->signedIn(*sessionAccount_);
  if (windowShown_)
    for (const auto& part : sessionParts_) part->windowShown();
  lifecycleSubscription_ = platform::AppLifecycleHub::instance().observe([this](platform::AppLifecycle state) {
    for (const auto& part : sessionParts_) part->lifecycleChanged(state);
  });
}

void AppShell::stopSessionParts() {
  lifecycleSubscription_ = {};
  // Later parts may use what earlier ones started: they go first.
  while (!sessionParts_.empty()) sessionParts_.pop_back();
}

std::vector<platform::Promise<void>> AppShell::startupWaits() const {
  std::vector<platform::Promise<void>> waits;
  for (const auto& part : sessionParts_)
    if (std::optional<platform::Promise<void>> wait = part->startupWait()) waits.push_back(std::move(*wait));
  return waits;
}

void AppShell::tellSession() {
  const auth::AuthState& state = auth_->state();
  if (!auth::hasUserSession(state)) {
    // A switch passes through a signed-out state on its way to the other account: the parts
    // hear of the switch when it lands, or of the end if it lands signed out.
    if (const auto* out = std::get_if<auth::AuthSignedOut>(&state); out && out->switching) return;
    if (!std::exchange(sessionAccount_, std::nullopt)) return;
    for (const auto& part : sessionParts_) part->signedOut();
    return;
  }
  const QString account = services_->activeAccountId().value_or(QString());
  if (sessionAccount_ == account) return;
  const bool switched = sessionAccount_.has_value();
  sessionAccount_ = account;
  for (const auto& part : sessionParts_) {
    if (switched)
      part->accountSwitched(account);
    else
      part->signedIn(account);
  }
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
  tellSession();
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
  startSessionParts(container, run);
  accounts_->follow(container);
  // The texts from now on come with the server's layers, languages, revision and profile.
  texts_->follow(container);
}

}  // namespace tarn::shell
