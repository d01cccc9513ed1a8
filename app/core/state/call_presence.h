#pragma once
// Whether some call of the phone state is not ended (what the mandatory-update gate waits for).
// False by itself; the call feature puts the phone's own answer in its place for the run.

#include "app/platform/state/provider.h"

namespace tarn::types {

extern const platform::Provider<bool> anyCallLiveProvider;

}  // namespace tarn::types
