#include "app/core/support/clock_providers.h"

namespace tarn::core {

const platform::Provider<platform::Clock*> clockProvider(QStringLiteral("clockProvider"),
                                                         [](platform::Ref&) { return &platform::systemClock(); });
const platform::Provider<platform::TimerService*> timersProvider(QStringLiteral("timersProvider"), [](platform::Ref&) {
  return &platform::systemTimers();
});

}  // namespace tarn::core
