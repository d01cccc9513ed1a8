#include "app/core/l10n/l10n_providers.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/cancel.h"
#include "app/platform/http/http_client.h"

namespace tarn::core {

using platform::Ref;

const platform::Provider<I18nApi> i18nApiProvider(QStringLiteral("i18nApiProvider"), [](Ref& ref) {
  AccountServices* services = ref.watch(accountServicesProvider);
  I18nApi api;
  api.client = makeI18nHttpClient();
  // Read at every call: a request made after the address changed goes to the new server.
  api.baseUrl = [services] { return services->serverBaseUrl(); };
  ref.onDispose([client = api.client] { client->close(true); });
  return api;
});

const platform::Provider<std::shared_ptr<L10nAssetStore>> textCatalogueStore(QStringLiteral("textCatalogueStore"),
                                                                             [](Ref&) { return l10nAssetStore(); });

const platform::FutureProvider<std::vector<ServerLocale>> serverLocalesProvider(
    QStringLiteral("serverLocalesProvider"), [](Ref& ref) -> QCoro::Task<std::vector<ServerLocale>> {
      ref.watch(serverBaseUrlProvider);
      const I18nApi api = ref.read(i18nApiProvider);
      co_return co_await fetchServerLocales(api);
    });

int CatalogueRefreshCounter::build(Ref& ref) {
  ref.watch(accountEpochProvider);
  if (!auth::hasUserSession(ref.watch(auth::authStateProvider))) return 0;
  // The server's notices that texts or regional settings changed, and every reconnection
  // (changes may have been missed while the socket was down); the first connection is not one.
  std::shared_ptr<EventHub> hub = ref.watch(eventHubProvider);
  const platform::AliveGuard build = ref.alive();
  auto connectedBefore = std::make_shared<bool>(false);
  ref.keep(openTopicEventStream(*hub, QStringLiteral("config"), QStringLiteral("config."),
                                [this, build, connectedBefore](const StreamItem<TopicEvent>& item) {
                                  if (!build) return;
                                  if (std::holds_alternative<StreamConnected>(item)) {
                                    if (std::exchange(*connectedBefore, true)) refresh();
                                    return;
                                  }
                                  const auto* e = std::get_if<TopicEvent>(&item);
                                  if (!e || e->type != u"config.changed") return;
                                  const QString entity = e->data.value(QLatin1String("entity")).toString();
                                  if (entity == u"locale_pack" || entity == u"locale_override" ||
                                      entity == u"company_region")
                                    refresh();
                                }));
  return 0;
}

const platform::NotifierProvider<CatalogueRefreshCounter> catalogueRefreshProvider(
    QStringLiteral("catalogueRefreshProvider"));

namespace {

QCoro::Task<QJsonObject> loadProfile(std::shared_ptr<ApiClient> api, platform::CancelToken cancel) {
  platform::RequestOptions o = api->httpClient()->newRequest(QStringLiteral("GET"), QStringLiteral("/api/v1/me"));
  o.baseUrl = api->baseUrl();
  o.cancelToken = std::move(cancel);
  const platform::Response reply = co_await api->httpClient()->fetch(std::move(o));
  co_return reply.data.toObject();
}

}  // namespace

const platform::FutureProvider<std::optional<RegionalFormats>> regionalFormatsProvider(
    QStringLiteral("regionalFormatsProvider"), [](Ref& ref) -> QCoro::Task<std::optional<RegionalFormats>> {
      ref.watch(accountEpochProvider);
      ref.watch(catalogueRefreshProvider);
      const bool session = auth::hasUserSession(ref.watch(auth::authStateProvider));
      std::shared_ptr<ApiClient> api = session ? ref.read(apiClientProvider) : nullptr;
      // A profile read that a newer build or the end of the run makes moot is dropped.
      platform::CancelSource cancel;
      ref.onDispose([cancel]() mutable { cancel.cancel(); });
      // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
      std::function<QCoro::Task<QJsonObject>()> load = [api, token = cancel.token()] {
        return loadProfile(api, token);
      };
      std::optional<RegionalFormats> formats = co_await loadRegionalFormats(session, std::move(load));
      co_return formats;
    });

const platform::Provider<RootTextsInputs> rootTextsInputsProvider(
    QStringLiteral("rootTextsInputsProvider"), [](Ref& ref) {
      RootTextsInputs in;
      in.revision = ref.watch(catalogueRefreshProvider);
      const platform::AsyncValue<std::vector<ServerLocale>> locales = ref.watch(serverLocalesProvider);
      if (locales.isData())
        for (const ServerLocale& l : locales.value()) in.serverTags.append(l.locale);
      const platform::AsyncValue<std::optional<RegionalFormats>> formats = ref.watch(regionalFormatsProvider);
      if (formats.hasValue() && formats.value()) in.profileLanguage = formats.value()->language;
      in.serverBaseUrl = ref.watch(serverBaseUrlProvider);
      return in;
    });

}  // namespace tarn::core
