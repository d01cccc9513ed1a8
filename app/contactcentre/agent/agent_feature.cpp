// The agent's places: the "/agent" panel and its settings entry, the call detail's wrap-up
// sheet, the home screen's missed-calls pause toast, and their texts.
#include "app/contactcentre/agent/agent_offline.h"
#include "app/contactcentre/agent/agent_services.h"
#include "app/contactcentre/shared/desk_hooks.h"
#include "app/contactcentre/shared/scoped_texts.h"
#include "app/platform/async/detach.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

#include <memory>

namespace {

using tarn::contactcentre::AgentAutoPauseNotice;

// Turns each auto-pause notice into a finished text and hands it to `show` together with a toast
// key. The caller gets back a function that cancels the subscription; nothing else here gives
// access to it.
std::function<void()> autoPauseToasts(tarn::platform::ProviderContainer& c,
                                      std::function<void(const QString&, const QString&)> show) {
  // The subscription sits in a shared_ptr so that copies of the returned function share one
  // subscription instead of each holding its own. `show` is captured by value because the listener
  // runs long after this call's parameters are gone.
  auto sub = std::make_shared<tarn::platform::Subscription>(
      c.listen(tarn::contactcentre::autoPauseNotifierProvider,
               [show](const std::optional<AgentAutoPauseNotice>*, const std::optional<AgentAutoPauseNotice>& notice) {
                 // A value without a notice shows nothing. The unnamed first argument is not
                 // looked at, so a notice that arrives is shown without comparing it with what
                 // came before.
                 if (!notice) return;
                 // Made anew for each notice, so nothing about the texts is kept between notices.
                 const tarn::contactcentre::ScopedTexts texts;
                 // The "_any" text has no {queue} placeholder, so a notice without a name does not
                 // leave a gap in the sentence. The name "Sales" gives "You were paused in Sales
                 // after missed calls"; an empty name gives "You were paused in a queue after
                 // missed calls". The toast key is the same for every notice, unlike the agent
                 // panel's keys, which end in the queue id.
                 show(notice->queueName.isEmpty() ? agentText(texts, QStringLiteral("paused_missed_calls_toast_any"))
                                                  : agentText(texts, QStringLiteral("paused_missed_calls_toast"),
                                                              {{QStringLiteral("queue"), notice->queueName}}),
                      QStringLiteral("auto-pause-toast"));
               }));
  // Capturing `sub` by value keeps the subscription object alive for as long as a copy of this
  // function exists.
  return [sub] { sub->cancel(); };
}

// A sign-in feeds the home-screen widgets where a bridge is installed (none on the desktop).
class WidgetSyncPart final : public tarn::shell::SessionPart {
 public:
  // Only the reference is stored. The provider is not read yet, so building the part starts no
  // sync.
  explicit WidgetSyncPart(tarn::platform::ProviderContainer& c) : c_(c) {}
  // The argument is ignored: the sync is started in the same way whoever signs in.
  void signedIn(const QString&) override {
    // A null runner means there is no bridge, and the sign-in then does nothing here. The task
    // from schedule() is detached, so signedIn() returns without waiting for the sync to finish.
    if (std::shared_ptr<tarn::contactcentre::WidgetSyncRunner> sync = c_.read(tarn::contactcentre::widgetSyncProvider))
      tarn::platform::detach(sync->schedule(), QStringLiteral("[widgets] sync"));
  }

 private:
  // Not owned: the container must outlive this part, since signedIn() reads from it later.
  tarn::platform::ProviderContainer& c_;
};

}  // namespace

// Registers the agent's routes, settings rows, sheet, home toasts, session part and English texts
// on the registry `r`, which the macro supplies. Routes and text keys are tied together only by
// equal strings, so a path or key changed in one entry must be changed in its partners too.
TARN_FEATURE(contactcentreAgent) {
  // A static guard inside makes a repeated call harmless, for instance when a test has already
  // made it.
  tarn::contactcentre::registerAgentOffline();
  // The settings row below repeats this path as its target.
  r.addRoute({QStringLiteral("/agent"), QStringLiteral("qrc:/Tarn/Contactcentre/AgentPanelScreen.qml"), false});
  // The title and the hint are keys into the text table at the end of this feature, not texts to
  // show. The hint comes from a function that is given the container, but this one ignores it and
  // returns a fixed key.
  r.settingsRows().add(
      {QStringLiteral("open-agent"),
       QStringLiteral("app.agent.title"),
       QStringLiteral("/agent"),
       116,
       {},
       [](tarn::platform::ProviderContainer&) { return QStringLiteral("app.settings.calls.agent_hint"); }});
  // The follow-ups screen has its own path under "/settings" and is paired with the next row in
  // the same way as "/agent" is with its own.
  r.addRoute(
      {QStringLiteral("/settings/follow-ups"), QStringLiteral("qrc:/Tarn/Contactcentre/FollowUpsScreen.qml"), false});
  // Its title and hint keys belong to the "app.follow_ups." group of texts, apart from the
  // "app.agent." ones.
  r.settingsRows().add({QStringLiteral("open-follow-ups"),
                        QStringLiteral("app.follow_ups.title"),
                        QStringLiteral("/settings/follow-ups"),
                        117,
                        {},
                        [](tarn::platform::ProviderContainer&) { return QStringLiteral("app.follow_ups.hint"); }});
  // A sheet is registered under a plain name instead of a path, and no settings row here leads to
  // it.
  r.addSheet(QStringLiteral("call-disposition"), QStringLiteral("qrc:/Tarn/Contactcentre/DispositionSheet.qml"));
  // Only the function's address is stored. No subscription exists until something calls it with a
  // container and a `show` function.
  r.addHomeToasts(&autoPauseToasts);
  // The part is registered as a factory, so a WidgetSyncPart is created when the factory runs and
  // is bound to the container passed at that moment. The run services are not used.
  r.run().addSessionPart({QStringLiteral("contactcentre.widgets"),
                          90,
                          {},
                          [](tarn::platform::ProviderContainer& c, const tarn::shell::RunServices&) {
                            // The conversion to the base pointer sets the lambda's return type.
                            // Without it the lambda would return a unique_ptr to WidgetSyncPart.
                            return std::unique_ptr<tarn::shell::SessionPart>(std::make_unique<WidgetSyncPart>(c));
                          }});
  // The table is built inside a function, so registering the texts does not fill the hash yet.
  r.texts().add(QStringLiteral("en"), [] {
    // Names in braces must match the argument names the code passes, such as "available" and
    // "total" from agentQueueRow(). In the plural forms # stands for the number: a count of 1
    // gives "1 caller waiting", 3 gives "3 callers waiting", and =0 catches exactly zero. Code
    // often names an agent text by its last part only, as in agentKey("state_available"), so
    // search for that part before renaming or removing an entry. A key listed twice would silently
    // keep its last text.
    return QHash<QString, QString>{
        {QStringLiteral("app.agent.title"), QStringLiteral("Queues")},
        {QStringLiteral("app.settings.calls.agent_hint"), QStringLiteral("Your queues, pauses and preview calls")},
        {QStringLiteral("app.agent.lead"),
         QStringLiteral("The queues you answer calls for. Log in to take their calls.")},
        {QStringLiteral("app.agent.status_out"),
         QStringLiteral("Your status has taken you out of queue work. Change it to take queue calls again.")},
        {QStringLiteral("app.agent.offline"), QStringLiteral("Offline: this is the last state the server gave.")},
        {QStringLiteral("app.agent.log_in_all"), QStringLiteral("Log in to all")},
        {QStringLiteral("app.agent.log_out_all"), QStringLiteral("Log out of all")},
        {QStringLiteral("app.agent.log_in"), QStringLiteral("Log in")},
        {QStringLiteral("app.agent.log_out"), QStringLiteral("Log out")},
        {QStringLiteral("app.agent.logged_in"), QStringLiteral("Logged in")},
        {QStringLiteral("app.agent.logged_out"), QStringLiteral("Logged out")},
        {QStringLiteral("app.agent.log_in_failed"), QStringLiteral("Logging in did not work. This is your state now.")},
        {QStringLiteral("app.agent.log_out_failed"),
         QStringLiteral("Logging out did not work. This is your state now.")},
        {QStringLiteral("app.agent.empty"), QStringLiteral("You are not an agent of any queue.")},
        {QStringLiteral("app.agent.state_available"), QStringLiteral("Available")},
        {QStringLiteral("app.agent.state_logged_out"), QStringLiteral("Logged out")},
        {QStringLiteral("app.agent.state_status_out"), QStringLiteral("Logged in, out by your status")},
        {QStringLiteral("app.agent.paused_missed_calls"), QStringLiteral("Paused after missed calls")},
        {QStringLiteral("app.agent.paused_other"), QStringLiteral("Paused: {reason}")},
        {QStringLiteral("app.agent.agents_available"), QStringLiteral("{available} of {total} agents available")},
        {QStringLiteral("app.agent.today_stats"), QStringLiteral("Today: {answered} answered, {missed} missed")},
        {QStringLiteral("app.agent.waiting"),
         QStringLiteral("{count, plural, one {# caller waiting} other {# callers waiting}}")},
        {QStringLiteral("app.agent.no_waiting"), QStringLiteral("Nobody waiting")},
        {QStringLiteral("app.agent.paused_missed_calls_toast"),
         QStringLiteral("You were paused in {queue} after missed calls")},
        {QStringLiteral("app.agent.paused_missed_calls_toast_any"),
         QStringLiteral("You were paused in a queue after missed calls")},
        {QStringLiteral("app.panels.sign_in_needed"), QStringLiteral("Sign in with your user account to see this.")},
        {QStringLiteral("app.panels.load_failed"), QStringLiteral("This could not be loaded.")},
        {QStringLiteral("app.panels.retry"), QStringLiteral("Retry")},
        {QStringLiteral("app.agent.preview_title"), QStringLiteral("Preview dialling")},
        {QStringLiteral("app.agent.preview_failed"), QStringLiteral("That did not work. Try again.")},
        {QStringLiteral("app.agent.preview_none"), QStringLiteral("No lead is held for you.")},
        {QStringLiteral("app.agent.preview_next"), QStringLiteral("Next lead")},
        {QStringLiteral("app.agent.preview_nothing_due"), QStringLiteral("No lead is due now.")},
        {QStringLiteral("app.agent.preview_campaign"),
         QStringLiteral("{name} · {n, plural, =0 {not tried yet} one {# attempt} other {# attempts}}")},
        {QStringLiteral("app.agent.preview_dial"), QStringLiteral("Call")},
        {QStringLiteral("app.agent.preview_skip"), QStringLiteral("Skip")},
        {QStringLiteral("app.agent.preview_never"), QStringLiteral("Remove")},
        {QStringLiteral("app.agent.preview_dialing"), QStringLiteral("Calling. Your phone rings first.")},
        {QStringLiteral("app.agent.preview_skipped"), QStringLiteral("Lead skipped")},
        {QStringLiteral("app.agent.preview_removed"), QStringLiteral("Lead removed")},
        {QStringLiteral("app.agent.preview_saved"), QStringLiteral("Outcome saved")},
        {QStringLiteral("app.agent.preview_outcome"), QStringLiteral("Outcome")},
        {QStringLiteral("app.agent.preview_outcome_human"), QStringLiteral("Talked")},
        {QStringLiteral("app.agent.preview_outcome_no_answer"), QStringLiteral("No answer")},
        {QStringLiteral("app.agent.preview_outcome_busy"), QStringLiteral("Busy")},
        {QStringLiteral("app.agent.preview_outcome_machine"), QStringLiteral("Answering machine")},
        {QStringLiteral("app.agent.preview_outcome_failed"), QStringLiteral("Call failed")},
        {QStringLiteral("app.agent.preview_outcome_opted_out"), QStringLiteral("Opted out")},
        {QStringLiteral("app.agent.preview_code"), QStringLiteral("Code")},
        {QStringLiteral("app.agent.preview_note"), QStringLiteral("Note")},
        {QStringLiteral("app.agent.preview_save"), QStringLiteral("Save outcome")},
        {QStringLiteral("app.follow_ups.title"), QStringLiteral("Follow-ups")},
        {QStringLiteral("app.follow_ups.hint"), QStringLiteral("Calls to come back to")},
        {QStringLiteral("app.follow_ups.load_failed"), QStringLiteral("The follow-ups could not be loaded.")},
        {QStringLiteral("app.follow_ups.empty_title"), QStringLiteral("Nothing to follow up")},
        {QStringLiteral("app.follow_ups.empty"), QStringLiteral("Follow-ups of your calls appear here.")},
        {QStringLiteral("app.follow_ups.group_overdue"), QStringLiteral("Overdue")},
        {QStringLiteral("app.follow_ups.group_today"), QStringLiteral("Today")},
        {QStringLiteral("app.follow_ups.group_upcoming"), QStringLiteral("Upcoming")},
        {QStringLiteral("app.follow_ups.due"), QStringLiteral("Due {when}")},
        {QStringLiteral("app.follow_ups.actions"), QStringLiteral("Follow-up actions")},
        {QStringLiteral("app.follow_ups.done"), QStringLiteral("Done")},
        {QStringLiteral("app.follow_ups.snooze_hour"), QStringLiteral("In an hour")},
        {QStringLiteral("app.follow_ups.snooze_tomorrow"), QStringLiteral("Tomorrow")},
        {QStringLiteral("app.follow_ups.snooze_three_days"), QStringLiteral("In 3 days")},
        {QStringLiteral("app.follow_ups.snoozed"), QStringLiteral("Follow-up snoozed")},
        {QStringLiteral("app.follow_ups.marked_done"), QStringLiteral("Follow-up done")},
        {QStringLiteral("app.follow_ups.action_failed"), QStringLiteral("That did not work. Try again.")},
        {QStringLiteral("app.follow_ups.stale"),
         QStringLiteral("This follow-up was changed elsewhere. The list shows it as it is now.")},
        {QStringLiteral("app.agent.disposition_title"), QStringLiteral("Disposition")},
        {QStringLiteral("app.agent.disposition_lead"), QStringLiteral("How did this queue call end?")},
        {QStringLiteral("app.agent.disposition_none"), QStringLiteral("No disposition codes are set up.")},
        {QStringLiteral("app.agent.disposition_note"), QStringLiteral("Note")},
        {QStringLiteral("app.agent.disposition_save"), QStringLiteral("Save")},
        {QStringLiteral("app.agent.disposition_saved"), QStringLiteral("Disposition saved")},
        {QStringLiteral("app.agent.disposition_pending"),
         QStringLiteral("The call is not wrapped up on the server yet. Try again in a moment.")},
        {QStringLiteral("app.agent.disposition_failed"), QStringLiteral("The disposition could not be saved.")},
    };
  });
}
