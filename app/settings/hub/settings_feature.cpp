// The settings hub's rows: the table's entries take the place of the features' own rows, and
// the hub's screen state. English texts for the keys the shipped catalogue lacks.
#include "app/platform/screens/screen_states.h"
#include "app/registry/feature_registry.h"
#include "app/settings/hub/hub_entries.h"
#include "app/settings/hub/settings_hub.h"

// Each call builds a new state object and passes no parent, so whoever receives the pointer
// decides its lifetime.
TARN_SCREEN_STATE(SettingsHub) { return new tarn::settings::SettingsHubState(); }

namespace {

// Builds the key-to-text table from scratch on each call. Keys have to be spelled exactly as the
// rows and screens ask for them, and a key listed twice would keep only its last text.
QHash<QString, QString> hubTexts() {
  static constexpr auto t = [](const char* s) { return QString::fromUtf8(s); };
  // Braces inside a text are placeholders, not prose. For app.lan_phones.settings_found, a count
  // of 1 selects "1 new phone on this network" and 3 selects "3 new phones on this network", so
  // the name "count" has to stay the one deskPhonesSubtitle() passes.
  return {
      {t("app.desktop.autostart.title"), t("Open at login")},
      {t("app.desktop.autostart.hint"), t("Start TarnPhone when you log in to this computer")},
      {t("app.desktop.update.check"), t("Check for Updates\u2026")},
      {t("app.desktop.update.automatic"), t("Check for updates automatically")},
      {t("app.desktop.update.automatic_hint"), t("Look for a new version in the background")},
      {t("app.desktop.update.managed"), t("Set by your administrator")},
      {t("app.admin.settings_hint"), t("Users, devices, call history and the audit log")},
      {t("app.agentmsg.hint"), t("Messages the voice agent took while you were away")},
      {t("app.assistant.settings_hint"), t("Screens unknown callers and takes messages")},
      {t("app.copilot.title"), t("Copilot")},
      {t("app.exec.hint"), t("Call screening and the executives you assist")},
      {t("app.flownotify.settings_entry"), t("Flow notifications")},
      {t("app.flownotify.settings_hint"), t("Approvals and questions from automations")},
      {t("app.google_connect.hint"), t("Drive, Gmail and chat from your Google account")},
      {t("app.lan_phones.settings_hint"), t("Find desk phones on this network and provision them")},
      {t("app.lan_phones.settings_found"),
       t("{count, plural, one {# new phone on this network} other {# new phones on this network}}")},
      {t("app.me.accounts_title"), t("Accounts and devices")},
      {t("app.me.accounts_hint"), t("Your accounts, sessions and presence privacy")},
      {t("app.me.close"), t("Close")},
      {t("app.me.group_calls"), t("Calls")},
      {t("app.me.group_phone"), t("Phone")},
      {t("app.me.group_work"), t("Work")},
      {t("app.me.help_hint"), t("Diagnostics, version and licences")},
      {t("app.me.sounds_hint"), t("Output, devices and keypad tones")},
      {t("app.meetings.hint"), t("Google Meet, Teams or Zoom meetings: join or meet now")},
      {t("app.nav.select_setting"), t("Pick a setting")},
      {t("app.nav.select_setting_hint"), t("Choose a setting from the list to see it here.")},
      {t("app.panels.title"), t("Ready for calls")},
      {t("app.phonebook_tools.hint"), t("Import, export and feed the company phonebook")},
      {t("app.sessions.title"), t("Sessions")},
      {t("app.sessions.hint"), t("Where you are signed in")},
      {t("app.settings.about.version"), t("Version")},
      {t("app.settings.advanced_hint"), t("Keys, caller IDs and this computer")},
      {t("app.settings.appearance.theme_hint"), t("Light, dark or as the system")},
      {t("app.settings.audio.devices_hint"), t("Microphone, speaker and camera")},
      {t("app.settings.audio.output"), t("Audio output")},
      {t("app.settings.audio.output_hint"), t("Where call audio plays")},
      {t("app.settings.calls.presence_hint"), t("Who sees your status")},
      {t("app.settings.calls.supervisor_hint"), t("Listen, whisper and barge in on your queues")},
      {t("app.settings.empty_title"), t("No settings found")},
      {t("app.settings.empty_hint"), t("Try another word.")},
      {t("app.settings.group.account"), t("Account")},
      {t("app.settings.group.advanced"), t("Advanced")},
      {t("app.settings.search_hint"), t("Search settings")},
  };
}

}  // namespace

// Registers what the hub needs: one settings row per table entry, the English texts, the routes of
// three screens and one extra row for shared desk phones. Nothing is filtered here; conditions
// travel with the rows and are asked when SettingsHubState::entries() lists them.
TARN_FEATURE(settings_hub) {
  for (const tarn::settings::HubEntryRow& row : tarn::settings::hubEntryTable())
    r.settingsRows().add(tarn::settings::hubSettingsEntry(row));
  // Hands over the function itself rather than its result, so this line does not build the table.
  r.texts().add(QStringLiteral("en"), &hubTexts);
  // The row added further down points at this same path. SettingsHubState::entries() leaves out a
  // link whose path has no built page, so changing the path here means changing hotDesk.route too.
  r.addRoute({QStringLiteral("/hotdesk"), QStringLiteral("qrc:/Tarn/Settings/HotDeskScreen.qml")});
  r.addRoute(
      {QStringLiteral("/settings/notifications"), QStringLiteral("qrc:/Tarn/Settings/NotificationsPage.qml"), false});
  // This path is also listed in settingsOpensInDetail(), which lets detailPage() return its page;
  // "/settings/notifications" is not listed there, so detailPage() returns an empty string for it.
  r.addRoute({QStringLiteral("/settings/sessions"), QStringLiteral("qrc:/Tarn/Settings/SessionsPage.qml"), false});
  // A second batch for the same language. Texts such as "Signed in {when}" and "Sign out
  // {device}?" keep their placeholders by name, so the screen that shows them has to supply values
  // under those names.
  r.texts().add(QStringLiteral("en"), [] {
    // The lambda has no captures, so it carries its own conversion helper; the one shared by the
    // code below is declared only after it.
    const auto t = [](const char* text) { return QString::fromUtf8(text); };
    return QHash<QString, QString>{
        {t("app.me.notifications_title"), t("Notifications")},
        {t("app.me.notifications_hint"), t("Do not disturb while the desktop's own mode is on")},
        {t("app.sessions.lead"), t("These devices are signed in to your account. Sign one out if you no longer use it "
                                   "or do not know it.")},
        {t("app.sessions.this_device"), t("This device")},
        {t("app.sessions.signed_in_at"), t("Signed in {when}")},
        {t("app.sessions.unknown_client"), t("Unknown device")},
        {t("app.sessions.none_other"), t("No other device is signed in.")},
        {t("app.sessions.end"), t("Sign out")},
        {t("app.sessions.end_question"), t("Sign out {device}? It has to sign in again to use your account.")},
        {t("app.sessions.end_cancel"), t("Cancel")},
        {t("app.sessions.ended"), t("The device was signed out.")},
        {t("app.sessions.err_load"), t("Your sessions could not be read.")},
        {t("app.sessions.err_end"), t("The device could not be signed out. Try again.")},
        {t("app.sessions.retry"), t("Try again")}};
  });
  // Being static lets the captureless text lambda at the end of this function use the helper
  // without capturing it.
  static constexpr auto t = [](const char* text) { return QString::fromUtf8(text); };
  // The desktop has no system camera app to open a desk phone's code: the hub's search finds
  // the screen that reads it with the computer's camera.
  tarn::shell::SettingsEntry hotDesk;
  // The id has no colour of its own in settingsBadgeTint(), so the row gets the grey badge.
  hotDesk.id = t("open-hotdesk");
  hotDesk.titleKey = t("app.hotdesk_qr.title");
  hotDesk.hintKey = t("app.hotdesk_qr.settings_hint");
  hotDesk.route = t("/hotdesk");
  hotDesk.group = tarn::shell::SettingsGroup::phone;
  // Rows of a group are sorted by ascending order, so this one comes after every phone row with an
  // order below 100.
  hotDesk.order = 100;
  // Keeps the row out of the plain list: hubEntryMatches() rejects it while the query is empty and
  // considers it once something is typed.
  hotDesk.searchOnly = true;
  // Must stay lower case, since the query is lowered before the comparison but the keywords are
  // not. The query is matched as one piece of text, so "code scan" is found here while "scan code"
  // is not.
  hotDesk.keywords = t("hot desk hotdesk shared desk phone qr code scan camera log in log off");
  // Asked again at each listing, so the row follows the current sign-in state instead of the one
  // at registration. No window is at hand here, hence the 0 for its shorter side.
  hotDesk.shownWhen = [](tarn::platform::ProviderContainer& c) {
    return tarn::settings::hubConditionHolds(tarn::settings::HubCondition::signedIn, tarn::settings::hubFacts(c, 0));
  };
  r.settingsRows().add(hotDesk);
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {t("app.hotdesk_qr.title"), t("Shared desk phone")},
        {t("app.hotdesk_qr.lead"), t("Log in to make this desk phone ring and call as you.")},
        {t("app.hotdesk_qr.login"), t("Log in here")},
        {t("app.hotdesk_qr.logout"), t("Log off")},
        {t("app.hotdesk_qr.logged_in"), t("You are logged in on this phone.")},
        {t("app.hotdesk_qr.logged_out"), t("You are logged off this phone.")},
        {t("app.hotdesk_qr.busy"), t("Somebody else is logged in on this phone.")},
        {t("app.hotdesk_qr.not_shared"), t("This phone is not a shared desk phone.")},
        {t("app.hotdesk_qr.failed"), t("That did not work. Try again.")},
        {t("app.hotdesk_qr.settings_hint"), t("Log in on a shared desk phone from its code")},
        {t("app.hotdesk_qr.scan_hint"), t("Show the code on the desk phone to the camera.")},
        {t("app.hotdesk_qr.no_camera"), t("This computer has no camera to read the phone's code with.")},
        {t("app.hotdesk_qr.not_a_phone_code"), t("That code is not a shared desk phone's.")}};
  });
}
