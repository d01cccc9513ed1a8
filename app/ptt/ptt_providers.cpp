#include "app/ptt/ptt_providers.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/realtime/events_api.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::ptt {

const platform::Provider<std::shared_ptr<PttNativeBridge>> pttBridgeProvider(
    QStringLiteral("pttBridgeProvider"), [](platform::Ref&) { return std::make_shared<PttNativeBridge>(); });

const platform::Provider<std::shared_ptr<PttService>> pttServiceProvider(
    QStringLiteral("pttServiceProvider"), [](platform::Ref& ref) {
      platform::ProviderContainer* c = &ref.container();
      PttServiceDeps deps;
      deps.clock = ref.read(core::clockProvider);
      deps.timers = ref.read(core::timersProvider);
      deps.host = ref.read(pttBridgeProvider);
      if (core::AccountServices* services = ref.read(core::accountServicesProvider))
        deps.store = &services->secureStore();
      deps.api = [c] { return c->read(core::apiClientProvider); };
      deps.credentials = [c]() -> QCoro::Task<PttCredentials> {
        std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
        const core::AccountStore store = c->read(core::accountStoreProvider);
        PttCredentials out{api ? api->baseUrl() : QString(), std::nullopt, std::nullopt};
        if (std::optional<QString> ticket = co_await core::fetchEventsTicket(api)) {
          out.ticket = types::SecretText(*ticket);
          co_return out;
        }
        if (std::optional<QString> token = co_await core::realtimeAccessToken(api, store))
          out.accessToken = types::SecretText(*token);
        co_return out;
      };
      auto service = std::make_shared<PttService>(std::move(deps));
      std::weak_ptr<PttService> weak = service;

      // Another account (or none): the joined channel goes with the old one, and the list and
      // the channel joined by itself are the new account's.
      auto accountChanged = [weak](const auto&, const auto&) {
        if (auto s = weak.lock())
          platform::detach(s->changeAccount(), QStringLiteral("ptt: the new account's channels"));
      };
      ref.listen(core::accountEpochProvider, accountChanged);
      ref.listen(core::activeAccountIdProvider, accountChanged);
      ref.listen(
          platform::select(auth::authStateProvider, [](const auth::AuthState& a) { return auth::hasUserSession(a); }),
          [weak](const bool*, const bool& signedIn) {
            if (auto s = weak.lock(); s && !signedIn)
              platform::detach(s->clearChannel(), QStringLiteral("ptt: leaving on sign-out"));
          });

      auto realtime = std::make_shared<platform::Subscription>();
      ref.onDispose([realtime] { realtime->cancel(); });
      ref.listen(
          core::eventHubProvider,
          [weak, realtime](const std::shared_ptr<core::EventHub>*, const std::shared_ptr<core::EventHub>& hub) {
            realtime->cancel();
            if (!hub) return;
            *realtime = core::openTopicEventStream(
                *hub, QStringLiteral("ptt"), QStringLiteral("ptt."),
                [weak](const core::StreamItem<core::TopicEvent>& item) {
                  auto s = weak.lock();
                  if (!s) return;
                  if (const auto* e = std::get_if<core::TopicEvent>(&item)) s->onRealtimeEvent(*e);
                  if (std::holds_alternative<core::StreamConnected>(item))
                    platform::detach(s->refreshChannels(), QStringLiteral("ptt: reloading after the stream came back"));
                });
          },
          platform::ListenOptions{true, [](std::exception_ptr) {}});
      platform::detach(service->start(), QStringLiteral("ptt: start"));
      return service;
    });

const platform::Provider<std::shared_ptr<PttKeyPrefsHolder>> pttKeyPrefsProvider(
    QStringLiteral("pttKeyPrefsProvider"), [](platform::Ref& ref) {
      core::SecureStore* store = nullptr;
      if (core::AccountServices* services = ref.read(core::accountServicesProvider)) store = &services->secureStore();
      auto holder = std::make_shared<PttKeyPrefsHolder>(store, ref.read(pttBridgeProvider));
      platform::detach(holder->load(), QStringLiteral("ptt: reading the talk-key choices"));
      return holder;
    });

}  // namespace tarn::ptt
