#pragma once
// Time as the state holders read it: tests override both with one FakeClock.
//   clockProvider   the Clock (wall time and monotonic time)
//   timersProvider  the TimerService that holders start their ticks and waits on

#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

namespace tarn::platform {
class ViewModel;
}

namespace tarn::core {

extern const platform::Provider<platform::Clock*> clockProvider;
extern const platform::Provider<platform::TimerService*> timersProvider;

// The wall time of the clock in a screen state's container (the system clock unless a test put
// another there); callable from the state's const members.
QDateTime nowFor(const platform::ViewModel& state);

}  // namespace tarn::core
