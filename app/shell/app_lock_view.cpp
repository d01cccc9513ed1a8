/*
 * Wires an AppLockController to the running app and mirrors its state to QML. The constructor
 * hands the controller its dependencies as closures (settings storage, policy, password check,
 * device authentication), then feeds it sign-in and lifecycle changes and relays its signals. User
 * actions start coroutines that are detached, so results come back through changed, busyChanged
 * and deviceChanged rather than return values. A device prompt takes a second path: the
 * conversation object raises questions and messages, which are cached here for the lock screen,
 * and answer() or cancelPrompt() go back to it.
 */
#include "app/shell/app_lock_view.h"

#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/deviceauth/device_owner_auth.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/view_model.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_status.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>

namespace tarn::shell {

namespace {

const QString kEnabledKey = QStringLiteral("velk.app_lock.enabled");
const QString kTimeoutKey = QStringLiteral("velk.app_lock.timeout");

AppLockView* gInstance = nullptr;

// The by-value keep sits in the coroutine frame, so the store behind the raw pointer stays alive
// across both reads even if the shell goes meanwhile.
QCoro::Task<AppLockSettings> loadSettings(std::shared_ptr<void> keep, core::SecureStore* store) {
  AppLockSettings s;
  const std::optional<QString> enabled = co_await store->read(kEnabledKey);
  const std::optional<QString> timeout = co_await store->read(kTimeoutKey);
  // An absent entry is an empty optional, which compares unequal to "true", so a first run loads
  // as disabled.
  s.enabled = enabled == QStringLiteral("true");
  // A missing or unrecognised name leaves the default delay of AppLockSettings in place.
  if (timeout)
    if (const auto t = types::fromName<types::AppLockTimeout>(*timeout)) s.timeout = *t;
  co_return s;
}

QCoro::Task<void> saveSettings(std::shared_ptr<void> keep, core::SecureStore* store, AppLockSettings s) {
  co_await store->write(kEnabledKey, s.enabled ? QStringLiteral("true") : QStringLiteral("false"));
  // Stored as the member name, which loadSettings turns back with fromName; renaming an enum
  // member would make saved delays fall back to the default.
  co_await store->write(kTimeoutKey, types::memberName(s.timeout));
}

QCoro::Task<bool> fetchPolicy(std::shared_ptr<void> keep, core::AccountServices* services) {
  core::ApiClient api = services->apiClient();
  co_return co_await auth::appLockPolicy(api, services->accountStore());
}

// The run's PAM service (tests put in their own through the run's container).
platform::DeviceAuthService deviceService() {
  platform::ProviderContainer* container = platform::ViewModel::defaultContainer();
  // Looked up on each call, so a container set after the view was built is still used; without
  // one, a default-constructed service is returned.
  return container ? container->read(platform::deviceAuthServiceProvider) : platform::DeviceAuthService{};
}

}  // namespace

AppLockView::AppLockView(AppShell& shell, QObject* parent) : QObject(parent), keep_(shell.keepAlive()), shell_(&shell) {
  core::SecureStore* store = &shell.secureStore();
  core::AccountServices* services = &shell.accountServices();
  auth::AuthController* auth = &shell.auth();
  // Copied into the storage and policy closures, which pass it on to their coroutines: store and
  // services point into the shell's shared core.
  const std::shared_ptr<void> keep = keep_;
  AppLockController::Deps deps;
  deps.clock = &platform::systemClock();
  deps.loadSettings = [keep, store] { return loadSettings(keep, store); };
  deps.saveSettings = [keep, store](AppLockSettings s) { return saveSettings(keep, store, s); };
  deps.policy = [keep, services] { return fetchPolicy(keep, services); };
  // A session restored at start may carry no login name; the saved account has it.
  deps.checkPassword = [&shell, services](QString password, std::optional<QString> code) {
    // The login name is read at each check, not captured, so it follows a change of account.
    return auth::checkAccountPassword(services->authApi(), shell.accounts()->loginName(), std::move(password),
                                      std::move(code));
  };
  // Made before the controller, because the deviceOwner closure captures its address.
  conversation_ = std::make_unique<platform::DeviceOwnerConversation>();
  platform::DeviceOwnerConversation* conversation = conversation_.get();
  deps.deviceOwner = [conversation](QString) {
    return platform::authenticateDeviceOwner(deviceService(), conversation);
  };
  controller_ = std::make_unique<AppLockController>(std::move(deps));
  connect(conversation, &platform::DeviceOwnerConversation::asked, this, [this](const QString& prompt, bool secret) {
    question_ = prompt.trimmed();
    // Trimming comes first so that a trailing space cannot hide the colon: "Password: " becomes
    // "Password".
    if (question_.endsWith(u':')) question_.chop(1);
    questionSecret_ = secret;
    emit deviceChanged();
  });
  connect(conversation, &platform::DeviceOwnerConversation::told, this, [this](const QString& message, bool) {
    deviceMessage_ = message.trimmed();
    emit deviceChanged();
  });
  connect(conversation, &platform::DeviceOwnerConversation::askingChanged, this, &AppLockView::deviceChanged);
  // A lock that opened or a sign-out ends a question left open.
  connect(controller_.get(), &AppLockController::stateChanged, this, [this] {
    if (!controller_->engaged()) conversation_->cancel();
  });
  // Connected after the cancelling slot above; Qt runs slots in connection order, so an open
  // question is cancelled before QML hears of the change.
  connect(controller_.get(), &AppLockController::stateChanged, this, &AppLockView::changed);
  connect(controller_.get(), &AppLockController::busyChanged, this, &AppLockView::busyChanged);
  connect(auth, &auth::AuthController::stateChanged, this, [this, auth] { controller_->onAuthState(auth->state()); });
  // The lock's hook lives as long as the root: it observes the app's lifecycle hub.
  connect(&platform::AppLifecycleHub::instance(), &platform::AppLifecycleHub::changed, this,
          [this](platform::AppLifecycle s) { controller_->onLifecycle(s); });
  // A call that rings or runs while locked gets the window for its own panel.
  connect(&shell, &AppShell::callUnderWayChanged, this, [this] { setCallActivity(shell_->status()->callUnderWay()); });
  // The signal reports later changes, so a call already under way has to be read once here.
  callActivity_ = shell.status()->callUnderWay();
  // Started after the connections are made, so state changes during the build are relayed; the
  // current sign-in state is passed because stateChanged won't repeat it.
  platform::detach(controller_->build(auth->state()), QStringLiteral("[app-lock] start"));
  gInstance = this;
}

AppLockView::~AppLockView() {
  // The check keeps a newer instance registered when an older one is destroyed after it.
  if (gInstance == this) gInstance = nullptr;
}

AppLockView* AppLockView::create(QQmlEngine* engine, QJSEngine* js) {
  AppShell* shell = AppShell::instance();
  // QML may ask for this singleton before Shell, in which case the shell is made here first.
  if (!shell) shell = AppShell::create(engine, js);
  return new AppLockView(*shell);  // the engine owns a singleton it was handed
}

AppLockView* AppLockView::instance() { return gInstance; }

QString AppLockView::timeout() const { return types::memberName(controller_->state().timeout); }

QString AppLockView::loginName() const {
  return auth::isSignedIn(controller_->authState()) ? shell_->accounts()->loginName() : QString();
}

void AppLockView::setCallActivity(bool active) {
  if (active == callActivity_) return;
  callActivity_ = active;
  emit changed();
}

AppLockCover AppLockView::cover() const {
  // Computed afresh from sign-in, lock and call state, so nothing cached can go stale; a change of
  // call activity must emit changed for QML to read it again.
  return appLockCover(auth::isSignedIn(controller_->authState()), controller_->state().locked, callActivity_);
}

QVariantList AppLockView::timeoutOptions() const {
  static const std::pair<types::AppLockTimeout, const char*> options[] = {
      {types::AppLockTimeout::immediately, "immediately"},
      {types::AppLockTimeout::oneMinute, "one_minute"},
      {types::AppLockTimeout::fiveMinutes, "five_minutes"},
      {types::AppLockTimeout::fifteenMinutes, "fifteen_minutes"}};
  QVariantList out;
  // The value is what setTimeout() accepts back, while the label uses its own key: oneMinute gets
  // "app.app_lock.timeout_option.one_minute".
  for (const auto& [member, key] : options)
    out.append(
        QVariantMap{{QStringLiteral("value"), types::memberName(member)},
                    {QStringLiteral("labelKey"), QStringLiteral("app.app_lock.timeout_option.") + QLatin1String(key)}});
  return out;
}

void AppLockView::unlock(const QString& password, const QString& code) {
  std::optional<QString> c;
  // A blank code is passed as no code at all, and " 123456 " as "123456"; the password goes
  // through untrimmed, since spaces may belong to it.
  if (!code.trimmed().isEmpty()) c = code.trimmed();
  platform::detach(controller_->unlock(password, std::move(c)), QStringLiteral("[app-lock] unlock"));
}

bool AppLockView::deviceUnlock() const { return platform::deviceAuthAvailable(deviceService()); }

bool AppLockView::asking() const { return conversation_->asking(); }

void AppLockView::promptAfterFrame(const QString& reason) {
  // The view may be destroyed before the next frame, and the callback then does nothing.
  QPointer<AppLockView> self(this);
  platform::afterNextFrame([self, reason] {
    if (self) self->prompt(reason);
  });
}

void AppLockView::prompt(const QString& reason) {
  // One authentication at a time: a repeated request while one runs is dropped, not queued.
  if (!controller_->engaged() || authenticating_) return;
  platform::detach(runPrompt(reason), QStringLiteral("[app-lock] device unlock"));
}

QCoro::Task<void> AppLockView::runPrompt(QString reason) {
  QPointer<AppLockView> self(this);
  // QCoro tasks run eagerly up to their first suspension, so the flag is set before prompt()
  // returns and a second call sees it.
  authenticating_ = true;
  question_.clear();
  deviceMessage_.clear();
  emit deviceChanged();
  QCoro::Task<void> authenticating = controller_->authenticate(std::move(reason));
  co_await std::move(authenticating);
  // The view can be destroyed during the wait; members must not be touched before this check.
  if (!self) co_return;
  authenticating_ = false;
  // The last device message is kept, so an error stays readable until the next prompt clears it.
  question_.clear();
  emit deviceChanged();
}

void AppLockView::answer(const QString& text) { conversation_->answer(text); }

void AppLockView::cancelPrompt() { conversation_->cancel(); }

void AppLockView::setEnabled(bool enabled) {
  platform::detach(controller_->setEnabled(enabled), QStringLiteral("[app-lock] setting"));
}

void AppLockView::setTimeout(const QString& member) {
  const auto t = types::fromName<types::AppLockTimeout>(member);
  // An unknown name leaves the current delay unchanged.
  if (!t) {
    qWarning() << "[app-lock] unknown delay" << member;
    return;
  }
  platform::detach(controller_->setTimeout(*t), QStringLiteral("[app-lock] delay"));
}

}  // namespace tarn::shell
