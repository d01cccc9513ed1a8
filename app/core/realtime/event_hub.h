#pragma once
// EventHub: the one realtime socket of an account, shared by every topic that listens on it.
//
// Subscribers add a sink (their topics, a frame handler and the two markers); the hub runs its
// connection loop while at least one sink is present and stops it (closing the socket) when the
// last one goes. Each attempt: address from the base URL (only wss, or ws to this computer),
// ticket or else token, open, {"op":"auth"} without a ticket, {"op":"subscribe"} with the union
// of the sinks' topics, then frames until the socket ends. A sink that joins later with new
// topics makes the hub subscribe again with the new union on the open socket.
// Markers are per sink: "connected" at the first "subscribed" frame that covers its topics on
// this connection (at once, on the next loop turn, when it joins a confirmed connection),
// "disconnected" after every attempt that ended. Waits between attempts double from the
// initial back-off to the maximum and return to the initial one after each confirmation.
// Failures of an attempt (refused, TLS, dropped) reach nobody but the markers. The ticket,
// token and auth frame are never logged.
// Frames reach the sinks in order, as the socket reads them, for at most 4 ms before the loop
// gets a turn; the rest of a burst is handled from the queue in turns of the same length.
// Threading: event loop only. The hub may be destroyed at any time (it cancels its loop), from
// inside a sink too.

#include "app/core/realtime/event_frames.h"
#include "app/platform/async/cancel.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tarn::platform {
class WebSocketConnection;
struct WebSocketFrame;
}  // namespace tarn::platform

namespace tarn::core {

// Sources get the attempt's cancel token: a stream that stops ends their requests with it.
using TextSource = std::function<QCoro::Task<std::optional<QString>>(platform::CancelToken)>;
// The token is the attempt's: a stream that stops ends a connect still under way.
using EventSocketFactory =
    std::function<QCoro::Task<std::unique_ptr<platform::WebSocketConnection>>(QUrl, platform::CancelToken)>;

struct EventHubSettings {
  std::function<QString()> baseUrl;  // read at each attempt
  TextSource token;                  // asked only when there is no ticket
  TextSource ticket;                 // optional
  platform::Millis initialBackoff{1000};
  platform::Millis maximumBackoff{30000};
  EventSocketFactory socketFactory;          // empty: connectWebSocket with `timers`
  platform::TimerService* timers = nullptr;  // nullptr: systemTimers()
};

// The default socket factory (platform WebSocket client, no keep-alive frames of its own).
EventSocketFactory defaultEventSocketFactory(platform::TimerService& timers);

struct EventSink {
  QStringList topics;
  std::function<void(const QJsonObject& frame)> onEventFrame;          // every {"op":"event"} object
  std::function<void(const platform::WebSocketFrame& frame)> onFrame;  // every frame as it came
  std::function<void()> onConnected;
  std::function<void()> onDisconnected;
};

class EventHub {
 public:
  explicit EventHub(EventHubSettings settings);
  ~EventHub();
  EventHub(const EventHub&) = delete;
  EventHub& operator=(const EventHub&) = delete;

  // Cancelling the subscription removes the sink; it gets nothing more afterwards.
  [[nodiscard]] platform::Subscription subscribe(EventSink sink);

  // What the loop did so far (tests and diagnostics; never the URL or a secret).
  struct Stats {
    int attempts = 0;     // attempts that got as far as opening a socket
    int connections = 0;  // sockets opened
    bool connected = false;
    int sinks = 0;
  };
  Stats stats() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

// Items of a stream opened on a hub.
struct StreamConnected {
  bool operator==(const StreamConnected&) const = default;
};
struct StreamDisconnected {
  bool operator==(const StreamDisconnected&) const = default;
};
template <class E>
using StreamItem = std::variant<StreamConnected, StreamDisconnected, E>;

namespace detail {
template <class E>
using StreamHandler = std::shared_ptr<std::function<void(const StreamItem<E>&)>>;
template <class E>
EventSink markedSink(QStringList topics, const StreamHandler<E>& shared) {
  EventSink sink;
  sink.topics = std::move(topics);
  sink.onConnected = [shared] { (*shared)(StreamItem<E>(StreamConnected{})); };
  sink.onDisconnected = [shared] { (*shared)(StreamItem<E>(StreamDisconnected{})); };
  return sink;
}
}  // namespace detail

// A stream of decoded events: the decoder turns an event frame into E or none.
template <class E>
platform::Subscription openEventStream(EventHub& hub, QStringList topics,
                                       std::function<std::optional<E>(const QJsonObject&)> decode,
                                       std::function<void(const StreamItem<E>&)> onItem) {
  auto shared = std::make_shared<std::function<void(const StreamItem<E>&)>>(std::move(onItem));
  EventSink sink = detail::markedSink<E>(std::move(topics), shared);
  sink.onEventFrame = [decode = std::move(decode), shared](const QJsonObject& frame) {
    if (auto e = decode(frame)) (*shared)(StreamItem<E>(std::move(*e)));
  };
  return hub.subscribe(std::move(sink));
}

// The same with a decoder that reads every frame as it came (text or binary, any op).
template <class E>
platform::Subscription openFrameStream(EventHub& hub, QStringList topics,
                                       std::function<std::optional<E>(const platform::WebSocketFrame&)> decode,
                                       std::function<void(const StreamItem<E>&)> onItem) {
  auto shared = std::make_shared<std::function<void(const StreamItem<E>&)>>(std::move(onItem));
  EventSink sink = detail::markedSink<E>(std::move(topics), shared);
  sink.onFrame = [decode = std::move(decode), shared](const platform::WebSocketFrame& frame) {
    if (auto e = decode(frame)) (*shared)(StreamItem<E>(std::move(*e)));
  };
  return hub.subscribe(std::move(sink));
}

// One topic, events whose type starts with the prefix.
platform::Subscription openTopicEventStream(EventHub& hub, const QString& topic, const QString& typePrefix,
                                            std::function<void(const StreamItem<TopicEvent>&)> onItem);

}  // namespace tarn::core
