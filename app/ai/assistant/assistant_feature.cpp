// The call assistant in the app: its page, the desk toast over every page, the tray's part,
// the live screening store kept for the whole run (with the phone it answers calls on), and the
// English texts the shipped catalogue does not have yet.
#include "app/ai/assistant/assistant_tray.h"
#include "app/ai/public/assistant_controller.h"
#include "app/ai/public/screening_sessions.h"
#include "app/ai/screening/desk_assist.h"
#include "app/call/phone/phone_controller.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/root_overlays.h"
#include "app/registry/session_part.h"

namespace tarn::ai {
namespace {

// The phone the store answers a taken screening's call on: the active account's own line only.
ScreeningHost phoneScreeningHost(platform::ProviderContainer* container) {
  // Starts from the default host and replaces three of its functions; the rest stays as
  // defaultScreeningHost() set it. The three belong together: listenCalls reports the calls the
  // phone has, ownLine tells whether one of them is on the account's own line, and answer picks it
  // up. answer does not ask ownLine itself, so whoever uses the host checks that first. All three
  // capture the container as a raw pointer, so the host must not be used once the container is
  // gone.
  ScreeningHost host = defaultScreeningHost();
  // The callback comes in by value and is copied into the listener below, so it stays valid after
  // this function returns, even if the caller's own copy is gone. Whatever the callback refers to
  // must live as long as the listening does. The subscription is handed back and not kept here, so
  // the caller decides how long the updates go on, and each caller gets one of its own.
  host.listenCalls = [container](std::function<void(const QList<call::CallInfo>&)> changed) {
    // Only the call list leaves the phone's state. Nothing here compares it with the last one, so
    // when another part of PhoneState changes, the callback may get the same calls again and has
    // to bear that. The list is passed by reference from the state at hand, so a receiver that
    // needs it later takes a copy. With fireImmediately the present calls arrive at once; without
    // it, a call already ringing when the listening starts would go unseen until the phone's next
    // change.
    return container->listen(call::phoneControllerProvider,
                             [changed](const call::PhoneState& state) { changed(state.calls); },
                             {.fireImmediately = true});
  };
  // The id is taken by value because this is a coroutine: such a parameter lives in the
  // coroutine's frame and outlasts the caller's string, while a reference could dangle after the
  // first wait. The captured container is different, as it lives in the lambda object and not in
  // the frame. It is read only before the co_await; a line added after the wait that uses it would
  // need the host to be still alive.
  host.answer = [container](QString callId) -> QCoro::Task<void> {
    // The controller is looked up for each answer and not captured once, so the host holds no
    // reference to a controller that the container might replace. The call may have ended since
    // the store last saw the list; what becomes of such an id is left to the phone's answer().
    QCoro::Task<void> answering = container->readNotifier(call::phoneControllerProvider).answer(callId, false);
    // The host's task ends when the phone's does, so a caller that awaits it knows the phone is
    // done with the request. Nothing is caught here: an exception from answer() passes through
    // this wait to whoever awaits the host, and has to be handled there.
    co_await std::move(answering);
  };
  // This one is an ordinary function and not a coroutine, so the id can come by reference: it is
  // no longer needed once the call returns. The phone is asked anew each time and the result is
  // not remembered, so it holds for that moment only.
  host.ownLine = [container](const QString& callId) {
    // The phone is asked the opposite question and its reply is turned round: a call on an extra
    // line gives true there and false here, a call on the account's own line gives false there and
    // true here. Any id for which the phone says false therefore counts as the own line, so true
    // alone does not prove that the call still exists.
    return !container->readNotifier(call::phoneControllerProvider).isOnExtraLine(callId);
  };
  // The three functions set above keep nothing but the container pointer, so a copy of the host
  // acts on the same phone as the first one and there is no state to keep in step between copies.
  return host;
}

// The root's listeners: the stores live as long as the run, whoever shows them.
class AssistantSession final : public shell::SessionPart {
 public:
  // The two callbacks are empty on purpose: the values are of no use here, the listening itself is
  // what counts. Taken out as idle code, they would leave the life of both stores to the pages
  // that happen to show them. The tray's part is read and not listened to, because the shared
  // pointer that comes back is enough to hold it. All of this happens in the constructor, so the
  // stores are in use as soon as the session exists, before any page is opened.
  explicit AssistantSession(platform::ProviderContainer& container)
      : sessions_(container.listen(screeningSessionsProvider, [](const ScreeningMap&) {})),
        desk_(container.listen(deskAssistProvider, [](const DeskAssistState&) {})),
        tray_(container.read(assistantTrayProvider)) {}

 private:
  // Members are set up in the order they are declared and torn down in reverse: the screening
  // sessions are listened to first and let go last, after the tray's part and desk assist. The
  // constructor's list follows the same order; a new member that needs the sessions belongs below
  // this line.
  platform::Subscription sessions_;
  // Separate from the toast's own use of desk assist: the overlay registered below may come and
  // go, while this subscription stays until the session part is destroyed.
  platform::Subscription desk_;
  // Shared ownership keeps the tray's part alive at least as long as this session, even if the
  // container lets go of its own pointer. Nothing in this class calls it; holding it is the whole
  // use.
  std::shared_ptr<AssistantTray> tray_;
};

}  // namespace
}  // namespace tarn::ai

// The body hands over data and callbacks to the registry r and starts nothing itself: no store is
// listened to and no phone is looked up until the session part's callbacks run. It stands outside
// the namespaces, so the helpers above are reached as ai:: names. They sit in an unnamed
// namespace, which makes them visible in this source file only, so this registration cannot move
// elsewhere without them.
TARN_FEATURE(assistant) {
  using namespace tarn;
  // The settings entry below opens this same path, and the two strings are not tied to each other:
  // a change here has to be made there as well, or the entry leads nowhere.
  r.addRoute({QStringLiteral("/assistant"), QStringLiteral("qrc:/Tarn/Ai/AssistantPage.qml"), false});
  // The page's address is a plain string, so the compiler does not notice a misspelt or moved QML
  // file. The mistake shows only when the page is loaded, which is why a renamed page has to be
  // followed up here by hand.
  r.addRoute(
      {QStringLiteral("/assistant/customise"), QStringLiteral("qrc:/Tarn/Ai/AssistantCustomiseScreen.qml"), false});
  // The last segment is a parameter, here the id of a screening that is shown live. The word
  // before it keeps live ids apart from those of the screened calls below: the same id opens one
  // page under /assistant/live/ and another under /assistant/screened/, so a link has to be built
  // with the right word.
  r.addRoute({QStringLiteral("/assistant/live/:id"), QStringLiteral("qrc:/Tarn/Ai/LiveScreeningPage.qml"), false});
  // The path without an id is a route of its own: /assistant/screened opens the list, while
  // /assistant/screened/42 falls to the next route with 42 as the id. The two page files differ by
  // a single letter, ScreenedCallsScreen for the list and ScreenedCallScreen for one call, and are
  // easily swapped.
  r.addRoute({QStringLiteral("/assistant/screened"), QStringLiteral("qrc:/Tarn/Ai/ScreenedCallsScreen.qml"), false});
  r.addRoute({QStringLiteral("/assistant/screened/:id"), QStringLiteral("qrc:/Tarn/Ai/ScreenedCallScreen.qml"), false});
  // Like customise, live and screened, this is a fixed word right after /assistant. No route here
  // takes an id in that place, so none of these words can be mistaken for one. A route such as
  // /assistant/:id would end that, and the outcome would then depend on which match the router
  // prefers.
  r.addRoute({QStringLiteral("/assistant/automations"), QStringLiteral("qrc:/Tarn/Ai/AutomationsScreen.qml"), false});
  // The second field is a text key and not the text itself; its English wording, "Call assistant",
  // is among the texts added below. The entry is registered without any condition, as neither the
  // session nor the company's policy is known here. The page it opens therefore has to cope with
  // an account that has no assistant, and the texts below hold wordings for that case.
  r.addSetting(
      {QStringLiteral("open-assistant"), QStringLiteral("app.assistant.title"), QStringLiteral("/assistant"), 35});
  // This goes through the shell and not through r, and it hands over nothing but the page's
  // address. When the toast shows and what it says is not settled here, so a change to that
  // belongs in the toast or in desk assist's state.
  shell::addRootOverlay(QStringLiteral("qrc:/Tarn/Ai/DeskAssistToast.qml"));
  // The part brings two callbacks with different means. The first gets only the run's services and
  // returns provider overrides; the second gets a container and returns the object that lives with
  // the session. What needs the container cannot be done in the first one directly, which is why
  // the phone's host is wrapped in a function that gets its container later, through the ref.
  r.addSessionPart(
      {QStringLiteral("ai.assistant"), 60,
       [](const shell::RunServices&) {
         // From here on, whoever reads screeningHostProvider in a container with this override
         // gets the host that answers on the phone. This is the only place that calls
         // phoneScreeningHost(), so without the override its three functions would not be used at
         // all. The container is taken from the ref at the time the provider is built, so the
         // pointer inside the host is that of the very container that builds it, and each
         // container's host acts on its own phone.
         return std::vector<platform::Override>{ai::screeningHostProvider.overrideWith(
             [](platform::Ref& ref) { return ai::phoneScreeningHost(&ref.container()); })};
       },
       [](platform::ProviderContainer& container, const shell::RunServices&) -> std::unique_ptr<shell::SessionPart> {
         // The constructor listens to the stores at once, which may be what first builds them. The
         // override from the first callback must therefore be in the container by now, or a store
         // that reads its host while being built would get a different one. The caller owns the
         // result, and destroying it ends both subscriptions and gives up the hold on the tray's
         // part.
         return std::make_unique<ai::AssistantSession>(container);
       }});
  // Some keys are put together at run time, so a search for the full key may find it only here.
  // assistantModeTextKey() joins "app.assistant.mode_" and the mode's wire name: "auto" gives
  // app.assistant.mode_auto, shown as "Automatic". A new mode needs its entry under exactly that
  // name. Words in braces, such as {mode}, {left} or {count}, are places to be filled by name, so
  // renaming one means changing the code that fills it too. Several wordings occur under more than
  // one key and have to be changed one by one.
  r.addTexts(
      QStringLiteral("en"),
      {
          {QStringLiteral("app.assistant.title"), QStringLiteral("Call assistant")},
          {QStringLiteral("app.assistant.enabled"), QStringLiteral("Screen my calls")},
          {QStringLiteral("app.assistant.enabled_hint"),
           QStringLiteral("The assistant answers calls you do not take and asks what they are about.")},
          {QStringLiteral("app.assistant.modes"), QStringLiteral("Mode")},
          {QStringLiteral("app.assistant.mode_screen"), QStringLiteral("Screen every call")},
          {QStringLiteral("app.assistant.mode_dnd"), QStringLiteral("Do not disturb")},
          {QStringLiteral("app.assistant.mode_business"), QStringLiteral("Business")},
          {QStringLiteral("app.assistant.mode_spam_only"), QStringLiteral("Spam only")},
          {QStringLiteral("app.assistant.mode_auto"), QStringLiteral("Automatic")},
          {QStringLiteral("app.assistant.mode_not_allowed"), QStringLiteral("Not allowed by your company")},
          {QStringLiteral("app.assistant.pause"), QStringLiteral("Pause")},
          {QStringLiteral("app.assistant.pause_one_hour"), QStringLiteral("Pause for an hour")},
          {QStringLiteral("app.assistant.pause_until_tomorrow"), QStringLiteral("Pause until tomorrow")},
          {QStringLiteral("app.assistant.resume"), QStringLiteral("Resume the assistant")},
          {QStringLiteral("app.assistant.paused_until"), QStringLiteral("until {time}")},
          {QStringLiteral("app.assistant.paused_minutes"), QStringLiteral("for {minutes} min")},
          {QStringLiteral("app.assistant.paused_line"), QStringLiteral("Paused {left}")},
          {QStringLiteral("app.assistant.locked"), QStringLiteral("Your administrator manages the assistant.")},
          {QStringLiteral("app.assistant.today"), QStringLiteral("Calls screened today: {count}")},
          {QStringLiteral("app.assistant.none"), QStringLiteral("No call assistant on this account.")},
          {QStringLiteral("app.assistant.load_failed"), QStringLiteral("The assistant could not be loaded.")},
          {QStringLiteral("app.assistant.retry"), QStringLiteral("Try again")},
          {QStringLiteral("app.assistant.look_on"), QStringLiteral("On")},
          {QStringLiteral("app.assistant.look_off"), QStringLiteral("Off")},
          {QStringLiteral("app.assistant.look_paused"), QStringLiteral("Paused")},
          {QStringLiteral("app.assistant.look_overBudget"), QStringLiteral("Minutes used up this month")},
          {QStringLiteral("app.assistant.look_unavailable"), QStringLiteral("Not available")},
          {QStringLiteral("app.assistant.pause_hour"), QStringLiteral("1 hour")},
          {QStringLiteral("app.assistant.pause_tomorrow"), QStringLiteral("Until tomorrow")},
          {QStringLiteral("app.assistant.state_on"), QStringLiteral("On · {mode}")},
          {QStringLiteral("app.assistant.state_off"), QStringLiteral("Off")},
          {QStringLiteral("app.assistant.state_paused"), QStringLiteral("Paused {left}")},
          {QStringLiteral("app.assistant.state_over_budget"), QStringLiteral("Minutes used up this month")},
          {QStringLiteral("app.assistant.state_unavailable"), QStringLiteral("Not available")},
          {QStringLiteral("app.assistant.mode_screen_hint"), QStringLiteral("Asks every caller what it is about")},
          {QStringLiteral("app.assistant.mode_dnd_hint"), QStringLiteral("Takes messages, rings no one")},
          {QStringLiteral("app.assistant.mode_business_hint"), QStringLiteral("Puts business calls through")},
          {QStringLiteral("app.assistant.mode_spam_only_hint"), QStringLiteral("Only stops unwanted calls")},
          {QStringLiteral("app.assistant.mode_auto_hint"), QStringLiteral("Chooses by your calendar and status")},
          {QStringLiteral("app.assistant.mode_locked"), QStringLiteral("Not allowed by your company")},
          {QStringLiteral("app.assistant.unavailable_title"), QStringLiteral("Call assistant unavailable")},
          {QStringLiteral("app.assistant.unavailable_update"),
           QStringLiteral("This server does not offer the call assistant to your account.")},
          {QStringLiteral("app.assistant.unavailable_company"),
           QStringLiteral("Your company has not given you a personal call assistant.")},
          {QStringLiteral("app.assistant.today_none"), QStringLiteral("No calls screened today")},
          {QStringLiteral("app.assistant.today_screened_label"), QStringLiteral("screened")},
          {QStringLiteral("app.assistant.today_messages_label"), QStringLiteral("messages")},
          {QStringLiteral("app.assistant.today_blocked_label"), QStringLiteral("blocked")},
          {QStringLiteral("app.assistant.budget_warning"),
           QStringLiteral("{used} of {cap} assistant minutes used this month")},
          {QStringLiteral("app.assistant.locked_hint"), QStringLiteral("Your administrator manages these settings.")},
          {QStringLiteral("app.assistant.turn_on"), QStringLiteral("Set up the assistant")},
          {QStringLiteral("app.assistant.turn_on_hint"),
           QStringLiteral("It answers the calls you do not take and tells you who is calling.")},
          {QStringLiteral("app.assistant.customise"), QStringLiteral("Customise")},
          {QStringLiteral("app.assistant.customise_hint"), QStringLiteral("Voice, phrases, rules and callers")},
          {QStringLiteral("app.assistant.setup_title"), QStringLiteral("Set up your assistant")},
          {QStringLiteral("app.assistant.setup_style_title"), QStringLiteral("How should it handle calls?")},
          {QStringLiteral("app.assistant.setup_style_hint"), QStringLiteral("You can change this at any time.")},
          {QStringLiteral("app.assistant.setup_voice_title"), QStringLiteral("Choose a voice")},
          {QStringLiteral("app.assistant.setup_voice_hint"), QStringLiteral("Play a voice to hear it.")},
          {QStringLiteral("app.assistant.setup_turn_on"), QStringLiteral("Turn on")},
          {QStringLiteral("app.assistant.setup_done_title"), QStringLiteral("Your assistant is on")},
          {QStringLiteral("app.assistant.setup_done_hint"), QStringLiteral("It now works in the mode {mode}.")},
          {QStringLiteral("app.assistant.setup_finish"), QStringLiteral("Done")},
          {QStringLiteral("app.assistant.voice_play"), QStringLiteral("Play a sample")},
          {QStringLiteral("app.assistant.voice_play_failed"), QStringLiteral("The sample could not be played.")},
          {QStringLiteral("app.assistant.voice_default_only"),
           QStringLiteral("The server's default voice will be used.")},
          {QStringLiteral("app.screening.history_title"), QStringLiteral("Screened calls")},
          {QStringLiteral("app.screening.unknown_caller"), QStringLiteral("Unknown caller")},
          {QStringLiteral("app.screening.failed"), QStringLiteral("That did not work. Try again.")},
          {QStringLiteral("app.screening.new"), QStringLiteral("New")},
          {QStringLiteral("app.screening.only_new"), QStringLiteral("Only new")},
          {QStringLiteral("app.screening.read_all"), QStringLiteral("Mark all as read")},
          {QStringLiteral("app.screening.history_empty"), QStringLiteral("No screened calls yet")},
          {QStringLiteral("app.screening.history_empty_new"), QStringLiteral("No new screened calls")},
          {QStringLiteral("app.screening.history_empty_hint"),
           QStringLiteral("Calls the assistant answers for you show up here.")},
          {QStringLiteral("app.screening.more_calls"), QStringLiteral("Show more calls")},
          {QStringLiteral("app.screening.detail_title"), QStringLiteral("Screened call")},
          {QStringLiteral("app.screening.load_failed"), QStringLiteral("The screened call could not be loaded.")},
          {QStringLiteral("app.screening.tricked"), QStringLiteral("Tried to trick the assistant")},
          {QStringLiteral("app.screening.call_back"), QStringLiteral("Call back")},
          {QStringLiteral("app.screening.block"), QStringLiteral("Block")},
          {QStringLiteral("app.screening.block_note"), QStringLiteral("Blocked from a screened call")},
          {QStringLiteral("app.screening.blocked_done"), QStringLiteral("The number is blocked.")},
          {QStringLiteral("app.screening.feedback_title"), QStringLiteral("Did the assistant get it right?")},
          {QStringLiteral("app.screening.feedback_was_correct"),
           QStringLiteral("You said the assistant got it right.")},
          {QStringLiteral("app.screening.feedback_was_wrong"), QStringLiteral("You said the assistant got it wrong.")},
          {QStringLiteral("app.screening.feedback_was_wrong_should"),
           QStringLiteral("You said it should have chosen: {action}.")},
          {QStringLiteral("app.screening.correct"), QStringLiteral("Right")},
          {QStringLiteral("app.screening.wrong"), QStringLiteral("Wrong")},
          {QStringLiteral("app.screening.feedback_thanks"),
           QStringLiteral("Thanks, the assistant will learn from this.")},
          {QStringLiteral("app.screening.should_have_title"), QStringLiteral("What should it have done?")},
          {QStringLiteral("app.screening.should_have_skip"), QStringLiteral("Skip")},
          {QStringLiteral("app.screening.suggest_title"), QStringLiteral("A rule for next time")},
          {QStringLiteral("app.screening.suggest_rule"),
           QStringLiteral("When the caller's intent is {intent}: {action}")},
          {QStringLiteral("app.screening.suggest_add"), QStringLiteral("Add the rule")},
          {QStringLiteral("app.screening.rule_added"), QStringLiteral("The rule was added.")},
          {QStringLiteral("app.screening.conversation"), QStringLiteral("Conversation")},
          {QStringLiteral("app.screening.no_transcript"), QStringLiteral("No transcript for this call.")},
          {QStringLiteral("app.screening.who_caller"), QStringLiteral("Caller")},
          {QStringLiteral("app.screening.who_assistant"), QStringLiteral("Assistant")},
          {QStringLiteral("app.screening.who_you"), QStringLiteral("You")},
          {QStringLiteral("app.assistant.act_ring_me"), QStringLiteral("Ring me")},
          {QStringLiteral("app.assistant.act_ring_mobile"), QStringLiteral("Ring my mobile")},
          {QStringLiteral("app.assistant.act_ring_colleague"), QStringLiteral("Ring colleague {value}")},
          {QStringLiteral("app.assistant.act_take_message"), QStringLiteral("Take a message")},
          {QStringLiteral("app.assistant.act_send_to_voicemail"), QStringLiteral("Send to voicemail")},
          {QStringLiteral("app.assistant.act_say_and_hangup"), QStringLiteral("Say something and hang up")},
          {QStringLiteral("app.assistant.act_decline_and_block"), QStringLiteral("Decline and block")},
          {QStringLiteral("app.assistant.act_send_sms"), QStringLiteral("Send a text message")},
          {QStringLiteral("app.assistant.act_offer_callback"), QStringLiteral("Offer a call back")},
          {QStringLiteral("app.assistant.act_escalate_push"), QStringLiteral("Notify me at once")},
          {QStringLiteral("app.assistant.act_run_flow"), QStringLiteral("Run an automation")},
          {QStringLiteral("app.screening.history_hint"), QStringLiteral("What the assistant heard and did")},
          {QStringLiteral("app.assistantauto.row"), QStringLiteral("Automations")},
          {QStringLiteral("app.assistantauto.title"), QStringLiteral("Automations")},
          {QStringLiteral("app.assistantauto.lead"),
           QStringLiteral("Ready-made flows from your phone system. Turn one on to run it for your calls.")},
          {QStringLiteral("app.assistantauto.unavailable_title"), QStringLiteral("Automations are not available")},
          {QStringLiteral("app.assistantauto.unavailable"),
           QStringLiteral("Your phone system does not offer automations to your account.")},
          {QStringLiteral("app.assistantauto.failed_title"), QStringLiteral("Automations could not be loaded")},
          {QStringLiteral("app.assistantauto.failed"), QStringLiteral("Check your connection and try again.")},
          {QStringLiteral("app.assistantauto.retry"), QStringLiteral("Try again")},
          {QStringLiteral("app.assistantauto.empty_title"), QStringLiteral("No automations yet")},
          {QStringLiteral("app.assistantauto.empty"), QStringLiteral("Your phone system offers no flow templates.")},
          {QStringLiteral("app.assistantauto.status_ready"), QStringLiteral("Ready")},
          {QStringLiteral("app.assistantauto.status_choose"), QStringLiteral("Needs input")},
          {QStringLiteral("app.assistantauto.status_missing"), QStringLiteral("Set up on the web")},
          {QStringLiteral("app.assistantauto.turn_on"), QStringLiteral("Turn on")},
          {QStringLiteral("app.assistantauto.turned_on"), QStringLiteral("{name} is on")},
          {QStringLiteral("app.assistantauto.install_failed"),
           QStringLiteral("The automation could not be turned on. Try again.")},
          {QStringLiteral("app.forms.automation.settings"), QStringLiteral("Settings")},
          {QStringLiteral("app.assistantauto.row_hint"), QStringLiteral("What happens after a screened call")},
          {QStringLiteral("app.assistant.sec_voice"), QStringLiteral("Voice")},
          {QStringLiteral("app.assistant.voice"), QStringLiteral("Voice")},
          {QStringLiteral("app.assistant.voice_default"), QStringLiteral("The server's default voice")},
          {QStringLiteral("app.assistant.persona"), QStringLiteral("Name it uses")},
          {QStringLiteral("app.assistant.persona_hint"), QStringLiteral("For example: Sam, Alex's assistant")},
          {QStringLiteral("app.assistant.note"), QStringLiteral("What callers should know")},
          {QStringLiteral("app.assistant.note_hint"), QStringLiteral("For example: I am travelling this week.")},
          {QStringLiteral("app.assistant.phrases"), QStringLiteral("Phrases")},
          {QStringLiteral("app.assistant.sec_ringing"), QStringLiteral("Ringing")},
          {QStringLiteral("app.assistant.ring_first"), QStringLiteral("Your phone rings for {seconds} s first")},
          {QStringLiteral("app.assistant.ring_none"), QStringLiteral("The assistant answers at once")},
          {QStringLiteral("app.assistant.colleagues"), QStringLiteral("Screen colleagues")},
          {QStringLiteral("app.assistant.colleagues_hint"), QStringLiteral("Calls from your company are screened too")},
          {QStringLiteral("app.assistant.sec_rules"), QStringLiteral("Rules")},
          {QStringLiteral("app.assistant.template_title"), QStringLiteral("Start from a template")},
          {QStringLiteral("app.assistant.template_row_hint"), QStringLiteral("Replaces the mode and its rules")},
          {QStringLiteral("app.assistant.template_hint"),
           QStringLiteral("The template sets the mode and its rules; your voice stays.")},
          {QStringLiteral("app.assistant.template_applied"), QStringLiteral("The template was applied.")},
          {QStringLiteral("app.assistant.sec_callers"), QStringLiteral("Callers")},
          {QStringLiteral("app.assistant.vips"), QStringLiteral("VIP callers")},
          {QStringLiteral("app.assistant.vips_hint"), QStringLiteral("Always put through")},
          {QStringLiteral("app.assistant.quiet"), QStringLiteral("Blocked numbers")},
          {QStringLiteral("app.assistant.quiet_hint"), QStringLiteral("Never put through")},
          {QStringLiteral("app.assistant.contacts"), QStringLiteral("Know my contacts")},
          {QStringLiteral("app.assistant.contacts_hint"),
           QStringLiteral("Sends keyed fingerprints of your contacts' numbers; the server holds the key.")},
          {QStringLiteral("app.assistant.contacts_count"), QStringLiteral("{count} contacts known")},
          {QStringLiteral("app.assistant.contacts_unsupported"),
           QStringLiteral("This computer has no address book the assistant can read.")},
          {QStringLiteral("app.assistant.contacts_denied"), QStringLiteral("The address book was not opened.")},
          {QStringLiteral("app.assistant.sec_privacy"), QStringLiteral("Privacy")},
          {QStringLiteral("app.assistant.disclosure"), QStringLiteral("Say it is an assistant")},
          {QStringLiteral("app.assistant.disclosure_hint"),
           QStringLiteral("Callers hear that an automated assistant answers")},
          {QStringLiteral("app.assistant.disclosure_forced"), QStringLiteral("Your company requires this.")},
          {QStringLiteral("app.assistant.notify"), QStringLiteral("Notify me")},
          {QStringLiteral("app.assistant.notify_hint"), QStringLiteral("A notification for each screened call")},
          {QStringLiteral("app.assistant.test_call_hint"),
           QStringLiteral("Call yourself from another phone to hear the assistant.")},
          {QStringLiteral("app.assistant.cancel"), QStringLiteral("Cancel")},
          {QStringLiteral("app.assistant.save"), QStringLiteral("Save")},
          {QStringLiteral("app.assistant.tray_menu"), QStringLiteral("Call assistant")},
          {QStringLiteral("app.assistant.tray_on"), QStringLiteral("Screen my calls")},
          {QStringLiteral("app.assistant.error_failed"), QStringLiteral("That did not work. Try again.")},
          {QStringLiteral("app.assistant.error_not_allowed"),
           QStringLiteral("Your company does not allow the assistant.")},
          {QStringLiteral("app.assistant.error_mode_not_allowed"),
           QStringLiteral("Your company does not allow this mode.")},
          {QStringLiteral("app.assistant.error_locked"),
           QStringLiteral("Your administrator has locked the assistant.")},
          {QStringLiteral("app.assistant.error_ai_off"), QStringLiteral("AI is switched off for your company.")},
          {QStringLiteral("app.screening.status_talking"), QStringLiteral("The caller is talking")},
          {QStringLiteral("app.screening.status_listening"), QStringLiteral("Listening")},
          {QStringLiteral("app.screening.status_thinking"), QStringLiteral("Thinking")},
          {QStringLiteral("app.screening.status_speaking"), QStringLiteral("The assistant is speaking")},
          {QStringLiteral("app.screening.status_ringing_you"), QStringLiteral("Ringing you")},
          {QStringLiteral("app.screening.status_connected"), QStringLiteral("Connected to you")},
          {QStringLiteral("app.screening.status_waiting_you"), QStringLiteral("Waiting for your answer")},
          {QStringLiteral("app.screening.status_voicemail"), QStringLiteral("Leaving a voicemail")},
          {QStringLiteral("app.screening.status_ended"), QStringLiteral("The screening has ended")},
          {QStringLiteral("app.screening.not_found"), QStringLiteral("This screening does not exist.")},
          {QStringLiteral("app.screening.gap"), QStringLiteral("Some of the conversation was missed.")},
          {QStringLiteral("app.screening.cmd_failed"), QStringLiteral("That did not reach the assistant.")},
          {QStringLiteral("app.screening.cmd_filtered"), QStringLiteral("The call was filtered.")},
          {QStringLiteral("app.screening.cmd_ended"), QStringLiteral("The call has ended.")},
          {QStringLiteral("app.screening.cmd_decided"), QStringLiteral("The call was already decided.")},
          {QStringLiteral("app.screening.cmd_said"), QStringLiteral("The assistant will say it.")},
          {QStringLiteral("app.deskassist.toast_title"), QStringLiteral("{who} is calling")},
          {QStringLiteral("app.deskassist.toast_ended"), QStringLiteral("Screening ended")},
          {QStringLiteral("app.deskassist.unknown_caller"), QStringLiteral("Unknown caller")},
          {QStringLiteral("app.deskassist.state_listening"), QStringLiteral("Listening")},
          {QStringLiteral("app.deskassist.state_thinking"), QStringLiteral("Thinking")},
          {QStringLiteral("app.deskassist.state_speaking"), QStringLiteral("Speaking")},
          {QStringLiteral("app.deskassist.state_ringing_owner"), QStringLiteral("Ringing you")},
          {QStringLiteral("app.deskassist.state_connected_owner"), QStringLiteral("Connected")},
          {QStringLiteral("app.deskassist.state_waiting_owner"), QStringLiteral("Waiting for you")},
          {QStringLiteral("app.deskassist.state_voicemail"), QStringLiteral("To voicemail")},
          {QStringLiteral("app.deskassist.state_ended"), QStringLiteral("Ended")},
          {QStringLiteral("app.deskassist.urgent"), QStringLiteral("Urgent")},
          {QStringLiteral("app.deskassist.who_caller"), QStringLiteral("Caller")},
          {QStringLiteral("app.deskassist.who_assistant"), QStringLiteral("Assistant")},
          {QStringLiteral("app.deskassist.who_owner"), QStringLiteral("You")},
          {QStringLiteral("app.deskassist.ask_default"), QStringLiteral("What should I do?")},
          {QStringLiteral("app.deskassist.option_ring_me"), QStringLiteral("Put them through")},
          {QStringLiteral("app.deskassist.option_take_message"), QStringLiteral("Take a message")},
          {QStringLiteral("app.deskassist.option_send_to_voicemail"), QStringLiteral("Voicemail")},
          {QStringLiteral("app.deskassist.answer"), QStringLiteral("Answer")},
          {QStringLiteral("app.deskassist.voicemail"), QStringLiteral("Voicemail")},
          {QStringLiteral("app.deskassist.reply"), QStringLiteral("Reply")},
          {QStringLiteral("app.deskassist.ask_more"), QStringLiteral("Ask")},
          {QStringLiteral("app.deskassist.colleague"), QStringLiteral("Colleague")},
          {QStringLiteral("app.deskassist.block"), QStringLiteral("Block")},
          {QStringLiteral("app.deskassist.ask_about"), QStringLiteral("What is it about?")},
          {QStringLiteral("app.deskassist.ask_number"), QStringLiteral("Which number can I call you back on?")},
          {QStringLiteral("app.deskassist.ask_urgent"), QStringLiteral("Is it urgent?")},
          {QStringLiteral("app.deskassist.reply_meeting"), QStringLiteral("I am in a meeting, I will call you back.")},
          {QStringLiteral("app.deskassist.reply_email"), QStringLiteral("Please send me an e-mail.")},
          {QStringLiteral("app.deskassist.reply_who"), QStringLiteral("Who is calling, please?")},
          {QStringLiteral("app.deskassist.extension"), QStringLiteral("Extension")},
          {QStringLiteral("app.deskassist.say_label"), QStringLiteral("What the assistant says")},
          {QStringLiteral("app.deskassist.err_extension"), QStringLiteral("Type an extension or a number")},
          {QStringLiteral("app.deskassist.err_say"), QStringLiteral("Up to 160 characters, no links")},
          {QStringLiteral("app.deskassist.forward"), QStringLiteral("Forward")},
          {QStringLiteral("app.deskassist.send"), QStringLiteral("Send")},
          {QStringLiteral("app.deskassist.close"), QStringLiteral("Close")},
          {QStringLiteral("app.deskassist.error"), QStringLiteral("Could not reach the server.")},
          {QStringLiteral("app.deskassist.ack_decided"), QStringLiteral("Already decided.")},
          {QStringLiteral("app.deskassist.ack_ended"), QStringLiteral("The call has ended.")},
          {QStringLiteral("app.deskassist.ack_filtered"), QStringLiteral("Filtered as spam.")},
          {QStringLiteral("app.deskassist.ack_not_waiting"), QStringLiteral("The assistant is not asking now.")},
          {QStringLiteral("app.deskassist.ack_ignored"), QStringLiteral("Not carried out.")},
          {QStringLiteral("app.deskassist.action_ring_me"), QStringLiteral("Put through to you")},
          {QStringLiteral("app.deskassist.action_take_message"), QStringLiteral("Message taken")},
          {QStringLiteral("app.deskassist.action_send_to_voicemail"), QStringLiteral("Sent to voicemail")},
          {QStringLiteral("app.deskassist.action_decline_and_block"), QStringLiteral("Declined and blocked")},
          {QStringLiteral("app.deskassist.action_other"), QStringLiteral("The screening is over")},
      });
}
