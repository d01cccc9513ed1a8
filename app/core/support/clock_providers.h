#pragma once
// Time as the state holders read it: tests override both with one FakeClock.
//   clockProvider   the Clock (wall time and monotonic time)
//   timersProvider  the TimerService that holders start their ticks and waits on

#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

namespace tarn::core {

extern const platform::Provider<platform::Clock*> clockProvider;
extern const platform::Provider<platform::TimerService*> timersProvider;

}  // namespace tarn::core
