#pragma once
// The account services as providers of the state container. The start sequence overrides
// accountServicesProvider with the process's AccountServices; the other providers mirror its
// values (and rebuild their watchers when they change):
//   accountEpochProvider, activeAccountIdProvider, serverBaseUrlProvider, accountListProvider
//   accountStoreProvider   the active account's AccountStore (watches the active id)
//   httpClientProvider     the active account's main client, a new one per account epoch
//   apiClientProvider      an ApiClient over httpClientProvider and serverBaseUrlProvider
//   authApiProvider        the token requests of the active server (plain client)
//   myDevicesApiProvider   the active account's MyDevicesApi, kept in its ApiClient
// Per-account families (auto-dispose; a member lives while something watches it):
//   accountServerUrlProvider(id)     that account's saved server URL ("" when not saved); it
//                                    watches only that URL, so other changes of the list leave it
//   accountHttpClientProvider(id)    the account's main client (AccountServices::accountClients);
//                                    disposing the member closes that chain without forcing
//   accountAuthApiProvider(id)       the token requests of the account's server (plain client)
//   accountMyDevicesApiProvider(id)  MyDevicesApi over the two above
// Changing them goes through AccountServices (bumpAccountEpoch, setActiveAccountId, ...).

#include "app/core/accounts/account_services.h"
#include "app/core/http/my_devices_api.h"
#include "app/platform/state/provider.h"

#include <memory>
#include <optional>

namespace tarn::core {

// A notifier that mirrors one value of AccountServices and follows its change signal.
template <typename T>
class ServicesMirror final : public platform::Notifier<T> {
 public:
  using Get = std::function<T(const AccountServices&)>;
  using Connect = std::function<QMetaObject::Connection(AccountServices&, std::function<void()>)>;
  ServicesMirror(Get get, Connect connect) : get_(std::move(get)), connect_(std::move(connect)) {}
  T build(platform::Ref& ref) override;

 private:
  Get get_;
  Connect connect_;
};

extern const platform::Provider<AccountServices*> accountServicesProvider;
extern const platform::NotifierProvider<ServicesMirror<int>> accountEpochProvider;
extern const platform::NotifierProvider<ServicesMirror<std::optional<QString>>> activeAccountIdProvider;
extern const platform::NotifierProvider<ServicesMirror<QString>> serverBaseUrlProvider;
extern const platform::NotifierProvider<ServicesMirror<AccountList>> accountListProvider;
extern const platform::Provider<AccountStore> accountStoreProvider;
extern const platform::Provider<std::shared_ptr<platform::HttpClient>> httpClientProvider;
extern const platform::Provider<std::shared_ptr<ApiClient>> apiClientProvider;
extern const platform::Provider<auth::AuthApi> authApiProvider;
extern const platform::Provider<std::shared_ptr<MyDevicesApi>> myDevicesApiProvider;

extern const platform::Family<QString, platform::Provider<QString>> accountServerUrlProvider;
extern const platform::Family<QString, platform::Provider<std::shared_ptr<platform::HttpClient>>>
    accountHttpClientProvider;
extern const platform::Family<QString, platform::Provider<auth::AuthApi>> accountAuthApiProvider;
extern const platform::Family<QString, platform::Provider<std::shared_ptr<MyDevicesApi>>> accountMyDevicesApiProvider;

template <typename T>
T ServicesMirror<T>::build(platform::Ref& ref) {
  AccountServices* services = ref.watch(accountServicesProvider);
  const auto alive = this->alive();
  const QMetaObject::Connection c = connect_(*services, [this, services, alive] {
    if (alive) this->setStateIfChanged(get_(*services));
  });
  ref.onDispose([c] { QObject::disconnect(c); });
  return get_(*services);
}

}  // namespace tarn::core
