#include "app/chat/model/chat_events.h"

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

const platform::Provider<std::shared_ptr<ChatEventFeed>> chatEventFeedProvider(
    QStringLiteral("chatEventFeedProvider"),
    [](platform::Ref&) -> std::shared_ptr<ChatEventFeed> { return std::make_shared<LocalChatEventFeed>(); });

ChatEventsState ChatEventsNotifier::build(platform::Ref& ref) {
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
