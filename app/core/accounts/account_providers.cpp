#include "app/core/accounts/account_providers.h"

namespace tarn::core {

using platform::NotifierProvider;
using platform::Provider;
using platform::Ref;

const Provider<AccountServices*> accountServicesProvider(QStringLiteral("accountServicesProvider"), [](Ref&) -> AccountServices* {
  throw platform::ProviderError("accountServicesProvider is not set: the start sequence overrides it");
});

const NotifierProvider<ServicesMirror<int>> accountEpochProvider(QStringLiteral("accountEpochProvider"), [] {
  return std::make_unique<ServicesMirror<int>>(
      [](const AccountServices& s) { return s.accountEpoch(); },
      [](AccountServices& s, std::function<void()> f) {
        return QObject::connect(&s, &AccountServices::accountEpochChanged, &s, [f](int) { f(); });
      });
});

const NotifierProvider<ServicesMirror<std::optional<QString>>> activeAccountIdProvider(
    QStringLiteral("activeAccountIdProvider"), [] {
      return std::make_unique<ServicesMirror<std::optional<QString>>>(
          [](const AccountServices& s) { return s.activeAccountId(); },
          [](AccountServices& s, std::function<void()> f) {
            return QObject::connect(&s, &AccountServices::activeAccountIdChanged, &s, f);
          });
    });

const NotifierProvider<ServicesMirror<QString>> serverBaseUrlProvider(QStringLiteral("serverBaseUrlProvider"), [] {
  return std::make_unique<ServicesMirror<QString>>(
      [](const AccountServices& s) { return s.serverBaseUrl(); },
      [](AccountServices& s, std::function<void()> f) {
        return QObject::connect(&s, &AccountServices::serverBaseUrlChanged, &s, [f](const QString&) { f(); });
      });
});

const NotifierProvider<ServicesMirror<AccountList>> accountListProvider(QStringLiteral("accountListProvider"), [] {
  return std::make_unique<ServicesMirror<AccountList>>(
      [](const AccountServices& s) { return s.accountList(); },
      [](AccountServices& s, std::function<void()> f) {
        return QObject::connect(&s, &AccountServices::accountListChanged, &s, f);
      });
});

const Provider<AccountStore> accountStoreProvider(QStringLiteral("accountStoreProvider"), [](Ref& ref) {
  AccountServices* s = ref.watch(accountServicesProvider);
  const std::optional<QString> id = ref.watch(activeAccountIdProvider);
  return AccountStore::forAccount(&s->secureStore(), id);
});

const Provider<std::shared_ptr<platform::HttpClient>> httpClientProvider(QStringLiteral("httpClientProvider"), [](Ref& ref) {
  AccountServices* s = ref.watch(accountServicesProvider);
  ref.watch(accountEpochProvider);
  return s->mainClients().main;
});

const Provider<std::shared_ptr<ApiClient>> apiClientProvider(QStringLiteral("apiClientProvider"), [](Ref& ref) {
  auto client = ref.watch(httpClientProvider);
  const QString baseUrl = ref.watch(serverBaseUrlProvider);
  return std::make_shared<ApiClient>(client, baseUrl);
});

const Provider<auth::AuthApi> authApiProvider(QStringLiteral("authApiProvider"), [](Ref& ref) {
  AccountServices* s = ref.watch(accountServicesProvider);
  ref.watch(serverBaseUrlProvider);
  return s->authApi();
});

}  // namespace tarn::core
