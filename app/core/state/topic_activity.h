#pragma once
// Holders that count the activity of one realtime topic, for lists that reload on it and choose
// their polling rate by `live`:
//   chatEventsProvider   "chat" (events whose type starts "chat."), keeps the last event
//   smsEventsProvider    "sms"  (types starting "sms.")
//   queueEventsProvider  "queue" (types starting "queue.")
//   inboxEventsProvider  "inbox" (types starting "inbox.")
// Folding: connected -> live, count + 1; disconnected -> not live; event -> count + 1.
// They are released when nothing watches them (their stream stops with them).
//   inboxPollIntervalProvider, smsPollIntervalProvider  the polling tick (5 s)

#include "app/core/realtime/event_frames.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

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

extern const platform::NotifierProvider<ChatEventsNotifier> chatEventsProvider;
extern const platform::NotifierProvider<TopicActivityNotifier> smsEventsProvider;
extern const platform::NotifierProvider<TopicActivityNotifier> queueEventsProvider;
extern const platform::NotifierProvider<TopicActivityNotifier> inboxEventsProvider;
extern const platform::Provider<platform::Millis> inboxPollIntervalProvider;
extern const platform::Provider<platform::Millis> smsPollIntervalProvider;

}  // namespace tarn::types
