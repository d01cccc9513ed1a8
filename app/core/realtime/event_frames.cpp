#include "app/core/realtime/event_frames.h"

#include "app/core/support/transport_rules.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace tarn::core {

std::optional<QUrl> eventsSocketUrl(const QString& baseUrl) {
  const QUrl base(baseUrl.trimmed(), QUrl::StrictMode);
  if (!base.isValid() || base.host().isEmpty()) return std::nullopt;
  const QString scheme = base.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return std::nullopt;
  QUrl url;
  url.setScheme(scheme == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
  url.setHost(base.host());
  if (base.port() != -1) url.setPort(base.port());
  QString path = base.path();
  if (path.endsWith(u'/')) path.chop(1);
  url.setPath(path + QStringLiteral("/api/v1/events"));
  return url;
}

bool isPermittedEventsUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"wss") return true;
  return scheme == u"ws" && isLoopbackHost(url.host());
}

std::optional<QJsonObject> parseFrameObject(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

std::optional<TopicEvent> topicEventOf(const QJsonObject& frame, const QString& typePrefix) {
  if (frame.value(QLatin1String("op")).toString() != u"event") return std::nullopt;
  return topicEventOfEventFrame(frame, typePrefix);
}

std::optional<TopicEvent> topicEventOfEventFrame(const QJsonObject& frame, const QString& typePrefix) {
  const QJsonValue event = frame.value(QLatin1String("event"));
  if (!event.isObject()) return std::nullopt;
  const QJsonObject e = event.toObject();
  const QJsonValue typeValue = e.value(QLatin1String("type"));
  if (!typeValue.isString()) return std::nullopt;
  // Read once: each read of a JSON string makes a new QString.
  QString type = typeValue.toString();
  if (!type.startsWith(typePrefix)) return std::nullopt;
  return TopicEvent{std::move(type), e.value(QLatin1String("data")).toObject()};
}

bool isSubscribedObject(const QJsonObject& frame) {
  return frame.value(QLatin1String("op")).toString() == u"subscribed";
}

std::optional<TopicEvent> parseTopicEvent(const QString& frame, const QString& typePrefix) {
  const auto o = parseFrameObject(frame);
  return o ? topicEventOf(*o, typePrefix) : std::nullopt;
}

bool isSubscribedFrame(const QString& frame) {
  const auto o = parseFrameObject(frame);
  return o && isSubscribedObject(*o);
}

namespace {
// A JSON array's text without its brackets: the one way to get QJson's string escaping.
QString jsonText(const QJsonArray& a) { return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)); }
}  // namespace

QString authFrame(const QString& token) {
  const QString quoted = jsonText(QJsonArray{token}).mid(1).chopped(1);
  return QStringLiteral(R"({"op":"auth","token":)") + quoted + u'}';
}

QString subscribeFrame(const QStringList& topics) {
  return QStringLiteral(R"({"op":"subscribe","topics":)") + jsonText(QJsonArray::fromStringList(topics)) + u'}';
}

}  // namespace tarn::core
