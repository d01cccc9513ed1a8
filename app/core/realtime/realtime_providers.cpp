#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/outcome.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/me_profile.h"
#include "app/core/accounts/session_store.h"
#include "app/core/realtime/events_api.h"
#include "app/core/support/clock_providers.h"

namespace tarn::core {

QCoro::Task<std::optional<QString>> realtimeAccessToken(std::shared_ptr<ApiClient> api, AccountStore store,
                                                        platform::CancelToken cancel) {
  if (api) {
    QCoro::Task<bool> refreshing = platform::stepOrNote(
        [&]() -> QCoro::Task<void> {
          QCoro::Task<void> touching = api->group<MeApi>().touchMe(cancel);
          co_await std::move(touching);
        },
        "core.realtime",
        "the session was not refreshed before the live connection; it connects with the stored sign-in");
    co_await std::move(refreshing);
  }
  if (cancel.isCancelled()) co_return std::nullopt;
  QCoro::Task<std::optional<auth::AuthTokens>> loading = auth::SessionStore::load(store);
  const std::optional<auth::AuthTokens> tokens = co_await std::move(loading);
  if (!tokens || tokens->accessToken.isEmpty()) co_return std::nullopt;
  co_return tokens->accessToken.reveal();
}

const platform::Provider<std::shared_ptr<EventHub>> eventHubProvider(
    QStringLiteral("eventHubProvider"), [](platform::Ref& ref) {
      std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
      AccountStore store = ref.watch(accountStoreProvider);
      platform::TimerService* timers = ref.watch(timersProvider);
      EventHubSettings settings;
      const QString baseUrl = api->baseUrl();
      settings.baseUrl = [baseUrl] { return baseUrl; };
      settings.token = [api, store](platform::CancelToken c) { return realtimeAccessToken(api, store, std::move(c)); };
      settings.ticket = [api](platform::CancelToken c) { return fetchEventsTicket(api, std::move(c)); };
      settings.timers = timers;
      return std::make_shared<EventHub>(std::move(settings));
    });

const platform::Family<QString, platform::Provider<std::shared_ptr<EventHub>>> otherAccountEventHubProvider(
    QStringLiteral("otherAccountEventHubProvider"),
    [](const QString& id) {
      return [id](platform::Ref& ref) {
        AccountServices* services = ref.watch(accountServicesProvider);
        const QString baseUrl = ref.watch(accountServerUrlProvider(id));
        auto api = std::make_shared<ApiClient>(ref.watch(accountHttpClientProvider(id)), baseUrl);
        const AccountStore store = AccountStore::forAccount(&services->secureStore(), id);
        EventHubSettings settings;
        settings.baseUrl = [baseUrl] { return baseUrl; };
        settings.token = [api, store](platform::CancelToken c) {
          return realtimeAccessToken(api, store, std::move(c));
        };
        settings.ticket = [api](platform::CancelToken c) { return fetchEventsTicket(api, std::move(c)); };
        settings.maximumBackoff = platform::Millis(60000);
        settings.timers = ref.watch(timersProvider);
        return std::make_shared<EventHub>(std::move(settings));
      };
    },
    platform::Retention::autoDispose);

}  // namespace tarn::core
