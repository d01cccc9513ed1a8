/*
 * Keeps the ICE servers of the current start and replaces them before their TURN credentials run
 * out. The timer and refreshIfExpiring both set refreshing_ before they detach refreshOnce, so
 * that promise bars a second fetch and is also what waiting callers await. An answer is installed
 * only while the phone's generation is still the one the fetch began with.
 */
#include "app/call/phone/phone_turn_credentials.h"

#include "app/call/phone/phone_controller.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

namespace tarn::call {

void PhoneTurnCredentials::begin(QList<IceServerConfig> servers, quint64 generation) {
  iceServers_ = std::move(servers);
  // The delay is worked out from iceServers_, so the new list must be stored first.
  scheduleCredentialRefresh(generation);
}

// A fetch under way is not stopped here; refreshOnce drops its answer once the phone's generation
// has moved on.
void PhoneTurnCredentials::clear() {
  iceServers_.clear();
  credentialRefreshTimer_.cancel();
}

QCoro::Task<void> PhoneTurnCredentials::refreshIfExpiring() {
  if (phone_.provisionedOnly_) co_return;
  if (!turnExpiringSoon(iceServers_, phone_.clock_->now())) co_return;
  if (!refreshing_) {
    refreshing_ = platform::Promise<void>();
    platform::detach(refreshOnce(phone_.generation_), QStringLiteral("turn refresh"));
  }
  if (!refreshing_) co_return;  // already done
  // Whichever comes first: the refresh or the wait's end.
  platform::Promise<void> enough;
  platform::Timer limit = phone_.timers_->singleShot(kRefreshWait, [enough]() mutable { enough.resolve(); });
  // The promises are parameters, not captures, so the coroutine's frame keeps its own copies after
  // this temporary lambda is gone.
  [](platform::Promise<void> refresh, platform::Promise<void> out) -> QCoro::Task<void> {
    co_await refresh;
    out.resolve();
  }(*refreshing_, enough);
  // A fetch answered after 1 s ends the wait at 1 s; one that takes 5 s lets the call go ahead at
  // 3 s on the old servers.
  co_await enough;
}

QCoro::Task<void> PhoneTurnCredentials::refreshOnce(quint64 generation) {
  const platform::AliveGuard alive = phone_.alive();
  QCoro::Task<platform::Outcome<QList<IceServerConfig>>> fetching =
      platform::outcomeOf([&]() -> QCoro::Task<QList<IceServerConfig>> {
        const SipSetupService service = phone_.parts_.setupService();
        QCoro::Task<QList<IceServerConfig>> asking = service.fetchIceServers();
        co_return co_await std::move(asking);
      });
  const platform::Outcome<QList<IceServerConfig>> servers = co_await std::move(fetching);
  const bool setupFailed = !servers && platform::errorAs<SipSetupFailure>(servers.failure());
  // The phone may be gone after the await, so no member is touched before this check.
  if (!alive) co_return;
  platform::Promise<void> done = refreshing_.value_or(platform::Promise<void>());
  refreshing_.reset();
  if (generation == phone_.generation_) {
    if (servers) {
      iceServers_ = servers.value();
      if (phone_.engine_) phone_.engine_->setIceServers(servers.value());
      scheduleCredentialRefresh(generation);
      platform::detach(phone_.applyQualityThresholds(generation), QStringLiteral("phone quality limits"));
    } else if (setupFailed) {
      scheduleCredentialRefresh(generation, kRefreshRetry);  // the old servers stay meanwhile
    }
  }
  // Resolved after success, failure or a superseded start alike, and only once new servers are
  // stored, so a resumed caller finds them.
  done.resolve();
  if (!servers && !setupFailed) std::rethrow_exception(servers.failure());
}

void PhoneTurnCredentials::scheduleCredentialRefresh(quint64 generation, std::optional<platform::Millis> delay) {
  credentialRefreshTimer_.cancel();
  if (phone_.provisionedOnly_) return;  // without the user's tokens nothing can be asked again
  if (!delay) delay = credentialRefreshDelay(iceServers_, phone_.clock_->now());
  if (!delay || generation != phone_.generation_) return;
  const platform::AliveGuard alive = phone_.alive();
  credentialRefreshTimer_ = phone_.timers_->singleShot(*delay, [this, alive, generation] {
    if (!alive || generation != phone_.generation_ || refreshing_) return;  // a refresh under way arms the next
    refreshing_ = platform::Promise<void>();
    platform::detach(refreshOnce(generation), QStringLiteral("turn refresh"));
  });
}

}  // namespace tarn::call
