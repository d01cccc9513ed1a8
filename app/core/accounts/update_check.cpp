#include "app/core/accounts/update_check.h"

#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/me_profile.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/cancel.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"

namespace tarn::core {

#ifndef TARN_BUILD_VERSION
#define TARN_BUILD_VERSION "0.0.0"
#endif

const platform::Provider<QString> appVersionProvider(QStringLiteral("appVersionProvider"),
                                                     [](platform::Ref&) { return QStringLiteral(TARN_BUILD_VERSION); });

const platform::Provider<ServerVersionsFetch> serverVersionsProvider(
    QStringLiteral("serverVersionsProvider"), [](platform::Ref& ref) -> ServerVersionsFetch {
      const bool session = ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
      if (!session)
        return [] { return []() -> QCoro::Task<std::optional<ServerVersions>> { co_return std::nullopt; }(); };
      std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
      auto cancel = std::make_shared<platform::CancelSource>();
      ref.onDispose([cancel] { cancel->cancel(); });
      return [api, token = cancel->token()]() -> QCoro::Task<std::optional<ServerVersions>> {
        try {
          QCoro::Task<MeProfile> fetching = api->group<MeApi>().fetchMe(token);
          const MeProfile me = co_await std::move(fetching);
          if (!me.appMinVersion && !me.appRecommendedVersion) co_return std::nullopt;
          co_return ServerVersions{me.appMinVersion, me.appRecommendedVersion};
        } catch (...) {
          co_return std::nullopt;
        }
      };
    });

UpdateCheckState AppUpdateCheck::build(platform::Ref& ref) {
  const platform::AliveGuard alive = this->alive();
  ref.listen(auth::authStateProvider, [this, alive](const auth::AuthState* previous, const auth::AuthState& next) {
    // On the next turn: the holders that depend on the sign-in state have followed it by then.
    if (alive && previous && auth::isSignInTransition(*previous, next))
      platform::deferred(alive, [this] { platform::detach(run(true, false), QStringLiteral("update check")); });
  });
  platform::deferred(alive, [this] { platform::detach(run(), QStringLiteral("update check")); });
  return {};
}

QCoro::Task<UpdateCheckOutcome> AppUpdateCheck::run(bool rerun, bool force) {
  const platform::AliveGuard alive = this->alive();
  if (running_) {
    platform::Promise<UpdateCheckOutcome> current = *running_;
    if (!rerun && !force) co_return co_await current;
    try {
      co_await current;
    } catch (...) {
    }
    if (!alive) co_return UpdateCheckOutcome::failed;
    if (running_) {  // another waiter started the next run first: share it
      platform::Promise<UpdateCheckOutcome> next = *running_;
      co_return co_await next;
    }
  }
  platform::Promise<UpdateCheckOutcome> mine;
  running_ = mine;
  QCoro::Task<UpdateCheckOutcome> checking = once();
  const UpdateCheckOutcome outcome = co_await std::move(checking);
  if (alive) running_.reset();
  mine.resolve(outcome);
  co_return outcome;
}

QCoro::Task<UpdateCheckOutcome> AppUpdateCheck::once() {
  const platform::AliveGuard alive = this->alive();
  UpdateCheckState s = state();
  s.checking = true;
  setStateIfChanged(s);
  try {
    const QString installed = ref().read(appVersionProvider);
    const ServerVersionsFetch fetch = ref().read(serverVersionsProvider);
    platform::Clock* clock = ref().read(clockProvider);
    QCoro::Task<std::optional<ServerVersions>> fetching = fetch();
    const std::optional<ServerVersions> server = co_await std::move(fetching);
    if (!alive) co_return UpdateCheckOutcome::failed;
    const std::optional<AppUpdate> offer =
        decideUpdate(installed, std::nullopt, clock->now(), std::nullopt, server.value_or(ServerVersions{}),
                     std::nullopt, InstallSource::other, std::nullopt);
    UpdateCheckState done = state();
    done.offer = offer;
    done.checking = false;
    setStateIfChanged(done);
    co_return offer ? UpdateCheckOutcome::available : UpdateCheckOutcome::notStoreBuild;
  } catch (...) {
    if (alive) {
      UpdateCheckState failed = state();
      failed.checking = false;
      setStateIfChanged(failed);
    }
    co_return UpdateCheckOutcome::failed;
  }
}

const platform::NotifierProvider<AppUpdateCheck> updateCheckProvider(QStringLiteral("updateCheckProvider"));

}  // namespace tarn::core
