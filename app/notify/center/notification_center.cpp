/*
 * Carries out intents: handle picks a branch by the intent's type and opens a route, runs a
 * command or refreshes a count. What needs the account goes through openWhenSignedIn or
 * runWhenSignedIn, which act at once, hold the work while the session is still unknown, or drop
 * it. onAuth later releases what was held, and dropPending discards it on a failed sign-in or a
 * timeout. Alerts wait separately, for the user's grants. Detached work may finish after the
 * centre is gone, so it checks the alive_ token before touching the centre again.
 */
#include "app/notify/center/notification_center.h"

#include "app/admin/public/alerts_link.h"
#include "app/ai/public/screening_sessions.h"
#include "app/call/phone/deferred_dialer.h"
#include "app/contactcentre/public/follow_up_actions.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/recents_providers.h"
#include "app/core/history/screened_calls.h"
#include "app/core/state/permission_state.h"
#include "app/core/support/clock_providers.h"
#include "app/extensions/public/esims.h"
#include "app/inbox/public/sms.h"
#include "app/notify/public/flow_badge.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/router/router.h"
#include "app/registry/shell_services.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace tarn::notify {

namespace {

// False for a device-only sign-in as well as for the states without a user, since get_if gives
// null for those.
bool fullSignIn(const auth::AuthState& s) {
  const auto* in = std::get_if<auth::AuthSignedIn>(&s);
  return in && !in->deviceOnly;
}

// Percent-encoding keeps an id inside one path segment: "a/b" becomes "a%2Fb" and adds no further
// segment to the route.
QString encoded(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// Matches lower-case hex alone, so the caller lowers the id before testing it.
const QRegularExpression kSessionId(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

}  // namespace

bool isNotificationId(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
  return pattern.match(id).hasMatch();
}

QString chatRoomRoute(const QString& id) { return QStringLiteral("/chat/") + encoded(id); }
QString smsConversationRoute(const QString& id) { return QStringLiteral("/sms/") + encoded(id); }
QString pttChannelRoute(const QString& id) { return QStringLiteral("/ptt/") + encoded(id); }

NotificationCenter::NotificationCenter(platform::ProviderContainer& container, std::shared_ptr<IntentSource> source,
                                       Navigation nav)
    : container_(&container), source_(std::move(source)), nav_(std::move(nav)) {
  auth_ = container_->listen(
      auth::authStateProvider,
      [this](const auth::AuthState* previous, const auth::AuthState& next) {
        // Without a previous state the user counts as not signed in before, so a first report of a
        // full sign-in also loads the counts.
        onAuth(previous && fullSignIn(*previous), fullSignIn(next));
        // An unknown state keeps the held work, because the answer is still to come. Signed out or
        // device-only is a final answer and drops it.
        if (!fullSignIn(next) && !std::holds_alternative<auth::AuthUnknown>(next))
          dropPending("the sign-in ended without a user");
      },
      platform::ListenOptions{true});
  // The listener holds a weak pointer to the token, not a share of the centre. Once the centre is
  // destroyed the pointer is expired and the intent is ignored.
  std::weak_ptr<bool> alive = alive_;
  // Held intents are delivered during this call, inside the constructor, so the members handle
  // uses must be set up before it.
  source_->listen([this, alive](const NotificationIntent& i) {
    if (alive.expired()) return;
    try {
      handle(i);
    } catch (const std::exception&) {
      // Catching here keeps one failing intent from ending the delivery of the others that were
      // held.
      platform::noteHandledFailure("notify.center", "an intent was not handled");
    }
  });
  // This desktop's source of requests to write to a number: sms: links the shell took.
  if (shell::ShellServices* app = shell::shellServices()) {
    // The handler is registered first and the waiting links are taken right after, so links that
    // came before the centre are handled too.
    app->onPendingMessages(&links_, [this] { takeMessageLinks(); });
    takeMessageLinks();
  }
}

// Takes numbers until the shell has none left. While the sign-in is unknown each one replaces the
// action held before it, so of three waiting links the last one opens.
void NotificationCenter::takeMessageLinks() {
  shell::ShellServices* app = shell::shellServices();
  if (!app) return;
  while (const std::optional<QString> number = app->takePendingMessage()) handle(MessageNumberRequested{*number});
}

// The source is shared and can outlive the centre, so its listener is removed first. The two
// subscriptions are then ended while the members their callbacks use still exist.
NotificationCenter::~NotificationCenter() {
  source_->listen({});
  auth_ = {};
  permissions_ = {};
}

bool NotificationCenter::fullySignedIn() const { return fullSignIn(container_->read(auth::authStateProvider)); }

// Runs on each reported sign-in state. Counts load just on the step from not full to full, while
// held work is released on any full state. The route opens before the action runs, so an action
// that navigates has the last word.
void NotificationCenter::onAuth(bool wasFull, bool isFull) {
  if (!isFull) return;
  if (!wasFull) {
    platform::detach(recents::refreshAgentMessagesUnread(*container_), QStringLiteral("[notify] agent messages count"));
    platform::detach(badgeCountFromServer(*container_), QStringLiteral("[notify] flow notifications count"));
  }
  signInWait_.cancel();
  if (const std::optional<QString> route = std::exchange(pendingRoute_, std::nullopt)) nav_.openRoute(*route);
  // Cleared before the step runs: the action is no longer dropped, and its drop callback would
  // report a failure for work that is being done.
  pendingDropped_ = {};
  // The member is emptied before the call, so a step that queues new work does not have it
  // overwritten afterwards.
  if (std::function<void()> step = std::exchange(pendingAction_, {})) step();
  // No run-time permission to ask on this host: ready at the first full sign-in.
  if (!readySignalled_) {
    // Set before the call, so a later full sign-in in the same run does not signal again.
    readySignalled_ = true;
    platform::detach(source_->ready(), QStringLiteral("[notify] intent source ready"));
  }
}

bool NotificationCenter::awaitingSignIn() const {
  return std::holds_alternative<auth::AuthUnknown>(container_->read(auth::authStateProvider));
}

// One timer member serves both the held route and the held action; when it fires, dropPending
// clears the two together.
void NotificationCenter::waitForSignIn() {
  platform::TimerService* timers = container_->read(core::timersProvider);
  signInWait_ = timers->singleShot(kSignInWait, [this] { dropPending("no sign-in in time"); });
}

void NotificationCenter::dropPending(const char* why) {
  signInWait_.cancel();
  // With nothing held there is nothing to log or report, so repeated signed-out states stay
  // silent.
  if (!pendingRoute_ && !pendingAction_) return;
  pendingRoute_.reset();
  pendingAction_ = {};
  qInfo().noquote() << "[notify] a tapped notification was dropped:" << why;
  // Called last, when the route and action are already cleared, so work queued by the callback is
  // not wiped by this method.
  if (std::function<void()> dropped = std::exchange(pendingDropped_, {})) dropped();
}

// Work that arrives when the state is known and not a full sign-in is dropped at once, not held
// for whoever signs in next.
void NotificationCenter::openWhenSignedIn(const QString& location) {
  if (fullySignedIn()) {
    nav_.openRoute(location);
  } else if (awaitingSignIn()) {
    pendingRoute_ = location;
    waitForSignIn();
  } else {
    qInfo().noquote() << "[notify] a tapped notification was dropped: not signed in";
  }
}

void NotificationCenter::runWhenSignedIn(std::function<void()> step, std::function<void()> dropped) {
  if (fullySignedIn()) {
    step();
  } else if (awaitingSignIn()) {
    // The older action's drop callback runs before the new step is stored. With replies r1 and
    // then r2 arriving while the session is unknown, r1 is reported as failed and r2 is held.
    if (std::function<void()> replaced = std::exchange(pendingDropped_, std::move(dropped))) replaced();
    pendingAction_ = std::move(step);
    waitForSignIn();
  } else {
    qInfo().noquote() << "[notify] a tapped notification was dropped: not signed in";
    // The caller hears of the drop at once, so a reply id does not stay unanswered when nobody is
    // signed in.
    if (dropped) dropped();
  }
}

// The branches are chosen at compile time for each alternative; one without a branch does nothing.
// Steps that may be held copy what they need, because the intent is just a reference that ends
// with this call.
void NotificationCenter::handle(const NotificationIntent& intent) {
  platform::ProviderContainer* c = container_;
  std::visit(
      [&](const auto& i) {
        using T = std::decay_t<decltype(i)>;
        if constexpr (std::is_same_v<T, FlowNoticePushArrived>) {
          // Skipped without a full sign-in, since onAuth fetches this count when one comes.
          if (fullySignedIn()) platform::detach(badgeCountFromServer(*c), QStringLiteral("[notify] flow count"));
        } else if constexpr (std::is_same_v<T, AgentMessagePushArrived>) {
          if (fullySignedIn())
            platform::detach(recents::refreshAgentMessagesUnread(*c), QStringLiteral("[notify] agent messages count"));
        } else if constexpr (std::is_same_v<T, ChatRoomOpened>) {
          if (isNotificationId(i.conversationId)) openWhenSignedIn(chatRoomRoute(i.conversationId));
        } else if constexpr (std::is_same_v<T, SmsThreadOpened>) {
          if (isNotificationId(i.conversationId)) openWhenSignedIn(smsConversationRoute(i.conversationId));
        } else if constexpr (std::is_same_v<T, PttChannelOpened>) {
          if (isNotificationId(i.channelId)) openWhenSignedIn(pttChannelRoute(i.channelId));
        } else if constexpr (std::is_same_v<T, SmsPushArrived>) {
          // The new number itself carries no meaning; raising it changes the state, which is what
          // tells watchers to read again.
          auto& counter = c->readNotifier(inbox::smsRefreshCounterProvider);
          counter.setState(counter.state() + 1);
        } else if constexpr (std::is_same_v<T, AgentMessagesOpened>) {
          if (fullySignedIn())
            platform::detach(recents::refreshAgentMessagesUnread(*c), QStringLiteral("[notify] agent messages count"));
          openWhenSignedIn(QStringLiteral("/settings/agent-messages"));
        } else if constexpr (std::is_same_v<T, FollowUpsOpened>) {
          openWhenSignedIn(QStringLiteral("/settings/follow-ups"));
        } else if constexpr (std::is_same_v<T, EsimInstallOpened>) {
          // The notice means the install state changed: the list is read anew before it shows.
          runWhenSignedIn([this, c] {
            extensions::reloadMyEsims(*c);
            nav_.openRoute(QString::fromLatin1(extensions::kMyEsimsRoute));
          });
        } else if constexpr (std::is_same_v<T, CallsOpened>) {
          const bool voicemail = i.voicemail;
          runWhenSignedIn([this, voicemail] {
            // Home is opened first because the tab request concerns a tab of the home view.
            nav_.openRoute(QStringLiteral("/home"));
            nav_.requestTab(QStringLiteral("calls"),
                            voicemail ? QStringLiteral("voicemail") : QStringLiteral("missed"));
          });
        } else if constexpr (std::is_same_v<T, AlertOpened>) {
          // An id that is a flow notice's leads to the flow notifications; a missing or different
          // id is treated as an administrative alert.
          if (i.id && isFlowNoticeId(*i.id)) {
            if (fullySignedIn()) platform::detach(badgeCountFromServer(*c), QStringLiteral("[notify] flow count"));
            openWhenSignedIn(QStringLiteral("/settings/flow-notifications"));
          } else {
            openAlertsWhenReady();
          }
        } else if constexpr (std::is_same_v<T, ScreeningActionRequested>) {
          const ScreeningActionRequested action = i;
          runWhenSignedIn([this, action] { screeningAction(action); },
                          [this, action] {
                            if (action.replyId)
                              platform::detach(source_->actionResult(*action.replyId, false),
                                               QStringLiteral("[notify] action result"));
                          });
        } else if constexpr (std::is_same_v<T, ScreeningOpened>) {
          const QString id = i.sessionId.toLower();
          if (!kSessionId.match(id).hasMatch()) return;
          const ScreeningOpened opened = i;
          runWhenSignedIn([this, c, id, opened] {
            // Looked up when the step runs, not when the tap arrives, as the session may end
            // during the wait for the sign-in.
            bool ended = false;
            try {
              const ai::ScreeningMap& sessions = c->read(ai::screeningSessionsProvider);
              ended = sessions.contains(id) && sessions.value(id).ended();
            } catch (const std::exception&) {
              platform::noteHandledFailure("notify.center",
                                           "the screening store was not read; nothing is known to have ended");
            }
            // The live view needs both: no summary asked for and no known end. A tap without
            // summary on an ended session opens the screened call, and an unreadable store counts
            // as not ended.
            nav_.openRoute(!opened.summary && !ended ? ai::liveScreeningRoute(id)
                                                     : recents::screenedCallRoute(id, opened.wrong));
          });
        } else if constexpr (std::is_same_v<T, SmsReplyRequested>) {
          const SmsReplyRequested reply = i;
          if (!isNotificationId(reply.conversationId)) {
            // A bad id is answered right away with the reply id, without waiting for a sign-in, as
            // no sign-in could make it valid.
            platform::detach(source_->replyResult(reply.replyId, false), QStringLiteral("[notify] reply result"));
            return;
          }
          runWhenSignedIn(
              [this, c, reply] {
                // The coroutine lambda captures nothing and takes its data as parameters, which
                // are copied into its frame. Captures would be gone once the lambda object is
                // destroyed, while the send may still be suspended. The shared source pointer
                // keeps the source alive for the report.
                platform::detach(
                    [](std::shared_ptr<IntentSource> source, platform::ProviderContainer* c,
                       SmsReplyRequested r) -> QCoro::Task<void> {
                      QCoro::Task<bool> sending = inbox::sendSmsInlineReply(*c, r.conversationId, r.text, r.replyId);
                      const bool ok = co_await std::move(sending);
                      QCoro::Task<void> reporting = source->replyResult(r.replyId, ok);
                      co_await std::move(reporting);
                    }(source_, c, reply),
                    QStringLiteral("[notify] sms reply"));
              },
              [this, reply] {
                platform::detach(source_->replyResult(reply.replyId, false), QStringLiteral("[notify] reply result"));
              });
        } else if constexpr (std::is_same_v<T, FollowUpActionRequested>) {
          const FollowUpActionRequested action = i;
          runWhenSignedIn([this, action] { followUpAction(action); },
                          [this, action] {
                            platform::detach(source_->actionResult(action.replyId, false),
                                             QStringLiteral("[notify] action result"));
                          });
        } else if constexpr (std::is_same_v<T, MessageNumberRequested>) {
          // Nothing is sent: the new-text sheet opens with the number, and the user writes.
          const std::optional<QString> number = call::cleanDialNumber(i.number);
          // Text that yields no dialable number ends here, before anything is held, so it cannot
          // replace an action already waiting.
          if (!number) return;
          runWhenSignedIn([c, number] {
            platform::detach(
                [](platform::ProviderContainer* c, QString n) -> QCoro::Task<void> {
                  QCoro::Task<bool> offering = inbox::offerNewSms(*c, n);
                  const bool offered = co_await std::move(offering);
                  if (!offered) qInfo().noquote() << "[notify] no company line to text from";
                }(c, *number),
                QStringLiteral("[notify] new text"));
          });
        }
        // Dial requests and screening pushes: nothing on this host (see the header).
      },
      intent);
}

// Several taps before the grants arrive set the same flag and lead to one opening. The
// subscription is made once and kept; the direct call afterwards covers grants that are already
// known.
void NotificationCenter::openAlertsWhenReady() {
  alertsPending_ = true;
  if (!permissions_.isActive())
    permissions_ = container_->listen(
        types::permissionsProvider,
        [this](const types::PermissionState*, const types::PermissionState&) { openPendingAlerts(); });
  openPendingAlerts();
}

void NotificationCenter::openPendingAlerts() {
  if (!alertsPending_) return;
  const types::PermissionState& grants = container_->read(types::permissionsProvider);
  if (grants.isEmpty()) return;  // not arrived yet: the next change runs this again
  // Cleared before the location is asked for, so a tap is used up even when these grants give no
  // alerts view. Later grant changes then return at the flag and do not navigate unexpectedly.
  alertsPending_ = false;
  if (const std::optional<QString> location = admin::alertsNotificationLocation(grants)) nav_.openRoute(*location);
}

void NotificationCenter::followUpAction(const FollowUpActionRequested& a) {
  std::weak_ptr<bool> alive = alive_;
  platform::detach(
      [](NotificationCenter* self, std::weak_ptr<bool> alive, FollowUpActionRequested a) -> QCoro::Task<void> {
        QCoro::Task<bool> applying = platform::valueOr(
            [&] {
              // True stands for "snooze"; any other action text is passed as false.
              return contactcentre::applyFollowUpNotificationAction(*self->container_, a.callId, a.action == u"snooze");
            },
            false, "notify.center", "the follow-up action was not applied");
        const bool ok = co_await std::move(applying);
        // The centre may have been destroyed during the await, so self must not be used before
        // this check.
        if (alive.expired()) co_return;
        QCoro::Task<void> telling = self->source_->actionResult(a.replyId, ok);
        co_await std::move(telling);
      }(this, alive, a),
      QStringLiteral("[notify] follow-up action"));
}

// The assistant's handler does the work and gives back success or failure; a failure to run it
// counts as false. The result goes to the source just when the action carried a reply id.
void NotificationCenter::screeningAction(const ScreeningActionRequested& a) {
  std::weak_ptr<bool> alive = alive_;
  platform::detach(
      [](NotificationCenter* self, std::weak_ptr<bool> alive, ScreeningActionRequested a) -> QCoro::Task<void> {
        QCoro::Task<bool> handling = platform::valueOr(
            [&] {
              // The assistant's one handler; its route opener is this centre's.
              return ai::handleScreeningNotificationAction(
                  *self->container_, ai::ScreeningNotificationAction{a.sessionId, a.action, a.text, a.replyId},
                  [self, alive](const QString& location) {
                    // The handler may call this after a suspension, so it tests the token itself
                    // and does not rely on the check further down.
                    if (!alive.expired()) self->openRoute(location);
                  });
            },
            false, "notify.center", "the screening action was not handled");
        const bool ok = co_await std::move(handling);
        if (alive.expired() || !a.replyId) co_return;
        QCoro::Task<void> telling = self->source_->actionResult(*a.replyId, ok);
        co_await std::move(telling);
      }(this, alive, a),
      QStringLiteral("[notify] screening action"));
}

const platform::Provider<std::shared_ptr<NotificationCenter>> notificationCenterProvider(
    QStringLiteral("notificationCenterProvider"), [](platform::Ref& ref) -> std::shared_ptr<NotificationCenter> {
      // The native source goes first and the alternative is watched just when there is none.
      // Without either the provider gives null, and no centre is made.
      std::shared_ptr<IntentSource> source = ref.watch(nativeIntentSourceProvider);
      if (!source) source = ref.watch(alternativeIntentSourceProvider);
      if (!source) return nullptr;
      // The shell is looked up at each call instead of being captured, so navigation does nothing
      // while there is no shell.
      NotificationCenter::Navigation nav{[](const QString& location) {
                                           if (shell::ShellServices* s = shell::shellServices())
                                             s->openDeepLink(location);
                                         },
                                         [](const QString& tab, const QString& filter) {
                                           if (shell::ShellServices* s = shell::shellServices())
                                             s->requestTab(tab, filter);
                                         }};
      return std::make_shared<NotificationCenter>(ref.container(), std::move(source), std::move(nav));
    });

}  // namespace tarn::notify
