#pragma once
// A hook for holders that keep something of the signed-in user: it runs each time the user
// session ends (a sign-out, an expired session), for as long as the holder's build lives.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <functional>

namespace tarn::auth {

void onUserSessionEnd(platform::Ref& ref, std::function<void()> ended);

}  // namespace tarn::auth
