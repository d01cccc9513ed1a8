#pragma once
// A jump to a message that the next view of its room makes once: a hit picked in the chat
// finder, after which the room opens. Per container (account); never persisted.
// Threading: event loop only.

#include "app/chat/model/collab_records.h"
#include "app/platform/state/provider.h"

#include <optional>

namespace tarn::chat {

extern const platform::StateProvider<std::optional<PendingJump>> pendingJumpProvider;

// The jump waiting for this room, cleared once taken; none when another room's jump waits.
std::optional<PendingJump> takePendingJump(platform::ProviderContainer& container, const QString& roomId);

}  // namespace tarn::chat
