/*
 * Turns the host's notification events into intents for one listener and carries outcomes back to
 * the host. onMessage decodes a message, and what comes of it is a published intent, a refused
 * reply or nothing. The outgoing calls share tell, which sends a method name with its arguments.
 * The providers at the end choose which source the notification centre gets.
 */
#include "app/notify/center/intent_source.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"
#include "app/registry/host_providers.h"

namespace tarn::notify {

void IntentSource::listen(Listener listener) {
  listener_ = std::move(listener);
  if (!listener_) return;
  // The queue is emptied before the first delivery, so an intent published by the listener while
  // it runs goes straight to it and does not change the list being walked. An empty listener
  // returns earlier and leaves the queue as it is.
  const QList<NotificationIntent> held = std::exchange(held_, {});
  for (const NotificationIntent& i : held) listener_(i);
}

void IntentSource::publish(NotificationIntent intent) {
  if (listener_)
    listener_(intent);
  else
    held_.append(std::move(intent));
}

HostNotificationSource::HostNotificationSource(platform::ChannelHub& hub) : hub_(&hub) {
  const platform::EventChannel events(QString::fromLatin1(kNotificationEventsChannel), hub);
  events_ = events.listen({[this](const QVariant& v) { onMessage(v); },
                           [](const platform::ChannelError&) {
                             // A host without notification events: nothing comes.
                           }});
}

void HostNotificationSource::onMessage(const QVariant& message) {
  const std::optional<NativeEvent> event = decodeNativeEvent(message);
  // Only what a notification can send: a click, an action or a reply.
  if (!event ||
      !(std::holds_alternative<NotificationOpened>(*event) || std::holds_alternative<NotificationReplied>(*event)))
    return;
  NotificationOutcome outcome = notificationOutcome(*event);
  // The refusal and the intent are tested separately. A refused reply is answered here because no
  // intent has to reach the centre for it.
  if (outcome.refusedReplyId)
    platform::detach(replyResult(*outcome.refusedReplyId, false), QStringLiteral("[notify] reply result"));
  if (outcome.intent) publish(std::move(*outcome.intent));
}

QCoro::Task<void> HostNotificationSource::tell(QString method, QVariantMap args) {
  const platform::MethodChannel channel(QString::fromLatin1(kNotificationsChannel), *hub_);
  // The lambda refers to this coroutine's own parameters and channel. They stay alive because the
  // step is awaited here, before the frame ends.
  QCoro::Task<bool> telling = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QVariant> sent = channel.invoke(method, args);
        co_await std::move(sent);
      },
      "notify.center", "the host took no outcome");
  co_await std::move(telling);
}

QCoro::Task<void> HostNotificationSource::ready() {
  QCoro::Task<void> telling = tell(QStringLiteral("notificationsReady"), {});
  co_await std::move(telling);
}

QCoro::Task<void> HostNotificationSource::replyResult(QString replyId, bool ok) {
  QCoro::Task<void> telling = tell(QStringLiteral("notificationReplyResult"),
                                   {{QStringLiteral("replyId"), replyId}, {QStringLiteral("ok"), ok}});
  co_await std::move(telling);
}

QCoro::Task<void> HostNotificationSource::actionResult(QString replyId, bool ok) {
  QCoro::Task<void> telling = tell(QStringLiteral("notificationActionResult"),
                                   {{QStringLiteral("replyId"), replyId}, {QStringLiteral("ok"), ok}});
  co_await std::move(telling);
}

const platform::Provider<std::shared_ptr<IntentSource>> nativeIntentSourceProvider(
    QStringLiteral("nativeIntentSourceProvider"), [](platform::Ref&) { return std::shared_ptr<IntentSource>(); });

const platform::Provider<std::shared_ptr<IntentSource>> alternativeIntentSourceProvider(
    QStringLiteral("alternativeIntentSourceProvider"), [](platform::Ref& ref) -> std::shared_ptr<IntentSource> {
      // Watched, not just read, so a change of the desktop flag builds this provider again.
      if (!ref.watch(shell::isDesktopProvider)) return nullptr;
      return std::make_shared<HostNotificationSource>(platform::ChannelHub::instance());
    });

}  // namespace tarn::notify
