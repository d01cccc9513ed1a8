#pragma once
// The chat topic of the account's events socket as the chat model's event feed: every stream
// opened on it is one topic stream on the active account's EventHub (eventHubProvider), so the
// room list, open rooms and the typing marks follow the server's pushes.
// Threading: event loop only.

#include "app/chat/model/chat_events.h"
#include "app/platform/state/provider.h"

#include <memory>

namespace tarn::core {
class EventHub;
}

namespace tarn::chat::hub {

class EventHubChatFeed final : public ChatEventFeed {
 public:
  explicit EventHubChatFeed(std::shared_ptr<core::EventHub> hub) : hub_(std::move(hub)) {}
  platform::Subscription open(Handler handler) override;

 private:
  std::shared_ptr<core::EventHub> hub_;
};

// The feed of the desktop entry point: the active account's socket.
platform::Override chatEventFeedOverride();

}  // namespace tarn::chat::hub
