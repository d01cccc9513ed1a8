// The supervisor console's place: route "/supervisor" (?tab=), its settings entry for users with
// a supervisor scope, and the texts of the console, the queues and live-call panels.
#include "app/contactcentre/supervisor/supervisor_records.h"
#include "app/core/state/permission_state.h"
#include "app/registry/feature_registry.h"

namespace {

// Builds the English table from full key to text. The code elsewhere holds only the last part of a
// key and adds one of two prefixes: the titleKey "tab_queues" of a panel becomes
// "app.supervisor_area.tab_queues" and reads "Queues". Renaming a key here therefore means
// changing the part used there too. Names in braces, such as {name} or {time}, are filled from
// arguments of the same name, so they must stay as they are when the wording changes.
QHash<QString, QString> supervisorTexts() {
  // Makes one entry. Keys are plain ASCII, so Latin-1 is enough for them. Values are read as
  // UTF-8, so a text may hold accents or typographic signs, which would come out garbled if read
  // as Latin-1.
  auto t = [](const char* k, const char* v) { return std::pair{QString::fromLatin1(k), QString::fromUtf8(v)}; };
  // The array takes its size from its entries, so a new text needs only its own line. Counted
  // texts use the plural form with # for the number: with count 1, badge_waiting gives "1 caller
  // waiting", with count 3 "3 callers waiting". Both branches have to be kept when such a text is
  // edited.
  const std::pair<QString, QString> list[] = {
      t("app.supervisor.title", "Supervisor"),
      t("app.supervisor_area.not_available", "The supervisor console is not available for your account."),
      t("app.supervisor_area.role_company", "Supervisor, whole company"),
      t("app.supervisor_area.role_departments", "Supervisor, your departments"),
      t("app.supervisor_area.group_live", "Live"),
      t("app.supervisor_area.group_team", "Team"),
      t("app.supervisor_area.group_insights", "Insights"),
      t("app.supervisor_area.tab_queues", "Queues"),
      t("app.supervisor_area.tab_wallboard", "Wallboard"),
      t("app.supervisor_area.tab_live_calls", "Live calls"),
      t("app.supervisor_area.tab_inboxes", "Team inboxes"),
      t("app.supervisor_area.tab_voicemail", "Shared voicemail"),
      t("app.supervisor_area.tab_recordings", "Recordings"),
      t("app.supervisor_area.tab_team", "Team"),
      t("app.supervisor_area.tab_kpis", "Key figures"),
      t("app.supervisor_area.tab_callbacks", "Callbacks"),
      t("app.supervisor_area.tab_campaigns", "Campaigns"),
      t("app.supervisor_area.tab_alerts", "Alerts"),
      t("app.supervisor_area.tab_ring_groups", "Ring groups"),
      t("app.supervisor_area.badge_waiting", "{count, plural, one {# caller waiting} other {# callers waiting}}"),
      t("app.supervisor_area.badge_alerts", "{count, plural, one {# alert} other {# alerts}}"),
      t("app.supervisor_area.badge_callbacks", "{count, plural, one {# callback} other {# callbacks}}"),
      t("app.supervisor_area.badge_missed", "{count, plural, one {# missed call} other {# missed calls}}"),
      t("app.supervisor_area.panel_not_built", "This panel is not part of this build yet."),
      t("app.supervisor_area.live_sign_in", "Sign in with your user account to see this."),
      t("app.supervisor.lead", "Every queue you watch, with its agents, waiting callers and answered calls."),
      t("app.supervisor.live_off", "The server does not deliver live queue data now."),
      t("app.supervisor.offline", "Offline: these are the figures of {time}, not live ones."),
      t("app.supervisor.empty", "No queues to watch."),
      t("app.supervisor.mode_hint",
        "Listen: nobody hears you. Whisper: the agent hears you. Barge: the agent and the caller hear you."),
      t("app.supervisor.rg_open", "Ring-group figures"),
      t("app.supervisor.agents", "{loggedIn} of {total} agents logged in"),
      t("app.supervisor.no_agents", "No agents in this queue"),
      t("app.supervisor.waiting", "{count, plural, one {# caller waiting} other {# callers waiting}}"),
      t("app.supervisor.no_waiting", "Nobody waiting"),
      t("app.supervisor.no_calls", "No answered calls"),
      t("app.supervisor.elapsed", "Answered {time} ago"),
      t("app.supervisor.supervised_other", "Another supervisor is on this call"),
      t("app.supervisor.supervised_by_you", "You are on this call"),
      t("app.supervisor.mode_listen", "Listen"),
      t("app.supervisor.mode_whisper", "Whisper"),
      t("app.supervisor.mode_barge", "Barge"),
      t("app.supervisor.connected", "Connected"),
      t("app.supervisor.ringing", "Your phone rings to join the call"),
      t("app.supervisor.failed", "Joining the call did not work."),
      t("app.supervisor.switch_failed", "Changing the mode did not work."),
      t("app.supervisor.hears_title", "Who hears you"),
      t("app.supervisor.hears_agent", "Agent"),
      t("app.supervisor.hears_caller", "Caller"),
      t("app.supervisor.hears_level", "Level"),
      t("app.supervisor.hears_pending", "Not connected yet"),
      t("app.supervisor.hears_listen", "Nobody hears you"),
      t("app.supervisor.hears_whisper", "The agent hears you"),
      t("app.supervisor.hears_barge", "The agent and the caller hear you"),
      t("app.supervisor_area.state_available", "Available"),
      t("app.supervisor_area.state_busy", "On a call"),
      t("app.supervisor_area.state_paused", "Paused"),
      t("app.supervisor_area.state_wrap_up", "Wrapping up"),
      t("app.supervisor_area.state_logged_out", "Logged out"),
      t("app.supervisor_area.agent_log_in", "Log in"),
      t("app.supervisor_area.agent_log_out", "Log out"),
      t("app.supervisor_area.agent_pause", "Pause"),
      t("app.supervisor_area.agent_resume", "Resume"),
      t("app.supervisor_area.agent_logged_in", "{name} is logged in"),
      t("app.supervisor_area.agent_logged_out", "{name} is logged out"),
      t("app.supervisor_area.agent_paused", "{name} is paused"),
      t("app.supervisor_area.agent_resumed", "{name} takes calls again"),
      t("app.supervisor_area.agent_failed", "That did not work for {name}."),
      t("app.supervisor_area.live_lead", "Every call on the phone system now."),
      t("app.supervisor_area.live_load_failed", "The live calls could not be read."),
      t("app.supervisor_area.live_empty", "No live calls."),
      t("app.supervisor_area.live_age", "For {time}"),
      t("app.supervisor_area.live_emergency", "Emergency call"),
      t("app.supervisor_area.live_hangup", "Hang up"),
      t("app.supervisor_area.live_hangup_title", "Hang up this call?"),
      t("app.supervisor_area.live_hangup_body", "Everybody on the call is cut off."),
      t("app.supervisor_area.live_cancel", "Cancel"),
      t("app.supervisor_area.live_transfer", "Transfer"),
      t("app.supervisor_area.live_transfer_title", "Transfer a participant"),
      t("app.supervisor_area.live_transfer_who", "Who is transferred"),
      t("app.supervisor_area.live_transfer_to", "To number"),
      t("app.supervisor_area.live_hung_up", "The call was hung up."),
      t("app.supervisor_area.live_transferred", "The participant was transferred."),
      t("app.supervisor_area.live_failed", "That did not work."),
      t("app.supervisor_area.cb_lead", "Callers waiting to be called back, by queue."),
      t("app.supervisor_area.cb_load_failed", "The callbacks could not be read."),
      t("app.supervisor_area.cb_empty", "No open callbacks."),
      t("app.supervisor_area.cb_failed_state", "Failed after {attempts} of {max} attempts"),
      t("app.supervisor_area.cb_pending_state", "Waiting, {attempts} of {max} attempts made"),
      t("app.supervisor_area.cb_approve", "Try again"),
      t("app.supervisor_area.cb_reject", "Cancel callback"),
      t("app.supervisor_area.cb_reject_title", "Cancel this callback?"),
      t("app.supervisor_area.cb_reject_body", "{number} will not be called back."),
      t("app.supervisor_area.cb_approved", "The callback will be tried again."),
      t("app.supervisor_area.cb_rejected", "The callback was cancelled."),
      t("app.supervisor_area.cb_failed", "That did not work."),
      t("app.settings.supervisor_hint", "Live queues, calls and your team"),
  };
  // The hash takes first as the key and second as the value of each pair. Pairs go in one after
  // the other, so if a key were listed twice the later text would replace the earlier one without
  // any message. The order of the list has no other effect.
  return QHash<QString, QString>(std::begin(list), std::end(list));
}

}  // namespace

// The three registrations depend on each other through plain strings: the settings entry repeats
// the route's path and names two keys of the text table. Nothing checks at compile time that these
// strings agree, so change them together.
TARN_FEATURE(contactcentreSupervisor) {
  // The path carries no tab; the tab arrives as the query parameter and is read by
  // parseSupervisorTab. The screen is loaded from the program's resources, so the QML file must be
  // bundled under exactly this path.
  r.addRoute(
      {QStringLiteral("/supervisor"), QStringLiteral("qrc:/Tarn/Contactcentre/SupervisorConsoleScreen.qml"), false});
  // The entry holds text keys, not finished texts. Its title key is the one the console uses for
  // its own header, so the entry and the page it opens share one name, and a change of that text
  // shows in both places.
  r.addSetting({QStringLiteral("open-supervisor"), QStringLiteral("app.supervisor.title"),
                QStringLiteral("/supervisor"), 118,
                [](tarn::platform::ProviderContainer& c) {
                  // Uses the same rule that decides which panels open, so the entry cannot offer
                  // the console to a user who would find no panel there. One matching scope is
                  // enough: a user with only users:write gets the team panel and so the entry. The
                  // ring-group page never makes up the whole list, because queues:monitor also
                  // opens the queues and the wallboard, and reports:read also opens the key
                  // figures.
                  return !tarn::contactcentre::supervisorPanelsFor(c.read(tarn::types::permissionsProvider)).isEmpty();
                },
                [](tarn::platform::ProviderContainer&) { return QStringLiteral("app.settings.supervisor_hint"); }});
  // Registers the table for English. It also holds the settings hint, whose key lies outside the
  // two supervisor prefixes, so the settings entry above depends on this call as well as the
  // console does.
  r.addTexts(QStringLiteral("en"), supervisorTexts());
}
