#include "app/core/realtime/shared_voicemail_stream.h"

#include "app/types/enums/enum_traits.h"

namespace tarn::core {

std::optional<SharedVoicemailChange> decodeSharedVoicemailChange(const QJsonObject& frame) {
  const QJsonObject event = frame.value(QStringLiteral("event")).toObject();
  if (event.value(QStringLiteral("type")).toString() != u"voicemail.shared_changed") return std::nullopt;
  const QJsonValue dataValue = event.value(QStringLiteral("data"));
  if (!dataValue.isObject()) return std::nullopt;
  const QJsonObject data = dataValue.toObject();
  const QJsonValue extension = data.value(QStringLiteral("extension_id"));
  const QJsonValue message = data.value(QStringLiteral("message_id"));
  const QJsonValue change = data.value(QStringLiteral("change"));
  if (!extension.isString() || !message.isString() || !change.isString()) return std::nullopt;
  const std::optional<types::SharedChangeKind> kind = types::fromName<types::SharedChangeKind>(change.toString());
  if (!kind) return std::nullopt;
  SharedVoicemailChange out{extension.toString(), message.toString(), *kind, std::nullopt};
  if (const QJsonValue by = data.value(QStringLiteral("claimed_by_user_id")); by.isString())
    out.claimedByUserId = by.toString();
  return out;
}

}  // namespace tarn::core
