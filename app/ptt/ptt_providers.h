#pragma once
// The push-to-talk service as a provider: one PttService for the container's life (built at the
// first read, which the app makes at start). It reads the active account's client, server and
// tokens when each operation runs, listens to the account's "ptt" realtime topic, and leaves the
// joined channel when the account changes (sign-out, switch, a new epoch), so that no socket of
// one account keeps running under another.

#include "app/platform/state/provider.h"
#include "app/ptt/ptt_bridge.h"
#include "app/ptt/ptt_service.h"

#include <memory>

namespace tarn::ptt {

// The host bridge (override it with another ChannelHub in tests).
extern const platform::Provider<std::shared_ptr<PttNativeBridge>> pttBridgeProvider;
extern const platform::Provider<std::shared_ptr<PttService>> pttServiceProvider;
// The device's talk-key choices, read once when first asked for.
extern const platform::Provider<std::shared_ptr<PttKeyPrefsHolder>> pttKeyPrefsProvider;

}  // namespace tarn::ptt
