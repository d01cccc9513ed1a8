#pragma once
// One message of the host's call and notification event channel, decoded by its "type" (the
// events of host_events.h and the call-screen events below), and what the bridge makes of the
// notification events: intents for the notification centre and for the chat model, or a reply
// refused at once. A message that is not a map, lacks a required key or has an unknown "type"
// decodes to none. Threading: any (pure).

#include "app/notify/events/intents.h"

#include <QtCore/QVariant>

#include <variant>

namespace tarn::notify {

struct PushCancelled {
  QString callId;
  bool operator==(const PushCancelled&) const = default;
};

// A push about something other than a call: a chat room, an SMS thread, a flow notice.
struct PushNotice {
  QString kind;
  std::optional<QString> callId;  // the item the push is about
  QString pushId;                 // "" when the push has none
  std::optional<SecretText> receipt;
  bool operator==(const PushNotice&) const = default;
};

// "answer", "reject", "hangup" or "ended" on the host's call screen.
struct NativeCallAction {
  QString action;
  QString callId;
  bool operator==(const NativeCallAction&) const = default;
};

struct NativeHold {
  QString callId;
  bool held = false;  // true only for the boolean true
  bool operator==(const NativeHold&) const = default;
};

struct NativeMute {
  QString callId;
  bool muted = false;
  bool operator==(const NativeMute&) const = default;
};

enum class AudioRouteType { earpiece, speaker, bluetooth, wiredHeadset, streaming, unknown };
struct AudioRoute {
  QString id;
  AudioRouteType type = AudioRouteType::unknown;
  QString name;
  bool operator==(const AudioRoute&) const = default;
};
struct AudioRouteChange {
  QString callId;
  std::optional<AudioRoute> current;
  QList<AudioRoute> available;
  bool operator==(const AudioRouteChange&) const = default;
};

// "telecomUnavailable", "micRestricted", "serviceRefused", "showCall": notes without data.
struct NativeCallNote {
  QString type;
  QString callId;
  bool operator==(const NativeCallNote&) const = default;
};

using NativeEvent =
    std::variant<PushTokenRefreshed, IncomingCallPush, PushCancelled, PushNotice, NotificationOpened,
                 NotificationReplied, NotificationMarkRead, ShareReceived, NativeCallAction, NativeHold, NativeMute,
                 AudioRouteChange, NativeCallNote, NativeDialRequest, NativeMessageRequest, WatchCallControl>;

std::optional<NativeEvent> decodeNativeEvent(const QVariant& message);

// What the notification centre is asked to do.
struct ScreeningOpened {
  QString sessionId;
  bool summary = false;
  bool wrong = false;
  bool operator==(const ScreeningOpened&) const = default;
};
struct ScreeningPushArrived {
  bool live = false;
  bool operator==(const ScreeningPushArrived&) const = default;
};
struct DialRequested {
  QString number;
  bool operator==(const DialRequested&) const = default;
};
struct AgentMessagesOpened {
  bool operator==(const AgentMessagesOpened&) const = default;
};
struct FollowUpActionRequested {
  QString callId;
  QString action;
  QString replyId;
  bool operator==(const FollowUpActionRequested&) const = default;
};
struct FollowUpsOpened {
  bool operator==(const FollowUpsOpened&) const = default;
};
struct EsimInstallOpened {
  bool operator==(const EsimInstallOpened&) const = default;
};
struct PttChannelOpened {
  QString channelId;
  bool operator==(const PttChannelOpened&) const = default;
};
struct FlowNoticePushArrived {
  bool operator==(const FlowNoticePushArrived&) const = default;
};
struct AgentMessagePushArrived {
  bool operator==(const AgentMessagePushArrived&) const = default;
};
struct CallsOpened {
  bool voicemail = false;
  bool operator==(const CallsOpened&) const = default;
};
struct AlertOpened {
  std::optional<QString> id;
  bool operator==(const AlertOpened&) const = default;
};
struct ChatRoomOpened {
  QString conversationId;
  bool operator==(const ChatRoomOpened&) const = default;
};
struct SmsThreadOpened {
  QString conversationId;
  bool operator==(const SmsThreadOpened&) const = default;
};
struct SmsPushArrived {
  bool operator==(const SmsPushArrived&) const = default;
};

using NotificationIntent =
    std::variant<ScreeningActionRequested, ScreeningOpened, ScreeningPushArrived, SmsReplyRequested,
                 MessageNumberRequested, DialRequested, AgentMessagesOpened, FollowUpActionRequested, FollowUpsOpened,
                 EsimInstallOpened, PttChannelOpened, FlowNoticePushArrived, AgentMessagePushArrived, CallsOpened,
                 AlertOpened, ChatRoomOpened, SmsThreadOpened, SmsPushArrived>;

struct ChatMarkRead {
  QString conversationId;
  bool operator==(const ChatMarkRead&) const = default;
};
struct ChatPush {
  QString conversationId;
  bool operator==(const ChatPush&) const = default;
};
using ChatIntent = std::variant<ChatShareArrived, ChatMarkRead, ChatReplyRequested, ChatPush>;

// What one event gives: at most one of the three.
struct NotificationOutcome {
  std::optional<NotificationIntent> intent;
  std::optional<ChatIntent> chat;
  std::optional<QString> refusedReplyId;  // a reply of a kind nobody answers: ok false at once
  bool operator==(const NotificationOutcome&) const = default;
};
NotificationOutcome notificationOutcome(const NativeEvent& event);

// A flow notice's id: "flow-notice-…" or "flow-approval-…".
bool isFlowNoticeId(const QString& id);

}  // namespace tarn::notify
