#pragma once
// Whether some call of the phone state is not ended (what the mandatory-update gate waits for).
// A stand-in that answers false until the call engine's phone holder provides the value.

#include "app/platform/state/provider.h"

namespace tarn::types {

extern const platform::Provider<bool> anyCallLiveProvider;

}  // namespace tarn::types
