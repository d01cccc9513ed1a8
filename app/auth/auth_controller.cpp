#include "app/auth/auth_controller.h"

#include "app/auth/recovery_codes.h"
#include "app/core/accounts/account_storage.h"
#include "app/core/accounts/offline_folder.h"
#include "app/core/accounts/server_address.h"
#include "app/core/accounts/session_store.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

namespace tarn::auth {

namespace {

Q_LOGGING_CATEGORY(lcAuth, "tarn.auth")

const QString kServerUrlKey = QStringLiteral("velk.server_url");
constexpr qint64 kRefreshAheadMs = 30'000;

// Sign-in and sign-out go on past a failed best-effort step (a key store item that cannot be
// read or removed, a hook, a cleanup, a server logout); the step's failure is noted once and
// the caller learns whether it ran. Texts here hold no secret (AuthException texts hold none).
template <typename F>
QCoro::Task<bool> bestEffort(F step, const char* failed) {
  return platform::stepOrNote(std::move(step), "auth", failed);
}

// Detached work whose failure only gets a log line.
void background(QCoro::Task<void> task, const char* failed) {
  [](QCoro::Task<void> t, const char* failed) -> QCoro::Task<void> {
    QCoro::Task<bool> running = bestEffort([&t] { return std::move(t); }, failed);
    co_await std::move(running);
  }(std::move(task), failed);
}

bool keptOnWipe(const QString& key) {
  return key == u"velk.server_url" || key == u"velk.crash_opt_in" || key == u"velk.accounts" ||
         key == u"velk.signin_method" || key.startsWith(QLatin1String("velk.acct."));
}

}  // namespace

AuthController::AuthController(core::AccountServices& services, Hooks hooks, QObject* parent)
    : AuthStateSource(parent), services_(services), hooks_(std::move(hooks)) {
  connect(&services_, &core::AccountServices::authFailureSignal, this, &AuthController::onAuthFailure);
}

void AuthController::setState(AuthState s) {
  if (s == state_ && s.index() == state_.index()) {
    state_ = std::move(s);
    return;
  }
  state_ = std::move(s);
  emit stateChanged();
}

void AuthController::activate(const std::optional<QString>& id) {
  if (const auto account = services_.accountList().find(id); account && !account->serverUrl.isEmpty())
    services_.setServerBaseUrl(account->serverUrl);
  services_.setActiveAccountId(id);
}

QCoro::Task<void> AuthController::publishAndSave(core::AccountList list) {
  services_.setAccountList(list);
  QCoro::Task<bool> saving = bestEffort([&] { return core::saveAccountList(services_.deviceStore(), list); },
                                        "saving the account list failed; it lives for this run only");
  co_await std::move(saving);
}

void AuthController::onAuthFailure(const QString& accountId, const AuthException& failure) {
  if (accountId != services_.activeAccountId().value_or(QString())) return;
  if (!hasUserSession(state_)) return;
  // A refresh refused because the server revoked this device ends the account here as well.
  if (failure.kind == AuthFailureKind::deviceRevoked) {
    background(handleDeviceRevoked(), "ending a revoked device failed");
    return;
  }
  background(signOutLocally(failure), "sign-out after a refused refresh failed");
}

void AuthController::handOverRecoveryCodes(const QStringList& codes) {
  if (container_) container_->readNotifier(recoveryCodesProvider).setCodes(codes);
  if (hooks_.setRecoveryCodes) hooks_.setRecoveryCodes(codes);
}

void AuthController::clearOfflineFolder(const QString& accountId) const {
  if (!offlineRoot_.isEmpty()) {
    const core::OfflineWipe result = core::wipeAccountOfflineFolder(offlineRoot_, accountId);
    if (result == core::OfflineWipe::refused || result == core::OfflineWipe::failed)
      qCInfo(lcAuth) << "the account's offline folder was not removed";
  }
  if (!mediaCacheRoot_.isEmpty()) {
    const core::OfflineWipe result = core::wipeAccountMediaFolder(mediaCacheRoot_, accountId);
    if (result == core::OfflineWipe::refused || result == core::OfflineWipe::failed)
      qCInfo(lcAuth) << "the account's media folder was not removed";
  }
  if (!e2eRoot_.isEmpty()) {
    const core::OfflineWipe result = core::wipeAccountEncryptionFolder(e2eRoot_, accountId);
    if (result == core::OfflineWipe::refused || result == core::OfflineWipe::failed)
      qCInfo(lcAuth) << "the account's encryption-state folder was not removed";
  }
}

QCoro::Task<void> AuthController::start() {
  QCoro::Task<core::AccountList> reading =
      platform::valueOr([&] { return core::migrateLegacy(services_.deviceStore()); }, core::AccountList{}, "auth",
                        "reading the saved accounts failed; none are listed");
  core::AccountList list = co_await std::move(reading);
  if (const auto preferred = list.preferredId()) list = list.withActive(*preferred);
  if (!list.accounts.isEmpty()) {
    QCoro::Task<bool> migrating =
        bestEffort([&] { return core::migrateUserKeys(services_.secureStore(), list.accounts.first().id); },
                   "migrating the user keys failed, going on");
    co_await std::move(migrating);
  }
  services_.setAccountList(list);
  QCoro::Task<std::optional<QString>> readingUrl = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QString>> {
        const core::AccountStore device = services_.deviceStore();
        co_return co_await device.read(kServerUrlKey);
      },
      std::optional<QString>(), "auth", "reading the server address failed, going on");
  const std::optional<QString> serverUrl = co_await std::move(readingUrl);
  if (serverUrl && !serverUrl->isEmpty()) services_.setServerBaseUrl(*serverUrl);
  activate(list.preferredId());
  co_await bootstrap();
}

QCoro::Task<void> AuthController::bootstrap() {
  const core::AccountStore store = services_.accountStore();
  QCoro::Task<platform::Outcome<std::optional<AuthTokens>>> loading =
      platform::outcomeOf([&] { return SessionStore::load(store); });
  platform::Outcome<std::optional<AuthTokens>> loaded = co_await std::move(loading);
  if (!loaded) {
    // Tokens that cannot be read sign no request: the account asks for a sign-in again and
    // keeps its data and its outbox.
    platform::noteHandledFailure("auth", "reading the stored session failed; signed out", loaded.failure());
    setState(AuthSignedOut{store.prefix() ? std::optional(AuthException(AuthFailureKind::sessionEnded)) : std::nullopt,
                           false, false});
    co_return;
  }
  const std::optional<AuthTokens> tokens = std::move(loaded).value();
  if (!tokens) {
    QCoro::Task<bool> readingDevice = platform::valueOr(
        [&]() -> QCoro::Task<bool> {
          QString key = store.key(QStringLiteral("sip_device"));
          const auto record = co_await store.read(std::move(key));
          const QJsonObject o = record ? QJsonDocument::fromJson(record->toUtf8()).object() : QJsonObject();
          co_return o.value(QStringLiteral("o")).toBool() &&
              o.value(QStringLiteral("s")).toString() == services_.serverBaseUrl();
        },
        false, "auth", "reading the device-only record failed, going on");
    const bool deviceOnly = co_await std::move(readingDevice);
    if (deviceOnly)
      setState(AuthSignedIn{QString(), true, false});
    else
      setState(AuthSignedOut{});
    co_return;
  }
  const qint64 now = services_.now()().toMSecsSinceEpoch();
  if (tokens->refreshExpiresAt && now >= tokens->refreshExpiresAt->toMSecsSinceEpoch()) {
    QCoro::Task<bool> clearing =
        bestEffort([&] { return SessionStore::clear(store); }, "clearing an expired session failed, going on");
    co_await std::move(clearing);
    setState(AuthSignedOut{});
    co_return;
  }
  if (tokens->accessExpiresAt && now >= tokens->accessExpiresAt->toMSecsSinceEpoch() - kRefreshAheadMs) {
    QCoro::Task<platform::Outcome<void>> refreshing = platform::outcomeOf([&]() -> QCoro::Task<void> {
      const AuthApi api = services_.authApi();
      co_await tokenRefreshOnce(store, api, *tokens);
    });
    const platform::Outcome<void> refreshed = co_await std::move(refreshing);
    const AuthException* refused = platform::errorAs<AuthException>(refreshed.failure());
    if (!refreshed && !refused) {
      platform::noteHandledFailure("auth", "refreshing the session failed; signed out", refreshed.failure());
      setState(AuthSignedOut{});
      co_return;
    }
    if (refused && !refused->isTransient()) {
      const AuthException failure = *refused;
      QCoro::Task<bool> clearing =
          bestEffort([&] { return SessionStore::clear(store); }, "clearing a refused session failed, going on");
      co_await std::move(clearing);
      setState(AuthSignedOut{failure, false, false});
      co_return;
    }
    // A transient failure keeps the session: the server was not reachable or did not answer.
  }
  setState(AuthSignedIn{QString(), false, false});
}

QCoro::Task<void> AuthController::switchAccount(QString id) {
  const core::AccountList list = services_.accountList();
  if (!list.find(id)) co_return;
  if (services_.activeAccountId() != id) {
    QCoro::Task<void> leaving = runLeaveHooks();
    co_await std::move(leaving);
  }
  const core::AccountList updated = list.withActive(id, true);
  co_await publishAndSave(updated);
  if (services_.activeAccountId() != id || !isSignedIn(state_)) {
    setState(AuthSignedOut{std::nullopt, true, false});
    activate(id);
    services_.bumpAccountEpoch();
    co_await bootstrapNext();
  }
}

QCoro::Task<void> AuthController::bootstrapNext() {
  // The previous account's pages are deleted on the loop's next turn: let them go before the
  // next account's are built, or both are held at once (and the heap keeps that peak).
  co_await platform::nextTurn();
  co_await bootstrap();
}

QCoro::Task<bool> AuthController::startAddAccount() {
  const core::AccountList list = services_.accountList();
  if (!list.canAdd()) co_return false;
  QCoro::Task<void> leaving = runLeaveHooks();
  co_await std::move(leaving);
  beforeAdding_ = services_.activeAccountId();
  adding_ = true;
  setState(AuthSignedOut{});
  services_.setActiveAccountId(list.nextId());
  services_.bumpAccountEpoch();
  co_return true;
}

QCoro::Task<void> AuthController::cancelAddAccount() {
  if (!adding_) co_return;
  adding_ = false;
  const std::optional<QString> back = beforeAdding_ ? beforeAdding_ : services_.accountList().preferredId();
  beforeAdding_.reset();
  activate(back);
  services_.bumpAccountEpoch();
  setState(AuthSignedOut{std::nullopt, true, false});
  co_await bootstrap();
}

QCoro::Task<void> AuthController::runLeaveHooks() {
  if (!isSignedIn(state_)) co_return;
  const auto hooks = leaveHooks_;
  for (const auto& hook : hooks) {
    QCoro::Task<bool> running = bestEffort(hook, "an account leave hook failed, going on");
    co_await std::move(running);
  }
}

QCoro::Task<void> AuthController::runCleanupHooks() {
  const auto hooks = cleanupHooks_;
  for (const auto& hook : hooks) {
    QCoro::Task<bool> running = bestEffort(hook, "a sign-out cleanup hook failed, going on");
    co_await std::move(running);
  }
}

void AuthController::logoutInBackground(AuthApi api, std::optional<AuthTokens> tokens) {
  if (!tokens || api.baseUrl().isEmpty()) return;
  background(api.logout(tokens->refreshToken.reveal()), "server logout failed");
}

QCoro::Task<bool> AuthController::deleteAccountKeys(QString id) {
  const QString prefix = core::accountKeyPrefix(id);
  QCoro::Task<platform::Outcome<core::SecureStore::Entries>> reading =
      platform::outcomeOf([&] { return services_.secureStore().readAll(); });
  const platform::Outcome<core::SecureStore::Entries> entries = co_await std::move(reading);
  if (!entries) {
    platform::noteHandledFailure("auth", "reading the account's keys failed; none removed", entries.failure());
    co_return false;
  }
  bool all = true;
  for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
    if (!it.key().startsWith(prefix)) continue;
    QCoro::Task<bool> removing = bestEffort([&] { return services_.secureStore().remove(it.key()); },
                                            "removing an account key failed, going on");
    if (!co_await std::move(removing)) all = false;
  }
  co_return all;
}

QCoro::Task<void> AuthController::removeAccount(QString id) {
  if (id == services_.activeAccountId()) {
    co_await runCleanupHooks();
    std::optional<AuthTokens> tokens;
    QCoro::Task<bool> ending = bestEffort(
        [&]() -> QCoro::Task<void> {
          const core::AccountStore store = services_.accountStore();
          tokens = co_await SessionStore::load(store);
          co_await SessionStore::clear(store);
        },
        "ending the removed account's session failed, going on");
    co_await std::move(ending);
    logoutInBackground(services_.authApi(), tokens);
    co_await removeCurrentAccount();
    co_return;
  }
  if (!services_.accountList().find(id)) co_return;
  if (hooks_.detachLine) {
    QCoro::Task<bool> detaching =
        bestEffort([&] { return hooks_.detachLine(id); }, "detaching the account's line failed, going on");
    co_await std::move(detaching);
  }
  if (hooks_.unregisterSipDevice) {
    QCoro::Task<bool> unregistering = bestEffort([&] { return hooks_.unregisterSipDevice(id); },
                                                 "unregistering the account's SIP device failed, going on");
    co_await std::move(unregistering);
  }
  const core::AccountStore store = core::AccountStore::forAccount(&services_.secureStore(), id);
  QCoro::Task<std::optional<AuthTokens>> loading =
      platform::valueOr([&] { return SessionStore::load(store); }, std::optional<AuthTokens>(), "auth",
                        "reading the removed account's session failed, going on");
  const std::optional<AuthTokens> tokens = co_await std::move(loading);
  logoutInBackground(services_.accountAuthApi(id), tokens);
  services_.releaseAccount(id);
  co_await deleteAccountKeys(id);
  if (hooks_.clearOfflineFiles) {
    QCoro::Task<bool> clearing = bestEffort([&] { return hooks_.clearOfflineFiles(id); },
                                            "clearing the account's offline files failed, going on");
    co_await std::move(clearing);
  }
  clearOfflineFolder(id);
  const core::AccountList rest = services_.accountList().remove(id);
  co_await publishAndSave(rest);
}

QCoro::Task<void> AuthController::wipeDeviceUserData() {
  QCoro::Task<platform::Outcome<core::SecureStore::Entries>> reading =
      platform::outcomeOf([&] { return services_.secureStore().readAll(); });
  const platform::Outcome<core::SecureStore::Entries> entries = co_await std::move(reading);
  if (!entries) {
    platform::noteHandledFailure("auth", "reading the keys to wipe failed; none wiped", entries.failure());
    co_return;
  }
  for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
    if (!it.key().startsWith(QLatin1String("velk.")) || keptOnWipe(it.key())) continue;
    QCoro::Task<bool> removing =
        bestEffort([&] { return services_.secureStore().remove(it.key()); }, "removing a key on wipe failed, going on");
    co_await std::move(removing);
  }
}

QCoro::Task<void> AuthController::removeCurrentAccount(bool keepOthers, std::optional<AuthException> notice) {
  const std::optional<QString> removed = services_.activeAccountId();
  core::AccountList list = services_.accountList();
  if (removed) list = list.remove(*removed);
  const std::optional<QString> next = list.preferredId();
  if (next) list = list.withActive(*next);
  co_await publishAndSave(list);
  if (removed) {
    const QString id = *removed;
    co_await deleteAccountKeys(id);
  }
  activate(next);
  if (list.accounts.isEmpty()) {
    co_await wipeDeviceUserData();
    if (!offlineRoot_.isEmpty()) core::wipeOfflineFolder(offlineRoot_);
    if (!mediaCacheRoot_.isEmpty()) core::wipeMediaFolders(mediaCacheRoot_);
    if (!e2eRoot_.isEmpty()) core::wipeOfflineFolder(e2eRoot_);
  } else if (removed) {
    // Another account is active now: nothing writes to the removed one's folders any more.
    clearOfflineFolder(*removed);
  }
  services_.bumpAccountEpoch();
  if (list.accounts.isEmpty() || !keepOthers) {
    setState(AuthSignedOut{notice, false, false});
    co_return;
  }
  setState(AuthSignedOut{std::nullopt, true, false});
  co_await bootstrapNext();
}

QCoro::Task<void> AuthController::signOutAll() {
  const auto active = services_.activeAccountId();
  QStringList others;
  for (const auto& a : services_.accountList().accounts)
    if (a.id != active) others.append(a.id);
  for (const QString& id : others) co_await removeAccount(id);
  if (!services_.accountList().accounts.isEmpty() || isSignedIn(state_)) {
    co_await runCleanupHooks();
    QCoro::Task<std::optional<AuthTokens>> loading =
        platform::valueOr([&] { return SessionStore::load(services_.accountStore()); }, std::optional<AuthTokens>(),
                          "auth", "reading the session before signing out failed, going on");
    const std::optional<AuthTokens> tokens = co_await std::move(loading);
    logoutInBackground(services_.authApi(), tokens);
    co_await removeCurrentAccount(false);
  }
  setState(AuthSignedOut{});
}

QCoro::Task<void> AuthController::signOutLocally(std::optional<AuthException> error) {
  QCoro::Task<bool> clearing = bestEffort([&] { return SessionStore::clear(services_.accountStore()); },
                                          "clearing the session failed, going on");
  co_await std::move(clearing);
  setState(AuthSignedOut{std::move(error), false, false});
}

void AuthController::signOutWith(const AuthException& error) { setState(AuthSignedOut{error, false, false}); }

QCoro::Task<void> AuthController::handleDeviceRevoked() {
  const AuthException notice(AuthFailureKind::deviceRevoked);
  const std::optional<QString> active = services_.activeAccountId();
  const core::AccountStore store = services_.accountStore();
  // The server to log out on, taken before the account's data goes.
  const AuthApi api = services_.authApi();
  QCoro::Task<std::optional<AuthTokens>> loading =
      platform::valueOr([&] { return SessionStore::load(store); }, std::optional<AuthTokens>(), "auth",
                        "reading the revoked account's session failed, going on");
  const std::optional<AuthTokens> tokens = co_await std::move(loading);
  bool wiped = false;
  if (active) {
    const QString id = *active;
    wiped = co_await deleteAccountKeys(id);
  }
  if (!wiped) {
    // At least the session and the device record go, whatever else could not be read.
    QCoro::Task<bool> clearing =
        bestEffort([&] { return SessionStore::clear(store); }, "clearing the revoked session failed, going on");
    co_await std::move(clearing);
    QCoro::Task<bool> removing =
        bestEffort([&] { return services_.secureStore().remove(store.key(QStringLiteral("sip_device"))); },
                   "removing the revoked SIP device failed, going on");
    co_await std::move(removing);
  }
  if (active) {
    if (hooks_.clearOfflineFiles) {
      QCoro::Task<bool> clearing = bestEffort([&] { return hooks_.clearOfflineFiles(*active); },
                                              "clearing the revoked account's offline files failed, going on");
      co_await std::move(clearing);
    }
    clearOfflineFolder(*active);
  }
  QCoro::Task<core::AccountList> reading =
      platform::valueOr([&] { return core::loadAccountList(services_.deviceStore()); }, services_.accountList(), "auth",
                        "reading the saved accounts failed, going on");
  const core::AccountList list = co_await std::move(reading);
  logoutInBackground(api, tokens);
  bool others = false;
  for (const auto& a : list.accounts)
    if (a.id != active) others = true;
  if (active && others) {
    co_await removeCurrentAccount(true, notice);
    co_return;
  }
  services_.bumpAccountEpoch();
  setState(AuthSignedOut{notice, false, false});
}

void AuthController::leaveDeviceOnly() {
  const auto* in = std::get_if<AuthSignedIn>(&state_);
  if (!in || !in->deviceOnly) return;
  setState(AuthSignedOut{});
}

QCoro::Task<void> AuthController::setAccountExtension(QString extension) {
  const core::AccountList list = services_.accountList();
  const auto account = list.find(services_.activeAccountId());
  if (!account || account->extension == extension) co_return;
  core::SavedAccount changed = *account;
  changed.extension = extension;
  co_await publishAndSave(list.upsert(changed));
}

QCoro::Task<void> AuthController::completeSignIn(QString serverAddress, QString loginName, TokenReply reply) {
  core::AccountList list = services_.accountList();
  std::optional<core::SavedAccount> existing;
  for (const auto& a : list.accounts)
    if (a.serverUrl == serverAddress && a.login == loginName) existing = a;
  QString id;
  if (existing) {
    id = existing->id;
  } else if (adding_ && services_.activeAccountId() && !list.find(services_.activeAccountId())) {
    id = *services_.activeAccountId();
  } else if (list.canAdd()) {
    id = list.nextId();
  } else {
    // A full list: the sign-in takes the place of the active account rather than a ninth.
    id = services_.activeAccountId().value_or(list.accounts.last().id);
  }
  const core::SavedAccount account =
      existing ? existing->withFields(serverAddress, loginName) : core::SavedAccount{id, serverAddress, loginName, {}};
  list = list.upsert(account).withActive(id, true);
  adding_ = false;
  beforeAdding_.reset();
  co_await publishAndSave(list);
  activate(id);
  services_.setServerBaseUrl(serverAddress);
  const core::AccountStore device = services_.deviceStore();
  const core::AccountStore store = services_.accountStore();
  co_await device.write(kServerUrlKey, serverAddress);
  co_await SessionStore::save(store, reply.tokens);
  services_.bumpAccountEpoch();
  if (!reply.recoveryCodes.isEmpty()) handOverRecoveryCodes(reply.recoveryCodes);
  setState(AuthSignedIn{loginName, false, true});
}

QCoro::Task<void> AuthController::completeExternalSignIn(QString loginName, QString serverAddress, TokenReply reply,
                                                         types::SignInMethod method) {
  const std::optional<QString> url = core::normalizeServerUrl(serverAddress);
  if (!url) {
    setState(AuthSignedOut{AuthException(AuthFailureKind::unreachable), false, false});
    co_return;
  }
  setState(AuthSignedOut{std::nullopt, false, true});
  std::optional<AuthException> failure;
  try {
    const QString base = *url;
    co_await completeSignIn(base, loginName, reply);
    co_await rememberSignInMethod(method);
  } catch (const AuthException& e) {
    failure = e;
  }
  if (failure) setState(AuthSignedOut{failure, false, false});
}

QCoro::Task<void> AuthController::completeOnboarding(QString serverAddress, QString loginName, TokenReply reply) {
  co_await completeSignIn(serverAddress, loginName, reply);
}

QCoro::Task<void> AuthController::signInWithPassword(QString serverUrl, QString login, QString password,
                                                     std::optional<QString> totpCode) {
  const std::optional<QString> url = core::normalizeServerUrl(serverUrl);
  if (!url) throw AuthException(AuthFailureKind::unreachable, QStringLiteral("invalid server address"));
  const AuthApi api(core::buildPlainClient(), *url, services_.now());
  const TokenReply reply = co_await api.login(login, password, totpCode);
  const QString base = *url;
  co_await completeSignIn(base, login, reply);
  co_await rememberSignInMethod(types::SignInMethod::password);
}

QCoro::Task<void> AuthController::rememberSignInMethod(types::SignInMethod method) {
  QCoro::Task<bool> remembering = bestEffort(
      [&] { return services_.deviceStore().write(QStringLiteral("velk.signin_method"), types::memberName(method)); },
      "remembering the sign-in method failed, going on");
  co_await std::move(remembering);
}

}  // namespace tarn::auth
