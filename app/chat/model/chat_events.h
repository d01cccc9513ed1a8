#pragma once
// The chat topic of the realtime events, as the chat model consumes it.
//
// A stream of the topic delivers ChatStreamItems: a connected marker, a disconnected marker,
// or an event with a type ("chat.message_created", "chat.read_updated", "chat.room_updated",
// ...) and its data object. ChatEventFeed::open() opens one stream for one subscriber (with its
// own markers); the stream ends when the returned Subscription does. chatEventFeedProvider is
// the "chat" topic of the active account's events socket (HubChatEventFeed); tests hand events
// in through LocalChatEventFeed (its streams get only what push() hands them).
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarn::core {
class EventHub;
}

namespace tarn::chat {

struct ChatStreamItem {
  enum class Kind { connected, disconnected, event };
  Kind kind = Kind::event;
  QString type;      // events only
  QJsonObject data;  // events only

  static ChatStreamItem connectedMarker() { return {Kind::connected, {}, {}}; }
  static ChatStreamItem disconnectedMarker() { return {Kind::disconnected, {}, {}}; }
  static ChatStreamItem event(QString type, QJsonObject data) {
    return {Kind::event, std::move(type), std::move(data)};
  }
  // The data's text under `key`, or none when it is absent or not text.
  std::optional<QString> text(const char* key) const;
  bool operator==(const ChatStreamItem&) const = default;
};

class ChatEventFeed {
 public:
  using Handler = std::function<void(const ChatStreamItem&)>;
  virtual ~ChatEventFeed() = default;
  [[nodiscard]] virtual platform::Subscription open(Handler handler) = 0;
};

// Every open stream gets each pushed item, in the order the streams were opened.
class LocalChatEventFeed final : public ChatEventFeed {
 public:
  LocalChatEventFeed();
  platform::Subscription open(Handler handler) override;
  void push(const ChatStreamItem& item);
  int openCount() const { return static_cast<int>(streams_->size()); }

 private:
  using Streams = std::map<std::uint64_t, Handler>;
  std::shared_ptr<Streams> streams_;
  std::uint64_t next_ = 1;
};

// Each stream is a "chat" topic stream of the hub (events typed "chat.…").
class HubChatEventFeed final : public ChatEventFeed {
 public:
  explicit HubChatEventFeed(std::shared_ptr<core::EventHub> hub);
  platform::Subscription open(Handler handler) override;

 private:
  std::shared_ptr<core::EventHub> hub_;
};

extern const platform::Provider<std::shared_ptr<ChatEventFeed>> chatEventFeedProvider;

// What screens follow of the chat topic while a user session lasts: whether its stream is
// connected, a counter that grows with every connection and event, and the last event.
struct ChatEventsState {
  bool connected = false;
  std::int64_t counter = 0;
  std::optional<ChatStreamItem> lastEvent;
  bool operator==(const ChatEventsState&) const = default;
};

class ChatEventsNotifier final : public platform::Notifier<ChatEventsState> {
 public:
  ChatEventsState build(platform::Ref& ref) override;
  void onItem(const ChatStreamItem& item);
};

extern const platform::NotifierProvider<ChatEventsNotifier> chatEventsProvider;

}  // namespace tarn::chat
