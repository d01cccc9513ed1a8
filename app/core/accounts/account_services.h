#pragma once
// AccountServices: the per-account state and services of the signed-in device, in one holder
// until the state container carries them as providers. Names follow the providers they stand
// for:
//   activeAccountId / setActiveAccountId        activeAccountIdProvider
//   accountEpoch / bumpAccountEpoch             accountEpochProvider (0 at start, only grows)
//   serverBaseUrl / setServerBaseUrl            serverBaseUrlProvider (flavour default at start)
//   accountList / setAccountList                accountListProvider
//   authFailure / authFailureSignal             authFailureSignal (last refused refresh)
//   accountStore(), deviceStore()               accountStoreProvider, secureStoreProvider
//   mainClients(), apiClient()                  httpClientProvider (rebuilt as said below), apiClientProvider
//   authApi()                                   authApiProvider (plain client, no interceptors)
//   accountServerUrl/accountClients/accountAuthApi(id)   the per-account families
//
// A new epoch, another active account or another server address closes the active account's
// clients without forcing (requests in flight complete) and the next mainClients() builds new
// ones. The failure callback of a chain reports
// a refused refresh in a deferred step, and only while that chain is still the current one.
// Threading: event loop only.

#include "app/core/accounts/auth_api.h"
#include "app/core/accounts/saved_accounts.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/http/api_client.h"
#include "app/core/http/auth_exception.h"
#include "app/core/http/client_chain.h"
#include "app/core/support/clock.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

#include <memory>
#include <optional>
#include <utility>

namespace tarn::core {

class AccountServices : public QObject {
  Q_OBJECT
 public:
  explicit AccountServices(SecureStore& store, QObject* parent = nullptr);
  // Shares the store with the requests of its clients: a request still waiting when its owner
  // ends may meet a 401 and read or refresh the tokens after the services and the owner's
  // reference are gone.
  explicit AccountServices(std::shared_ptr<SecureStore> store, QObject* parent = nullptr);
  ~AccountServices() override;

  SecureStore& secureStore() const { return store_; }
  AccountStore deviceStore() const { return AccountStore(&store_, std::nullopt); }
  AccountStore accountStore() const { return AccountStore::forAccount(&store_, activeId_); }

  const std::optional<QString>& activeAccountId() const { return activeId_; }
  void setActiveAccountId(std::optional<QString> id);
  int accountEpoch() const { return epoch_; }
  void bumpAccountEpoch();
  const QString& serverBaseUrl() const { return baseUrl_; }
  void setServerBaseUrl(const QString& url);
  const AccountList& accountList() const { return list_; }
  void setAccountList(const AccountList& list);
  const std::optional<std::pair<QString, auth::AuthException>>& authFailure() const { return authFailure_; }

  // Injection points (tests, start sequence).
  void setNow(NowFn now) { now_ = std::move(now); }
  const NowFn& now() const { return now_; }
  void setLocaleTag(AcceptLanguageInterceptor::TagSource tag) { localeTag_ = std::move(tag); }
  void setOfflineLayer(std::shared_ptr<OfflineLayer> layer) { offline_ = std::move(layer); }

  const AccountClients& mainClients();
  ApiClient apiClient();
  auth::AuthApi authApi();

  QString accountServerUrl(const QString& id) const;
  const AccountClients& accountClients(const QString& id);
  auth::AuthApi accountAuthApi(const QString& id);
  void releaseAccount(const QString& id);  // closes that account's clients
  // The same, only while the account's clients are still the ones whose main client is `main`.
  void releaseAccount(const QString& id, const std::shared_ptr<platform::HttpClient>& main);

 signals:
  void activeAccountIdChanged();
  void accountEpochChanged(int epoch);
  void serverBaseUrlChanged(const QString& url);
  void accountListChanged();
  void authFailureSignal(const QString& accountId, const auth::AuthException& failure);

 private:
  ChainParts partsFor(AccountStore store, std::function<auth::AuthApi()> api,
                      std::function<void(const auth::AuthException&)> fail);
  void disposeMain();

  std::shared_ptr<SecureStore> sharedStore_;  // null when the caller keeps the store
  SecureStore& store_;
  std::optional<QString> activeId_;
  int epoch_ = 0;
  QString baseUrl_;
  AccountList list_;
  std::optional<std::pair<QString, auth::AuthException>> authFailure_;
  NowFn now_;
  AcceptLanguageInterceptor::TagSource localeTag_;
  std::shared_ptr<OfflineLayer> offline_;

  std::optional<AccountClients> main_;
  std::shared_ptr<bool> mainAlive_;
  std::shared_ptr<platform::HttpClient> plain_;
  struct Family {
    QString serverUrl;
    AccountClients clients;
    std::shared_ptr<bool> alive;
  };
  QHash<QString, Family> families_;
};

}  // namespace tarn::core
