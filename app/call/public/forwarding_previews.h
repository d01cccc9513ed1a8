#pragma once
// For screens that change where calls go: the forwarding previews read so far are stale once a
// status or its profile was saved. Threading: event loop only.

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::call {

// Every preview of the container is read again when next shown (the one on screen at once).
void invalidateForwardingPreviews(platform::ProviderContainer& container);

}  // namespace tarn::call
