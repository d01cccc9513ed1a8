#pragma once
// The frames of the realtime event socket ("/api/v1/events") and its address.
//
// Client frames keep their key order ({"op":"auth","token":…}, {"op":"subscribe","topics":[…]}).
// Server frames: {"op":"subscribed",…} confirms a subscription, {"op":"event","event":{"type",
// "data"}} carries an event; every other frame (binary, not JSON, not an object) is ignored.
// The address follows the base URL (https -> wss, http -> ws), and a stream connects only over
// wss, or ws to this computer, since the first frame carries the access token.

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::core {

struct TopicEvent {
  QString type;  // e.g. "chat.message_created"
  QJsonObject data;
  bool operator==(const TopicEvent&) const = default;
};

// The events socket of a server base URL, or none (unparsable, no host, not http or https).
std::optional<QUrl> eventsSocketUrl(const QString& baseUrl);
// wss with a host, or ws to a loopback host.
bool isPermittedEventsUrl(const QUrl& url);

// A text frame parsed as a JSON object; none for anything else (invalid JSON included).
std::optional<QJsonObject> parseFrameObject(const QString& text);

// From a parsed frame: the event when "op" is "event" and "event"."type" starts with the prefix
// (data: "event"."data" when it is an object, else empty).
std::optional<TopicEvent> topicEventOf(const QJsonObject& frame, const QString& typePrefix);
// The same for a frame whose "op" was already read as "event" (the hub's event frames).
std::optional<TopicEvent> topicEventOfEventFrame(const QJsonObject& frame, const QString& typePrefix);
bool isSubscribedObject(const QJsonObject& frame);

// The same on raw text frames.
std::optional<TopicEvent> parseTopicEvent(const QString& frame, const QString& typePrefix);
bool isSubscribedFrame(const QString& frame);

QString authFrame(const QString& token);
QString subscribeFrame(const QStringList& topics);

}  // namespace tarn::core
