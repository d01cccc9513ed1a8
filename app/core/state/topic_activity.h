#pragma once
// Holders that count the activity of one realtime topic, for lists that reload on it and choose
// their polling rate by `live`:
//   chatEventsProvider   "chat" (events whose type starts "chat."), keeps the last event
//   smsEventsProvider    "sms"  (every frame through parseSmsEventFrame: text frames whose
//                        "op" is "event" and whose "event"."type" starts "sms.")
//   queueEventsProvider  "queue" (types starting "queue.")
//   inboxEventsProvider  "inbox" (types starting "inbox.")
// Folding: connected -> live, count + 1; disconnected -> not live; event -> count + 1.
// They are released when nothing watches them (their stream stops with them).
//   inboxPollIntervalProvider, smsPollIntervalProvider  the polling tick (5 s)

#include "app/core/realtime/event_frames.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"
#include "app/platform/ws/websocket.h"

#include <optional>

namespace tarn::types {

struct ChatActivity {
  bool live = false;
  int eventCount = 0;
  std::optional<core::TopicEvent> lastEvent;
  bool operator==(const ChatActivity&) const = default;
};

struct TopicActivity {  // SmsActivity and QueueActivity
  bool live = false;
  int eventCount = 0;
  bool operator==(const TopicActivity&) const = default;
};
using SmsActivity = TopicActivity;
using QueueActivity = TopicActivity;
using InboxActivity = TopicActivity;

class ChatEventsNotifier final : public platform::Notifier<ChatActivity> {
 public:
  ChatActivity build(platform::Ref& ref) override;
};

class TopicActivityNotifier final : public platform::Notifier<TopicActivity> {
 public:
  TopicActivityNotifier(QString topic, QString typePrefix) : topic_(std::move(topic)), prefix_(std::move(typePrefix)) {}
  TopicActivity build(platform::Ref& ref) override;

 private:
  QString topic_;
  QString prefix_;
};

// The SMS stream's state: `live` is whether the subscription is confirmed, `eventCount` the
// revision (one more per confirmation and per SMS change).
using SmsEventsState = SmsActivity;
struct SmsChanged {
  bool operator==(const SmsChanged&) const = default;
};
// SmsChanged for a text frame {"op":"event","event":{"type":"sms.…"}}; nothing for any other frame
// (binary, not JSON, another shape or type).
std::optional<SmsChanged> parseSmsEventFrame(const platform::WebSocketFrame& frame);

class SmsEventsNotifier final : public platform::Notifier<SmsEventsState> {
 public:
  SmsEventsState build(platform::Ref& ref) override;
};

extern const platform::NotifierProvider<ChatEventsNotifier> chatEventsProvider;
extern const platform::NotifierProvider<SmsEventsNotifier> smsEventsProvider;
extern const platform::NotifierProvider<TopicActivityNotifier> queueEventsProvider;
extern const platform::NotifierProvider<TopicActivityNotifier> inboxEventsProvider;
extern const platform::Provider<platform::Millis> inboxPollIntervalProvider;
extern const platform::Provider<platform::Millis> smsPollIntervalProvider;

}  // namespace tarn::types
