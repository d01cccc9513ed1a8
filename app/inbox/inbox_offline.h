#pragma once
// The SMS and team-inbox parts of the offline layer: the conversations kept for offline reading
// and their read markers queued while the server is away. App registers them before main();
// tests call registerInboxOffline().

namespace tarn::inbox {

void registerInboxOffline();

}  // namespace tarn::inbox
