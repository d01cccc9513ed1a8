#include "app/core/support/clock_providers.h"

#include "app/platform/state/view_model.h"

namespace tarn::core {

const platform::Provider<platform::Clock*> clockProvider(QStringLiteral("clockProvider"),
                                                         [](platform::Ref&) { return &platform::systemClock(); });
const platform::Provider<platform::TimerService*> timersProvider(QStringLiteral("timersProvider"), [](platform::Ref&) {
  return &platform::systemTimers();
});

QDateTime nowFor(const platform::ViewModel& state) {
  // Finding the container changes nothing of the state.
  return const_cast<platform::ViewModel&>(state).container().read(clockProvider)->now();
}

}  // namespace tarn::core
