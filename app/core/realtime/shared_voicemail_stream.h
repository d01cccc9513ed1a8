#pragma once
// Changes of shared voicemail boxes over the account's events socket (topic "voicemail"): who
// claimed or released a message, and which message was left, read, marked unread or deleted.
// Only "voicemail.shared_changed" events with text "extension_id" and "message_id" and a
// "change" naming a SharedChangeKind member count; "claimed_by_user_id" is taken when it is text.
// The stream gives the hub's connected and disconnected markers too, so a screen can reload what
// changed while the socket was down.
// Threading: event loop only.

#include "app/core/realtime/event_hub.h"
#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::core {

struct SharedVoicemailChange {
  QString extensionId;
  QString messageId;
  types::SharedChangeKind change = types::SharedChangeKind::read;
  std::optional<QString> claimedByUserId;
  bool operator==(const SharedVoicemailChange&) const = default;
};

// An {"op":"event"} frame as a change, or none.
std::optional<SharedVoicemailChange> decodeSharedVoicemailChange(const QJsonObject& frame);

platform::Subscription openSharedVoicemailStream(EventHub& hub,
                                                 std::function<void(const StreamItem<SharedVoicemailChange>&)> onItem);

}  // namespace tarn::core
