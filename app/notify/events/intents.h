#pragma once
// Intents the host bridge republishes from notification events: for the notification center
// and for the chat model's notification integration. Text forms keep reply texts, numbers and
// shared content out of log lines.

#include "app/notify/events/host_events.h"

namespace tarn::notify {

// Write a message to this number (from a native message request).
struct MessageNumberRequested {
  QString number;

  QString toString() const;  // "MessageNumberRequested(<number>)"
  auto fields() const { return std::tie(number); }
  TARN_VALUE_RECORD(MessageNumberRequested)
};

// An inline reply to an SMS thread.
struct SmsReplyRequested {
  QString conversationId;
  QString text;
  QString replyId;

  QString toString() const;  // "SmsReplyRequested(<conversation id>, <text>)"
  auto fields() const { return std::tie(conversationId, text, replyId); }
  TARN_VALUE_RECORD(SmsReplyRequested)
};

// An action on a screened call: "take", "voicemail", "block", or "reply" with a text.
struct ScreeningActionRequested {
  QString sessionId;
  QString action;
  std::optional<QString> text;
  std::optional<QString> replyId;

  QString toString() const;  // "ScreeningActionRequested(take)"
  auto fields() const { return std::tie(sessionId, action, text, replyId); }
  TARN_VALUE_RECORD(ScreeningActionRequested)
};

// An inline reply to a chat room.
struct ChatReplyRequested {
  QString conversationId;
  QString text;
  QString replyId;

  QString toString() const;  // "ChatReplyRequested(<conversation id>, <text>)"
  auto fields() const { return std::tie(conversationId, text, replyId); }
  TARN_VALUE_RECORD(ChatReplyRequested)
};

// Content shared into a chat room.
struct ChatShareArrived {
  ShareReceived share;

  QString toString() const;  // "ChatShareArrived(ShareReceived(1 files))"
  auto fields() const { return std::tie(share); }
  TARN_VALUE_RECORD(ChatShareArrived)
};

}  // namespace tarn::notify
