#include "app/core/accounts/account_services.h"

#include "app/core/accounts/session_store.h"
#include "app/core/support/flavor.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace tarn::core {

AccountServices::AccountServices(SecureStore& store, QObject* parent)
    : QObject(parent), store_(store), baseUrl_(defaultServerBaseUrl(appFlavor())), now_(systemNow()) {}

AccountServices::AccountServices(std::shared_ptr<SecureStore> store, QObject* parent)
    : QObject(parent),
      sharedStore_(std::move(store)),
      store_(*sharedStore_),
      baseUrl_(defaultServerBaseUrl(appFlavor())),
      now_(systemNow()) {}

AccountServices::~AccountServices() {
  disposeMain();
  for (const Family& f : families_) {
    *f.alive = false;
    f.clients.close();
  }
  if (plain_) plain_->close(false);
}

void AccountServices::setActiveAccountId(std::optional<QString> id) {
  if (id == activeId_) return;
  activeId_ = std::move(id);
  // The active clients read the tokens of the account they were built for.
  disposeMain();
  emit activeAccountIdChanged();
}

void AccountServices::bumpAccountEpoch() {
  ++epoch_;
  disposeMain();
  emit accountEpochChanged(epoch_);
}

void AccountServices::setServerBaseUrl(const QString& url) {
  if (url == baseUrl_) return;
  baseUrl_ = url;
  // The token goes only to the server the active clients were built for.
  disposeMain();
  emit serverBaseUrlChanged(baseUrl_);
}

void AccountServices::setAccountList(const AccountList& list) {
  if (list == list_) return;
  list_ = list;
  // A family whose server URL changed is rebuilt on its next use.
  for (auto it = families_.begin(); it != families_.end();) {
    if (accountServerUrl(it.key()) != it->serverUrl) {
      *it->alive = false;
      it->clients.close();
      it = families_.erase(it);
    } else {
      ++it;
    }
  }
  emit accountListChanged();
}

void AccountServices::disposeMain() {
  if (mainAlive_) *mainAlive_ = false;
  if (main_) main_->close();
  main_.reset();
  mainAlive_.reset();
}

ChainParts AccountServices::partsFor(AccountStore store, std::function<auth::AuthApi()> api,
                                     std::function<void(const auth::AuthException&)> fail) {
  ChainParts parts;
  parts.serverUrl = api().baseUrl();  // where the tokens are refreshed is whose they are
  // Each token task holds the store in its own frame, so it may outlive the services.
  std::shared_ptr<SecureStore> keep = sharedStore_;
  parts.loadTokens = [store, keep]() -> QCoro::Task<std::optional<auth::AuthTokens>> {
    const std::shared_ptr<SecureStore> held = keep;
    const AccountStore view = store;
    QCoro::Task<std::optional<auth::AuthTokens>> loading = auth::SessionStore::load(view);
    co_return co_await std::move(loading);
  };
  parts.refresh = [store, api, keep](auth::AuthTokens tokens) -> QCoro::Task<auth::AuthTokens> {
    const std::shared_ptr<SecureStore> held = keep;
    const AccountStore view = store;
    auth::AuthApi group = api();
    QCoro::Task<auth::AuthTokens> refreshing = auth::tokenRefreshOnce(view, std::move(group), std::move(tokens));
    co_return co_await std::move(refreshing);
  };
  parts.onAuthFailure = std::move(fail);
  parts.now = now_;
  parts.localeTag = localeTag_;
  parts.offline = offline_;
  return parts;
}

const AccountClients& AccountServices::mainClients() {
  if (main_) return *main_;
  auto alive = std::make_shared<bool>(true);
  mainAlive_ = alive;
  QPointer<AccountServices> self(this);
  auto fail = [self, alive](const auth::AuthException& e) {
    if (!*alive || !self) return;
    const QString id = self->activeId_.value_or(QString());
    QTimer::singleShot(0, self.data(), [self, alive, id, e] {
      if (!*alive || !self) return;
      self->authFailure_.emplace(id, e);
      emit self->authFailureSignal(id, e);
    });
  };
  // The refresh group is read once, when the chain is built.
  const auth::AuthApi api = authApi();
  main_ = buildMainClients(partsFor(
      accountStore(), [api] { return api; }, fail));
  return *main_;
}

ApiClient AccountServices::apiClient() { return ApiClient(mainClients().main, baseUrl_); }

auth::AuthApi AccountServices::authApi() {
  if (!plain_) plain_ = buildPlainClient();
  return auth::AuthApi(plain_, baseUrl_, now_);
}

QString AccountServices::accountServerUrl(const QString& id) const {
  const auto account = list_.find(id);
  return account ? account->serverUrl : QString();
}

auth::AuthApi AccountServices::accountAuthApi(const QString& id) {
  if (!plain_) plain_ = buildPlainClient();
  return auth::AuthApi(plain_, accountServerUrl(id), now_);
}

const AccountClients& AccountServices::accountClients(const QString& id) {
  auto it = families_.find(id);
  if (it != families_.end()) return it->clients;
  auto alive = std::make_shared<bool>(true);
  QPointer<AccountServices> self(this);
  auto fail = [self, alive, id](const auth::AuthException& e) {
    if (!*alive || !self) return;
    QTimer::singleShot(0, self.data(), [self, alive, id, e] {
      if (!*alive || !self) return;
      self->authFailure_.emplace(id, e);
      emit self->authFailureSignal(id, e);
    });
  };
  const auth::AuthApi api = accountAuthApi(id);
  Family f{accountServerUrl(id),
           buildOtherAccountClients(partsFor(
               AccountStore::forAccount(&store_, id), [api] { return api; }, fail)),
           alive};
  return families_.insert(id, f)->clients;
}

void AccountServices::releaseAccount(const QString& id, const std::shared_ptr<platform::HttpClient>& main) {
  auto it = families_.find(id);
  if (it == families_.end() || !main || it->clients.main != main) return;
  releaseAccount(id);
}

void AccountServices::releaseAccount(const QString& id) {
  auto it = families_.find(id);
  if (it == families_.end()) return;
  *it->alive = false;
  it->clients.close();
  families_.erase(it);
}

}  // namespace tarn::core
