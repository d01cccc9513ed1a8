#pragma once
// Push-to-talk's session part (registered as "ptt.resume"): while it lives, the return of the
// app to the front (`hub`'s resumed) marks a service joined from the background as in the front
// and sends the host's panel of its channel again, when the run has made the service.
// Threading: event loop only.

#include "app/registry/session_part.h"

#include <memory>

namespace tarn::platform {
class AppLifecycleHub;
class ProviderContainer;
}  // namespace tarn::platform

namespace tarn::ptt {

std::unique_ptr<shell::SessionPart> makePttResumeSession(platform::ProviderContainer& container,
                                                         platform::AppLifecycleHub& hub);

}  // namespace tarn::ptt
