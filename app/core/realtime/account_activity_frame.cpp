#include "app/core/realtime/other_accounts_activity.h"

#include "app/core/realtime/event_frames.h"
#include "app/platform/ws/websocket.h"

namespace tarn::core {

std::optional<AccountActivitySignal> decodeAccountActivityFrame(const platform::WebSocketFrame& frame) {
  if (frame.binary) return std::nullopt;
  const std::optional<QJsonObject> object = parseFrameObject(frame.text);
  if (!object || object->value(QLatin1String("op")) != QJsonValue(QLatin1String("event"))) return std::nullopt;
  const QJsonValue event = object->value(QLatin1String("event"));
  if (!event.isObject()) return std::nullopt;
  const QJsonValue type = event.toObject().value(QLatin1String("type"));
  if (type == QJsonValue(QLatin1String("voicemail.message_left"))) return AccountActivitySignal::newVoicemail;
  if (type == QJsonValue(QLatin1String("inbox.message_created")) ||
      type == QJsonValue(QLatin1String("chat.message_created")))
    return AccountActivitySignal::newMessage;
  return std::nullopt;
}

}  // namespace tarn::core
