#pragma once
// Hooks for holders that keep something of the signed-in user, for as long as the holder's build
// lives: `ended` runs each time the user session ends (a sign-out, an expired session); `began`
// each time one begins, and for a build made signed in too, always on the next turn of the loop,
// so that it may read the holder being built.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <functional>

namespace tarn::auth {

void onUserSessionEnd(platform::Ref& ref, std::function<void()> ended);
void onUserSessionStart(platform::Ref& ref, std::function<void()> began);

}  // namespace tarn::auth
