#include "app/desktop/calls/phone_wake.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

#include <memory>

namespace tarn::desktop {

WakeWatcher::WakeWatcher(const platform::Clock& clock, platform::TimerService& timers, std::function<void()> onWake)
    : clock_(clock), onWake_(std::move(onWake)), last_(clock.now()) {
  timer_ = timers.periodic(kTick, [this] { tick(); });
}

void WakeWatcher::tick() {
  const QDateTime now = clock_.now();
  const bool slept = last_.msecsTo(now) > kSleptMs;
  last_ = now;
  if (slept && onWake_) onWake_();
}

QCoro::Task<void> reconnectPhoneAfterWake(call::PhoneController& phone) {
  // Every line wakes: the active account's and those of the other signed-in accounts.
  call::MultiLineSipEngine* lines = phone.lines();
  if (!lines) co_return;
  QCoro::Task<void> reconnecting = lines->networkChanged();
  co_await std::move(reconnecting);
  QCoro::Task<void> refreshing = phone.turn().refreshIfExpiring();
  co_await std::move(refreshing);
}

const platform::Provider<bool> phoneWakeProvider(QStringLiteral("phoneWakeProvider"), [](platform::Ref& ref) {
  platform::ProviderContainer* c = &ref.container();
  const platform::Clock* clock = ref.watch(core::clockProvider);
  platform::TimerService* timers = ref.watch(core::timersProvider);
  ref.keep(std::make_unique<WakeWatcher>(*clock, *timers, [c] {
    platform::detach(reconnectPhoneAfterWake(c->readNotifier(call::phoneControllerProvider)),
                     QStringLiteral("[phone] reconnect after wake"));
  }));
  return true;
});

}  // namespace tarn::desktop
