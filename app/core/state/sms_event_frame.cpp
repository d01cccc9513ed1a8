#include "app/core/state/topic_activity.h"

namespace tarn::types {

std::optional<SmsChanged> parseSmsEventFrame(const platform::WebSocketFrame& frame) {
  if (frame.binary) return std::nullopt;
  const std::optional<QJsonObject> o = core::parseFrameObject(frame.text);
  if (!o || o->value(QLatin1String("op")).toString() != u"event") return std::nullopt;
  const QJsonValue event = o->value(QLatin1String("event"));
  if (!event.isObject()) return std::nullopt;
  const QJsonValue type = event.toObject().value(QLatin1String("type"));
  if (!type.isString() || !type.toString().startsWith(QLatin1String("sms."))) return std::nullopt;
  return SmsChanged{};
}

}  // namespace tarn::types
