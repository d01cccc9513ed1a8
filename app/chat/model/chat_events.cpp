#include "app/chat/model/chat_events.h"

#include "app/chat/model/chat_rooms.h"

#include "app/core/realtime/event_hub.h"
#include "app/core/realtime/realtime_providers.h"

#include <QtCore/QJsonValue>

#include <vector>

namespace tarn::chat {

std::optional<QString> ChatStreamItem::text(const char* key) const {
  const QJsonValue v = data.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

LocalChatEventFeed::LocalChatEventFeed() : streams_(std::make_shared<Streams>()) {}

platform::Subscription LocalChatEventFeed::open(Handler handler) {
  const std::uint64_t id = next_++;
  streams_->emplace(id, std::move(handler));
  std::weak_ptr<Streams> streams = streams_;
  return platform::Subscription([streams, id] {
    if (auto s = streams.lock()) s->erase(id);
  });
}

void LocalChatEventFeed::push(const ChatStreamItem& item) {
  // A handler may end its own stream or another one: walk the ids, not the map.
  std::vector<std::uint64_t> ids;
  for (const auto& [id, handler] : *streams_) ids.push_back(id);
  for (std::uint64_t id : ids) {
    auto it = streams_->find(id);
    if (it == streams_->end()) continue;
    const Handler handler = it->second;
    handler(item);
  }
}

HubChatEventFeed::HubChatEventFeed(std::shared_ptr<core::EventHub> hub) : hub_(std::move(hub)) {}

platform::Subscription HubChatEventFeed::open(Handler handler) {
  return core::openTopicEventStream(*hub_, QStringLiteral("chat"), QStringLiteral("chat."),
                                    [handler = std::move(handler)](const core::StreamItem<core::TopicEvent>& item) {
                                      if (std::holds_alternative<core::StreamConnected>(item)) {
                                        handler(ChatStreamItem::connectedMarker());
                                      } else if (std::holds_alternative<core::StreamDisconnected>(item)) {
                                        handler(ChatStreamItem::disconnectedMarker());
                                      } else {
                                        const auto& e = std::get<core::TopicEvent>(item);
                                        handler(ChatStreamItem::event(e.type, e.data));
                                      }
                                    });
}

// A new hub (new account client) gives a new feed, so every stream reopens on it.
const platform::Provider<std::shared_ptr<ChatEventFeed>> chatEventFeedProvider(
    QStringLiteral("chatEventFeedProvider"), [](platform::Ref& ref) -> std::shared_ptr<ChatEventFeed> {
      return std::make_shared<HubChatEventFeed>(ref.watch(core::eventHubProvider));
    });

ChatEventsState ChatEventsNotifier::build(platform::Ref& ref) {
  // Without a user session there is no chat topic to follow (and no socket to keep open).
  if (!ref.watch(chatAvailableProvider)) return ChatEventsState{};
  const std::shared_ptr<ChatEventFeed> feed = ref.watch(chatEventFeedProvider);
  auto stream =
      std::make_shared<platform::Subscription>(feed->open([this, alive = alive()](const ChatStreamItem& item) {
        if (alive) onItem(item);
      }));
  ref.onDispose([stream] { stream->cancel(); });
  return ChatEventsState{};
}

void ChatEventsNotifier::onItem(const ChatStreamItem& item) {
  ChatEventsState next = state();
  switch (item.kind) {
    case ChatStreamItem::Kind::connected:
      next.connected = true;
      ++next.counter;
      break;
    case ChatStreamItem::Kind::disconnected:
      next.connected = false;
      break;
    case ChatStreamItem::Kind::event:
      ++next.counter;
      next.lastEvent = item;
      break;
  }
  setState(std::move(next));
}

const platform::NotifierProvider<ChatEventsNotifier> chatEventsProvider(QStringLiteral("chatEventsProvider"));

}  // namespace tarn::chat
