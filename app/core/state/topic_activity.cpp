#include "app/core/state/topic_activity.h"

#include "app/core/realtime/realtime_providers.h"

namespace tarn::types {

namespace {

template <class S, class OnEvent>
void follow(platform::Ref& ref, platform::Notifier<S>& n, const QString& topic, const QString& prefix,
            OnEvent onEvent) {
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  const platform::AliveGuard build = ref.alive();
  ref.keep(core::openTopicEventStream(*hub, topic, prefix,
                                      [&n, build, onEvent](const core::StreamItem<core::TopicEvent>& item) {
                                        if (!build) return;
                                        S s = n.state();
                                        if (std::holds_alternative<core::StreamConnected>(item)) {
                                          s.live = true;
                                          ++s.eventCount;
                                        } else if (std::holds_alternative<core::StreamDisconnected>(item)) {
                                          s.live = false;
                                        } else {
                                          ++s.eventCount;
                                        }
                                        onEvent(s, item);
                                        n.setStateIfChanged(std::move(s));
                                      }));
}

}  // namespace

ChatActivity ChatEventsNotifier::build(platform::Ref& ref) {
  follow(ref, *this, QStringLiteral("chat"), QStringLiteral("chat."),
         [](ChatActivity& s, const core::StreamItem<core::TopicEvent>& item) {
           const auto* e = std::get_if<core::TopicEvent>(&item);
           s.lastEvent = e ? std::optional<core::TopicEvent>(*e) : std::nullopt;
         });
  return {};
}

SmsEventsState SmsEventsNotifier::build(platform::Ref& ref) {
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  const platform::AliveGuard build = ref.alive();
  ref.keep(core::openFrameStream<SmsChanged>(*hub, QStringList{QStringLiteral("sms")}, parseSmsEventFrame,
                                             [this, build](const core::StreamItem<SmsChanged>& item) {
                                               if (!build) return;
                                               SmsEventsState s = state();
                                               if (std::holds_alternative<core::StreamDisconnected>(item)) {
                                                 s.live = false;
                                               } else {
                                                 s.live = s.live || std::holds_alternative<core::StreamConnected>(item);
                                                 ++s.eventCount;
                                               }
                                               setStateIfChanged(std::move(s));
                                             }));
  return {};
}

TopicActivity TopicActivityNotifier::build(platform::Ref& ref) {
  follow(ref, *this, topic_, prefix_, [](TopicActivity&, const core::StreamItem<core::TopicEvent>&) {});
  return {};
}

const platform::NotifierProvider<ChatEventsNotifier> chatEventsProvider(QStringLiteral("chatEventsProvider"),
                                                                        platform::Retention::autoDispose);
const platform::NotifierProvider<SmsEventsNotifier> smsEventsProvider(QStringLiteral("smsEventsProvider"),
                                                                      platform::Retention::autoDispose);
const platform::NotifierProvider<TopicActivityNotifier> queueEventsProvider(
    QStringLiteral("queueEventsProvider"),
    [] { return std::make_unique<TopicActivityNotifier>(QStringLiteral("queue"), QStringLiteral("queue.")); },
    platform::Retention::autoDispose);

const platform::NotifierProvider<TopicActivityNotifier> inboxEventsProvider(
    QStringLiteral("inboxEventsProvider"),
    [] { return std::make_unique<TopicActivityNotifier>(QStringLiteral("inbox"), QStringLiteral("inbox.")); },
    platform::Retention::autoDispose);

const platform::Provider<platform::Millis> inboxPollIntervalProvider(QStringLiteral("inboxPollIntervalProvider"),
                                                                     [](platform::Ref&) {
                                                                       return platform::Millis(5000);
                                                                     });
const platform::Provider<platform::Millis> smsPollIntervalProvider(QStringLiteral("smsPollIntervalProvider"),
                                                                   [](platform::Ref&) {
                                                                     return platform::Millis(5000);
                                                                   });

}  // namespace tarn::types
