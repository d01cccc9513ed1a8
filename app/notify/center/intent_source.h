#pragma once
// Where the notification centre's intents come from. IntentSource holds the single listener's
// queue: intents published before the listener came are delivered to it in order when it comes.
// HostNotificationSource is this desktop host's: the host's freedesktop notifications with action
// buttons and (where the notification server offers it) an inline reply send their clicks,
// actions and replies as "notificationOpened" and "notificationReply" maps on the event channel
// "velk/notifications/events"; malformed maps and other kinds of event are dropped, and a reply
// of a kind nobody answers is answered at once with ok false. Outcomes go back as
// "notificationReplyResult" and "notificationActionResult" {replyId, ok} on "velk/notifications";
// a host that does not know them is ignored. The call bridge's source (the voip channels of the
// mobile hosts) does not exist here: nativeIntentSourceProvider yields none.
// Threading: event loop only.

#include "app/notify/events/native_event.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::notify {

inline constexpr const char* kNotificationEventsChannel = "velk/notifications/events";
inline constexpr const char* kNotificationsChannel = "velk/notifications";

class IntentSource {
 public:
  using Listener = std::function<void(const NotificationIntent&)>;
  virtual ~IntentSource() = default;
  // The one listener (a later one replaces it); held intents are handed to it at once, in order.
  void listen(Listener listener);
  // Called once, when the centre is ready for intents.
  virtual QCoro::Task<void> ready() = 0;
  // After an SMS inline reply.
  virtual QCoro::Task<void> replyResult(QString replyId, bool ok) = 0;
  // After a screening or follow-up action.
  virtual QCoro::Task<void> actionResult(QString replyId, bool ok) = 0;

 protected:
  void publish(NotificationIntent intent);

 private:
  Listener listener_;
  QList<NotificationIntent> held_;
};

class HostNotificationSource final : public IntentSource {
 public:
  explicit HostNotificationSource(platform::ChannelHub& hub);
  QCoro::Task<void> ready() override;
  QCoro::Task<void> replyResult(QString replyId, bool ok) override;
  QCoro::Task<void> actionResult(QString replyId, bool ok) override;
  // One message of the event channel (public for the channel's listener and tests).
  void onMessage(const QVariant& message);

 private:
  QCoro::Task<void> tell(QString method, QVariantMap args);
  platform::ChannelHub* hub_;
  platform::Subscription events_;
};

// The call bridge's intent source: none on this host (no voip platform object).
extern const platform::Provider<std::shared_ptr<IntentSource>> nativeIntentSourceProvider;
// Another host integration's: the host notifications' on the desktop, else none.
extern const platform::Provider<std::shared_ptr<IntentSource>> alternativeIntentSourceProvider;

}  // namespace tarn::notify
