/*
 * Turns the chat topic of an EventHub into ChatStreamItems: the override hands out a feed built on
 * the current hub, and each open() starts one topic stream whose connect, disconnect and event
 * items reach the handler in the chat model's own form.
 */
#include "app/chat/hub/chat_event_feed.h"

#include "app/core/realtime/realtime_providers.h"

#include <variant>

namespace tarn::chat::hub {

platform::Subscription EventHubChatFeed::open(Handler handler) {
  // Without a hub the caller gets an empty subscription and its handler is never called.
  if (!hub_) return {};
  return core::openTopicEventStream(*hub_, QStringLiteral("chat"), QStringLiteral("chat."),
                                    [handler = std::move(handler)](const core::StreamItem<core::TopicEvent>& item) {
                                      if (std::holds_alternative<core::StreamConnected>(item))
                                        handler(ChatStreamItem::connectedMarker());
                                      else if (std::holds_alternative<core::StreamDisconnected>(item))
                                        handler(ChatStreamItem::disconnectedMarker());
                                      else if (const auto* e = std::get_if<core::TopicEvent>(&item))
                                        handler(ChatStreamItem::event(e->type, e->data));
                                    });
}

platform::Override chatEventFeedOverride() {
  return chatEventFeedProvider.overrideWith([](platform::Ref& ref) -> std::shared_ptr<ChatEventFeed> {
    return std::make_shared<EventHubChatFeed>(ref.watch(core::eventHubProvider));
  });
}

}  // namespace tarn::chat::hub
