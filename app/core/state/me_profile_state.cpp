#include "app/core/state/me_profile_state.h"
#include "app/platform/async/outcome.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"

namespace tarn::types {

std::optional<core::MeProfile> MeProfileNotifier::build(platform::Ref& ref) {
  ref.watch(core::accountEpochProvider);
  if (!ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); })))
    return std::nullopt;
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  const platform::AliveGuard build = ref.alive();
  auto cancel = std::make_shared<platform::CancelSource>();
  buildCancel_ = cancel->token();
  ref.onDispose([cancel] { cancel->cancel(); });
  ref.keep(core::openTopicEventStream(*hub, QStringLiteral("config"), QStringLiteral("config."),
                                      [this, build](const core::StreamItem<core::TopicEvent>& item) {
                                        if (!build) return;
                                        const auto* e = std::get_if<core::TopicEvent>(&item);
                                        if (std::holds_alternative<core::StreamConnected>(item) ||
                                            (e && e->data.value(QLatin1String("entity")).toString() == u"user"))
                                          platform::detach(refresh(), QStringLiteral("profile refresh"));
                                      }));
  platform::deferred(build, [this] { platform::detach(refresh(), QStringLiteral("profile refresh")); });
  return std::nullopt;
}

QCoro::Task<void> MeProfileNotifier::refresh() {
  const platform::Generation::Value g = generation_.next();
  const platform::AliveGuard notifier = alive();
  const platform::AliveGuard build = ref().alive();
  QCoro::Task<bool> refreshing = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<core::ApiClient> api = ref().read(core::apiClientProvider);
        QCoro::Task<core::MeProfile> fetching = api->group<core::MeApi>().fetchMe(buildCancel_);
        core::MeProfile profile = co_await std::move(fetching);
        if (!notifier || !build || !generation_.isCurrent(g)) co_return;
        setStateIfChanged(std::move(profile));
      },
      "types.state", "Offline, refused or not a profile: the profile stays.");
  co_await std::move(refreshing);
}

const platform::NotifierProvider<MeProfileNotifier> meProfileProvider(QStringLiteral("meProfileProvider"));

}  // namespace tarn::types
