#pragma once
// The effective media limits of the active account as a state-container entry: read on first
// use and again after an invalidation (the room screen invalidates it on every return to the
// foreground). It never fails (chat_limits.h); readers use the defaults while it loads.

#include "app/chat/model/chat_limits.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::chat {

// GET /api/v1/chat/limits and GET /api/v1/chat/controls.
struct ChatLimitsSource {
  std::function<QCoro::Task<ChatLimits>()> limits;
  std::function<QCoro::Task<ChatControls>()> controls;
};

extern const platform::Provider<ChatLimitsSource> chatLimitsSourceProvider;
extern const platform::FutureProvider<ChatMediaLimits> chatMediaLimitsProvider;

// The current limits, or the defaults while they load.
ChatMediaLimits readChatLimits(platform::ProviderContainer& container);

}  // namespace tarn::chat
