#pragma once
// NotificationCenter: the consumer of the intent source's intents. A tapped notification opens
// its route, a notification action runs its command, a push refreshes the counts it concerns.
// Everything that needs the user's account waits for a full sign-in (not a device-only one):
// until then at most one route and one action are held, a newer one replacing the older, and
// they run right after the next full sign-in. Room, SMS thread and channel ids must match
// ^[A-Za-z0-9-]{1,64}$ before a route is built from them; others are dropped without a word.
// An SMS inline reply is sent after the sign-in (inbox::sendSmsInlineReply) and its outcome
// reported with the reply id. Readiness is signalled to the source once, at the first full sign-in.
// A request from outside to write to a number (this desktop's sms: links, which the shell hands
// over) opens the new-text sheet with the number after a full sign-in, when the user has a
// company line; nothing is sent unasked. Requests to dial are not taken here: on this host dial
// links go to the dial pad, which asks before it dials.
// Threading: event loop only.

#include "app/notify/center/intent_source.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::notify {

bool isNotificationId(const QString& id);
QString chatRoomRoute(const QString& id);
QString smsConversationRoute(const QString& id);
QString pttChannelRoute(const QString& id);

class NotificationCenter {
 public:
  // `openRoute` pushes a location on the app's router; `requestTab` shows a home tab with a filter.
  struct Navigation {
    std::function<void(const QString& location)> openRoute;
    std::function<void(const QString& tab, const QString& filter)> requestTab;
  };
  NotificationCenter(platform::ProviderContainer& container, std::shared_ptr<IntentSource> source, Navigation nav);
  ~NotificationCenter();

  void handle(const NotificationIntent& intent);
  void openRoute(const QString& location) { nav_.openRoute(location); }
  // Now under a full sign-in. While the stored session is still being checked, the route (or
  // action) waits for the answer, at most kSignInWait, replacing an older one; signed out, a
  // device-only sign-in or no answer in time drops it, so that it never opens for a later user.
  static constexpr std::chrono::seconds kSignInWait{20};
  void openWhenSignedIn(const QString& location);
  // `dropped` runs instead of the step when it goes without running (or a newer one replaces it).
  void runWhenSignedIn(std::function<void()> step, std::function<void()> dropped = {});

  // An administrative alert was tapped: opens its view once the user's grants are known.
  void openAlertsWhenReady();

  std::optional<QString> pendingRoute() const { return pendingRoute_; }
  bool hasPendingAction() const { return static_cast<bool>(pendingAction_); }

 private:
  bool fullySignedIn() const;
  void onAuth(bool wasFull, bool isFull);
  bool awaitingSignIn() const;
  void waitForSignIn();
  void dropPending(const char* why);
  void screeningAction(const ScreeningActionRequested& a);
  void openPendingAlerts();
  void followUpAction(const FollowUpActionRequested& a);
  void takeMessageLinks();

  platform::ProviderContainer* container_;
  std::shared_ptr<IntentSource> source_;
  Navigation nav_;
  std::optional<QString> pendingRoute_;
  std::function<void()> pendingAction_;
  std::function<void()> pendingDropped_;
  platform::Timer signInWait_;
  bool readySignalled_ = false;
  platform::Subscription auth_;
  bool alertsPending_ = false;
  platform::Subscription permissions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QObject links_;  // the context of the shell's link signal: gone with the centre
};

// The run's centre: none without an intent source (the call bridge's, else the alternative one).
extern const platform::Provider<std::shared_ptr<NotificationCenter>> notificationCenterProvider;

}  // namespace tarn::notify
