#include "app/core/support/clock.h"

#include "app/platform/async/clock.h"

namespace tarn::core {

NowFn systemNow() {
  return [] { return platform::systemClock().now(); };
}

}  // namespace tarn::core
