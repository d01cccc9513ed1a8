#include "app/core/accounts/account_providers.h"

#include <QtCore/QPointer>

namespace tarn::core {

using platform::Family;
using platform::NotifierProvider;
using platform::Provider;
using platform::Ref;

const Provider<AccountServices*> accountServicesProvider(
    QStringLiteral("accountServicesProvider"), [](Ref&) -> AccountServices* {
      throw platform::ProviderError("accountServicesProvider is not set: the start sequence overrides it");
    });

const NotifierProvider<ServicesMirror<int>> accountEpochProvider(QStringLiteral("accountEpochProvider"), [] {
  return std::make_unique<ServicesMirror<int>>([](const AccountServices& s) { return s.accountEpoch(); },
                                               [](AccountServices& s, std::function<void()> f) {
                                                 return QObject::connect(&s, &AccountServices::accountEpochChanged, &s,
                                                                         [f](int) { f(); });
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
  return std::make_unique<ServicesMirror<QString>>([](const AccountServices& s) { return s.serverBaseUrl(); },
                                                   [](AccountServices& s, std::function<void()> f) {
                                                     return QObject::connect(&s, &AccountServices::serverBaseUrlChanged,
                                                                             &s, [f](const QString&) { f(); });
                                                   });
});

const NotifierProvider<ServicesMirror<AccountList>> accountListProvider(QStringLiteral("accountListProvider"), [] {
  return std::make_unique<ServicesMirror<AccountList>>([](const AccountServices& s) { return s.accountList(); },
                                                       [](AccountServices& s, std::function<void()> f) {
                                                         return QObject::connect(
                                                             &s, &AccountServices::accountListChanged, &s, f);
                                                       });
});

const Provider<AccountStore> accountStoreProvider(QStringLiteral("accountStoreProvider"), [](Ref& ref) {
  AccountServices* s = ref.watch(accountServicesProvider);
  const std::optional<QString> id = ref.watch(activeAccountIdProvider);
  return AccountStore::forAccount(&s->secureStore(), id);
});

const Provider<std::shared_ptr<platform::HttpClient>> httpClientProvider(QStringLiteral("httpClientProvider"),
                                                                         [](Ref& ref) {
                                                                           AccountServices* s =
                                                                               ref.watch(accountServicesProvider);
                                                                           ref.watch(accountEpochProvider);
                                                                           ref.watch(activeAccountIdProvider);
                                                                           ref.watch(serverBaseUrlProvider);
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

const Provider<std::shared_ptr<MyDevicesApi>> myDevicesApiProvider(QStringLiteral("myDevicesApiProvider"),
                                                                   [](Ref& ref) {
                                                                     std::shared_ptr<ApiClient> api =
                                                                         ref.watch(apiClientProvider);
                                                                     // The group lives in (and shares the life of) the
                                                                     // ApiClient.
                                                                     MyDevicesApi* group = &api->group<MyDevicesApi>();
                                                                     return std::shared_ptr<MyDevicesApi>(api, group);
                                                                   });

const Family<QString, Provider<QString>> accountServerUrlProvider(
    QStringLiteral("accountServerUrlProvider"),
    [](const QString& id) {
      return [id](Ref& ref) {
        return ref.watch(platform::select(accountListProvider, [id](const AccountList& list) {
          const auto account = list.find(id);
          return account ? account->serverUrl : QString();
        }));
      };
    },
    platform::Retention::autoDispose);

const Family<QString, Provider<std::shared_ptr<platform::HttpClient>>> accountHttpClientProvider(
    QStringLiteral("accountHttpClientProvider"),
    [](const QString& id) {
      return [id](Ref& ref) {
        AccountServices* s = ref.watch(accountServicesProvider);
        ref.watch(accountServerUrlProvider(id));
        std::shared_ptr<platform::HttpClient> client = s->accountClients(id).main;
        QPointer<AccountServices> services(s);
        std::weak_ptr<platform::HttpClient> built = client;
        ref.onDispose([services, id, built] {
          if (services) services->releaseAccount(id, built.lock());
        });
        return client;
      };
    },
    platform::Retention::autoDispose);

const Family<QString, Provider<auth::AuthApi>> accountAuthApiProvider(
    QStringLiteral("accountAuthApiProvider"),
    [](const QString& id) {
      return [id](Ref& ref) {
        AccountServices* s = ref.watch(accountServicesProvider);
        ref.watch(accountServerUrlProvider(id));
        return s->accountAuthApi(id);
      };
    },
    platform::Retention::autoDispose);

const Family<QString, Provider<std::shared_ptr<MyDevicesApi>>> accountMyDevicesApiProvider(
    QStringLiteral("accountMyDevicesApiProvider"),
    [](const QString& id) {
      return [id](Ref& ref) {
        std::shared_ptr<platform::HttpClient> client = ref.watch(accountHttpClientProvider(id));
        const QString url = ref.watch(accountServerUrlProvider(id));
        return std::make_shared<MyDevicesApi>(std::move(client), url);
      };
    },
    platform::Retention::autoDispose);

}  // namespace tarn::core
