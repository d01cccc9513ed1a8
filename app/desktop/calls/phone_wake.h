#pragma once
// The computer waking from sleep: timers stand still while the system sleeps and the wall clock
// does not, so a 5 s tick that finds more than 20 s of wall time since the last one means the
// system slept. The phone then opens a new flow to its registrar (which registers again) and
// renews relay credentials that are about to expire.
// Threading: event loop only.

#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::call {
class PhoneController;
}

namespace tarn::desktop {

class WakeWatcher {
 public:
  static constexpr platform::Millis kTick{5000};
  static constexpr qint64 kSleptMs = 20000;
  WakeWatcher(const platform::Clock& clock, platform::TimerService& timers, std::function<void()> onWake);

 private:
  void tick();
  const platform::Clock& clock_;
  std::function<void()> onWake_;
  QDateTime last_;
  platform::Timer timer_;
};

// Nothing without a line; else a new flow for the line (and every extra line), then the relay
// credentials renewed when they are about to expire.
QCoro::Task<void> reconnectPhoneAfterWake(call::PhoneController& phone);

// The wake watcher of the run, driving this container's phone. The shell keeps it read.
extern const platform::Provider<bool> phoneWakeProvider;

}  // namespace tarn::desktop
