/*
 * Holds the settings hub's rows and decides which of them show. hubFacts() gathers what is known
 * about the user, the host and the owning features into one HubFacts value, and
 * hubConditionHolds() judges a row's condition from that value alone. hubSettingsEntry() turns a
 * table row into a registry entry whose callbacks gather the facts again on each call, so
 * visibility follows the current state. Some facts come from entries that the hub's rows replace,
 * so the ids in the table, in the replaces lists and in the featureSays() calls must stay in step.
 */
#include "app/settings/hub/hub_entries.h"

#include "app/ai/public/assistant_controller.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/update_check.h"
#include "app/core/directory/phonebook.h"
#include "app/core/state/permission_state.h"
#include "app/platform/state/provider.h"
#include "app/registry/host_providers.h"
#include "app/settings/dnd/device_dnd_config.h"
#include "app/settings/ringtone/ringtone_choice.h"

#include <algorithm>

namespace tarn::settings {

namespace {

using C = HubCondition;
using G = SettingsGroup;
using K = SettingsRowKind;

QString s(const char* text) { return QString::fromUtf8(text); }

// Holding a single one of these is enough for the supervisor row; the list is not a set of joint
// requirements.
const QStringList kSupervisorScopes = {
    s("callbacks:approve"), s("team:status"),     s("queues:monitor"), s("calls:control"), s("messaging:write"),
    s("voicemail:read"),    s("recordings:read"), s("reports:read"),   s("queues:read"),   s("queues:write"),
    s("messaging:read"),    s("users:write"),     s("trunks:read")};

// The fields are positional: id, group, title key, hint key, order, searchOnly,
// hiddenWhileSearching, condition, kind, route, keywords, replaced ids. The two flags sit side by
// side and would swap without a compile error. For a control row the route field holds the QML
// file to embed, or nothing, as with the ringtone row. The replaced ids usually repeat the row's
// own id but need not: open-accounts-devices replaces accounts.
std::vector<HubEntryRow> buildTable() {
  // clang-format off
  return {
    {s("open-sessions"), G::account, s("app.sessions.title"), s("app.sessions.hint"), 100, true, false, C::always, K::link, s("/settings/sessions"),
     s("sessions devices signed in sign out admin ip address sign-in alerts new login mail known devices clients forget security"), {}},
    {s("open-call-keys"), G::advanced, s("app.callkeys.title"), s("app.callkeys.settings_hint"), 100, true, false, C::always, K::link, s("/settings/call-keys"),
     s("keyboard shortcuts keys dtmf keypad digits mute hold answer hang up"), {s("open-call-keys")}},
    {s("open-agent-messages"), G::calls, s("app.agentmsg.title"), s("app.agentmsg.hint"), 100, true, false, C::self, K::link, s("/settings/agent-messages"),
     s("agent messages voice ai took message unread callback"), {s("open-agent-messages")}},
    {s("open-follow-ups"), G::calls, s("app.follow_ups.title"), s("app.follow_ups.hint"), 100, true, false, C::self, K::link, s("/settings/follow-ups"),
     s("follow up reminders promises callback snooze done overdue"), {s("open-follow-ups")}},
    {s("open-flow-notifications"), G::work, s("app.flownotify.settings_entry"), s("app.flownotify.settings_hint"), 8, false, false, C::self, K::link, s("/settings/flow-notifications"),
     s("notifications automations approvals questions answer flows"), {}},
    {s("open-phonebook-tools"), G::work, s("app.phonebook_tools.title"), s("app.phonebook_tools.hint"), 7, false, false, C::books, K::link, s("/settings/company-phonebook"),
     s("company phonebook directory import export csv feed desk phone remote phonebook yealink fanvil snom grandstream"), {s("open-phonebook-tools")}},
    {s("open-my-esims"), G::account, s("app.myesim.title"), s("app.myesim.settings_hint"), 100, true, false, C::esim, K::link, s("/settings/esims"),
     s("esim e-sim sim mobile line cellular install qr activation data"), {s("open-my-esims")}},
    {s("open-google-account"), G::account, s("app.google_connect.title"), s("app.google_connect.hint"), 100, true, false, C::google, K::link, s("/settings/google"),
     s("google drive gmail mail e-mail email chat connect account workspace"), {s("open-google-account")}},
    {s("open-privacy"), G::account, s("app.panels.privacy"), s("app.settings.calls.presence_hint"), 100, true, false, C::always, K::link, s("/settings/presence-privacy"),
     s("presence privacy status visibility"), {s("open-privacy")}},
    {s("open-app-lock"), G::account, s("app.app_lock.settings_title"), s("app.app_lock.settings_hint"), 100, true, false, C::always, K::link, s("/settings/app-lock"),
     s("biometric lock face id touch id fingerprint passcode pin windows hello security"), {s("open-app-lock")}},
    {s("open-forwarding"), G::calls, s("app.panels.forwarding"), s("app.settings.calls.forwarding_hint"), 1, false, false, C::always, K::link, s("/settings/forwarding"),
     s("forwarding status divert"), {}},
    {s("open-blocklist"), G::calls, s("app.blocklist.title"), s("app.blocklist.settings_hint"), 4, false, false, C::always, K::link, s("/settings/blocklist"),
     s("block blocklist silence spam number caller sms reject"), {s("open-blocklist")}},
    {s("open-assistant"), G::calls, s("app.assistant.title"), s("app.assistant.settings_hint"), 2, false, false, C::desk, K::link, s("/assistant"),
     s("assistant ai call screening screen unknown callers spam robocall do not disturb front desk pause"), {s("open-assistant")}},
    {s("open-ptt"), G::work, s("app.ptt.title"), s("app.ptt.settings_hint"), 6, false, false, C::always, K::link, s("/ptt"),
     s("push to talk ptt walkie talkie radio channel intercom talk group broadcast"), {s("open-ptt")}},
    {s("device-dnd"), G::phone, s("app.devicednd.title"), s("app.devicednd.hint"), 100, true, false, C::devDnd, K::control, s("qrc:/Tarn/Contacts/DeviceDndSection.qml"),
     s("dnd do not disturb phone modes bedtime sleep driving focus follow sync quiet"), {}},
    {s("assistant-dnd"), G::phone, s("app.assistantdnd.title"), s("app.assistantdnd.hint"), 100, true, false, C::assDnd, K::control, s("qrc:/Tarn/Ai/AssistantDndSection.qml"),
     s("assistant screening dnd do not disturb phone modes bedtime sleep driving focus follow"), {}},
    {s("audio-output"), G::phone, s("app.settings.audio.output"), s("app.settings.audio.output_hint"), 100, true, false, C::always, K::link, s("/settings/audio"),
     s("speaker earpiece bluetooth headset output sound audio"), {}},
    {s("ringtone"), G::phone, s("app.ringtone.title"), s("app.ringtone.hint"), 100, true, false, C::ring, K::control, {},
     s("ringtone ring tone incoming call sound melody"), {}},
    {s("audio-devices"), G::phone, s("app.settings.audio.input"), s("app.settings.audio.devices_hint"), 100, true, false, C::audio, K::link, s("/settings/audio"),
     s("microphone mic speaker headset device input output sound audio"), {s("audio-devices")}},
    {s("call-log"), G::advanced, s("app.settings.calls.call_log"), s("app.settings.calls.call_log_hint"), 100, false, false, C::callLog, K::control, {},
     s("call log recents history phone"), {}},
    {s("open-readiness"), G::phone, s("app.panels.title"), {}, 1, false, false, C::always, K::link, s("/readiness"),
     s("readiness push battery notifications missed calls"), {s("open-readiness")}},
    {s("settings-theme"), G::phone, s("app.settings.appearance.theme"), s("app.settings.appearance.theme_hint"), 4, false, false, C::always, K::link, s("/settings/appearance"),
     s("theme dark light mode system colours colors appearance"), {s("settings-theme")}},
    {s("open-agent"), G::work, s("app.agent.title"), s("app.settings.calls.agent_hint"), 1, false, false, C::always, K::link, s("/agent"),
     s("agent queue login contact center"), {s("open-agent")}},
    {s("open-supervisor"), G::work, s("app.supervisor.title"), s("app.settings.calls.supervisor_hint"), 2, false, false, C::super, K::link, s("/supervisor"),
     s("supervisor listen whisper barge monitor queue"), {s("open-supervisor")}},
    {s("open-copilot"), G::work, s("app.copilot.title"), s("app.copilot.settings_hint"), 3, false, false, C::copilot, K::page, s("/copilot"),
     s("copilot ai assistant ask questions chat"), {}},
    {s("open-admin"), G::work, s("app.admin.title"), s("app.admin.settings_hint"), 3, false, false, C::admin, K::link, s("/admin"),
     s("admin administration users devices online who status alerts call history audit log"), {s("open-admin")}},
    {s("open-desk-phones"), G::work, s("app.lan_phones.tab"), s("app.lan_phones.settings_hint"), 4, false, false, C::desks, K::link, s("/admin?tab=deskPhones"),
     s("desk phones find scan provision lan network yealink"), {}},
    {s("open-executives"), G::work, s("app.exec.title"), s("app.exec.hint"), 4, false, false, C::always, K::link, s("/settings/executive"),
     s("executive assistant boss secretary screening"), {s("open-executives")}},
    {s("open-meetings"), G::work, s("app.meetings.title"), s("app.meetings.hint"), 5, false, false, C::always, K::link, s("/settings/meetings"),
     s("meeting meet google teams zoom video conference join calendar"), {s("open-meetings")}},
    {s("open-starred"), G::calls, s("app.starred.title"), s("app.starred.hint"), 3, false, false, C::always, K::link, s("/settings/starred"),
     s("favourites favorites vip callers priority starred blf busy lamp field presence quick dial do not disturb dnd breakthrough"), {s("open-starred")}},
    {s("on-device-ai"), G::advanced, s("app.ondevice_ai.setting"), s("app.ondevice_ai.setting_hint"), 100, false, false, C::onDevice, K::control, {},
     s("ai on-device on device apple intelligence gemini nano summary summarise reply translate privacy"), {}},
    {s("keypad-tones"), G::phone, s("app.settings.audio.keypad_tones"), s("app.settings.audio.keypad_tones_hint"), 100, true, false, C::always, K::control, s("qrc:/Tarn/Settings/KeypadTonesSwitch.qml"),
     s("keypad dial pad dtmf tones sound beep audio"), {}},
    {s("open-caller-ids"), G::advanced, s("app.clipref.title"), s("app.clipref.settings_hint"), 100, false, false, C::always, K::link, s("/settings/caller-ids"),
     s("caller id cli remembered number outgoing"), {s("open-caller-ids")}},
    {s("contact-sync"), G::advanced, s("app.contactsync.title"), s("app.contactsync.hint"), 100, false, false, C::sync, K::control, {},
     s("contacts address book caller id names photos directory iphone sync group"), {}},
    {s("watch-setup"), G::advanced, s("app.watch.setup"), s("app.watch.setup_hint"), 100, false, false, C::watch, K::control, {},
     s("apple watch wearable pair setup"), {}},
    {s("open-permissions"), G::advanced, s("app.onboarding.permissions.button"), s("app.settings.help.permissions_hint"), 100, false, false, C::perms, K::link, s("/onboarding/permissions"),
     s("permissions microphone"), {}},
    {s("open-diagnostics"), G::account, s("app.diagnostics.button"), s("app.settings.help.diagnostics_hint"), 100, true, false, C::always, K::link, s("/onboarding/diagnostics"),
     s("diagnostics connection server test network help"), {s("open-diagnostics")}},
    {s("crash-reports"), G::advanced, s("app.shell.crash_reports"), s("app.shell.crash_reports_hint"), 100, false, false, C::always, K::control, s("qrc:/Tarn/Settings/CrashReportsSwitch.qml"),
     s("crash reports privacy diagnostics"), {}},
    {s("start-at-login"), G::advanced, s("app.desktop.autostart.title"), s("app.desktop.autostart.hint"), 100, false, false, C::desktop, K::control, s("qrc:/Tarn/Settings/StartAtLoginSwitch.qml"),
     s("autostart login startup this computer"), {}},
    {s("open-desktop-options"), G::advanced, s("app.desktop.extras.hotkeys"), {}, 100, false, false, C::desktop, K::link, s("/settings/desktop"),
     s("hotkeys auto answer headset crm url intercom focus this computer"), {s("open-desktop-options")}},
    {s("about-version"), G::account, s("app.settings.about.version"), s("app.appupdate.check"), 100, true, false, C::always, K::link, s("/about"),
     s("version build release update upgrade new version check store"), {}},
    {s("desktop-update"), G::account, s("app.desktop.update.check"), s("app.desktop.update.automatic"), 100, true, false, C::updater, K::control, s("qrc:/Tarn/Settings/DesktopUpdaterSection.qml"),
     s("check for updates automatic background mac macos"), {}},
    {s("open-licences"), G::account, s("app.settings.about.licences"), s("app.settings.about.licences_hint"), 100, true, false, C::always, K::link, s("/settings/licences"),
     s("licences licenses open source fonts icons legal plex lucide"), {}},
    {s("open-sounds"), G::phone, s("app.me.sounds_title"), s("app.me.sounds_hint"), 2, false, true, C::always, K::page, s("/settings/sounds"),
     {}, {s("open-sounds")}},
    {s("open-notifications"), G::phone, s("app.me.notifications_title"), s("app.me.notifications_hint"), 3, false, true, C::notificationsPage, K::page, s("/settings/notifications"),
     {}, {}},
    {s("open-accounts-devices"), G::account, s("app.me.accounts_title"), s("app.me.accounts_hint"), 100, false, true, C::signedIn, K::page, s("/settings/accounts"),
     {}, {s("accounts")}},
    {s("open-help"), G::account, s("app.me.help_title"), s("app.me.help_hint"), 100, false, true, C::always, K::page, s("/settings/help"),
     {}, {s("open-help")}},
  };
  // clang-format on
}

// A row whose owning feature decides a fact the hub cannot read itself (its console tabs, the
// desk assistant, the Google integration): that feature's own condition, true when it has none.
bool featureSays(platform::ProviderContainer& c, const char* id) {
  // This must find the feature's own entry, not the hub's row of the same id: the hub row's
  // shownWhen calls hubFacts(), which calls this function again, and the two would recurse without
  // end.
  const shell::SettingsEntry* own = shell::FeatureRegistry::instance().settingsRows().replaced(QString::fromLatin1(id));
  // No entry means the feature did not register one, and then its row stays hidden.
  if (!own) return false;
  return !own->shownWhen || own->shownWhen(c);
}

}  // namespace

// A desktop host is wide at any size; elsewhere the short side decides, so 600 is wide and 599 is
// not.
bool hubWide(const HubFacts& f) { return f.desktop || f.shortSide >= 600; }

// Works on the facts alone and reads no provider, so a condition can be tried with a hand-made
// HubFacts. A new condition that needs new information has to have it filled in by hubFacts()
// first.
bool hubConditionHolds(HubCondition condition, const HubFacts& f) {
  // Separates the copilot row from the admin row, which never show together. A list of just
  // "copilot" gives the copilot row; the single "console" that hubFacts() stores gives the admin
  // row; an empty list gives neither.
  const bool copilotOnly = f.consoleTabs.size() == 1 && f.consoleTabs.front() == u"copilot";
  switch (condition) {
    case C::always:
      return true;
    case C::self:
      return f.scopes.contains(QStringLiteral("self:read"));
    case C::books:
      return f.books;
    case C::esim:
      return f.esims;
    case C::google:
      return f.google;
    case C::desk:
      // The fact is optional, and an unknown answer counts as not offered.
      return f.deskAssistOffered.value_or(false);
    case C::devDnd:
      return f.deviceDndBridge;
    case C::assDnd:
      // Asks only that the desk assistant's answer is known, not that it is yes. The user's own
      // right to a personal assistant must hold as well.
      return f.assistantDndBridge && f.deskAssistOffered.has_value() && f.personalAssistantAllowed;
    case C::ring:
      return f.ringtoneBridge;
    case C::audio:
      return f.audioDevices;
    case C::callLog:
      return f.callLogBridge;
    case C::super:
      return std::any_of(kSupervisorScopes.begin(), kSupervisorScopes.end(),
                         [&](const QString& scope) { return f.scopes.contains(scope); });
    case C::copilot:
      return copilotOnly;
    case C::admin:
      return !f.consoleTabs.isEmpty() && !copilotOnly;
    case C::desks:
      return f.scopes.contains(QStringLiteral("devices:write"));
    case C::onDevice:
      return f.onDeviceAi;
    case C::sync:
      // A device-only sign-in is excluded even though signedIn is true for it.
      return f.signedIn && !f.deviceOnly && f.contactSyncAllowed;
    case C::watch:
      return f.watchPaired;
    case C::perms:
      return f.permissionsToAsk;
    case C::desktop:
      return f.desktop;
    case C::updater:
      // Only a build known to come from a store hides the row: none and false both differ from
      // true, so an undecided answer still shows it.
      return f.storeBuild != std::optional<bool>(true);
    case C::signedIn:
      return f.signedIn;
    case C::notificationsPage:
      // The notifications page shows when at least one of the two mirror rows would, so a change
      // to either condition carries over to the page.
      return hubConditionHolds(C::devDnd, f) || hubConditionHolds(C::assDnd, f);
  }
  // Reached only for a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new condition is left out.
  return false;
}

const std::vector<HubEntryRow>& hubEntryTable() {
  // Built on the first call and kept until the program ends, so references to the table and its
  // rows stay valid.
  static const std::vector<HubEntryRow> table = buildTable();
  return table;
}

// Gives the position in table order, so open-sessions is 0 and open-call-keys is 1. Callers must
// check for -1 before indexing with the result.
int hubEntryIndex(const QString& id) {
  const auto& table = hubEntryTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].id == id) return int(i);
  return -1;
}

// Takes a fresh snapshot on each call. Facts that no line here sets keep their HubFacts defaults,
// so the rows that depend on them, such as the call log or the watch, follow those defaults.
HubFacts hubFacts(platform::ProviderContainer& c, double shortSide) {
  HubFacts f;
  const types::PermissionState p = c.read(types::permissionsProvider);
  // Only the scope names are kept; the reach stored with each one plays no part in the hub's
  // conditions.
  for (const auto& [scope, reach] : p.scopes) f.scopes.insert(scope);
  const auth::AuthState a = c.read(auth::authStateProvider);
  // The pointer refers into the local copy of the state, so that copy has to stay alive while it
  // is used.
  if (const auto* in = std::get_if<auth::AuthSignedIn>(&a)) {
    f.signedIn = true;
    f.deviceOnly = in->deviceOnly;
  }
  f.desktop = c.read(shell::isDesktopProvider);
  f.shortSide = shortSide;
  // The phonebook right is read only for a full sign-in; signed out or device-only, the fact keeps
  // its default.
  if (f.signedIn && !f.deviceOnly) {
    const platform::AsyncValue<bool> books = c.read(contacts::canManageCompanyPhonebookProvider);
    // While the answer is loading or has failed without a value, the row stays hidden; value() is
    // reached only after hasValue().
    f.books = books.hasValue() && books.value();
  }
  // The console's tabs are the admin feature's to judge; the copilot has no page of its own here.
  if (featureSays(c, "open-admin")) f.consoleTabs = {QStringLiteral("console")};
  // Always stores a definite yes or no, so after this line the has_value() test of the assistant's
  // mirror condition holds.
  f.deskAssistOffered = featureSays(c, "open-assistant");
  f.google = featureSays(c, "open-google-account");
  f.esims = featureSays(c, "open-my-esims");
  f.ringtoneBridge = ringtoneBridgeFor(platform::ChannelHub::instance()) != nullptr;
  // The settings object is created only to learn whether the host serves the channel, and is
  // dropped at the end of the statement.
  f.deviceDndBridge = DeviceDndSettings::forHost(platform::ChannelHub::instance()) != nullptr;
  // The assistant's mirror shares the bridge; its state is read only where the bridge exists.
  f.assistantDndBridge = f.deviceDndBridge;
  // Depends on the bridge and sign-in facts set above, so it has to stay below them.
  if (f.assistantDndBridge && f.signedIn && !f.deviceOnly) {
    const platform::AsyncValue<std::optional<ai::AssistantState>> assistant = c.read(ai::assistantControllerProvider);
    f.personalAssistantAllowed =
        assistant.hasValue() && assistant.value() && assistant.value()->settings.effective.personalAssistant;
  }
  // This host has none of the other mobile bridges and asks no permissions at onboarding.
  f.storeBuild = c.read(core::isStoreBuildProvider);
  return f;
}

// Most fields are copied as they are. The callbacks run long after this call, so they capture
// copies of what they need and never the row itself.
shell::SettingsEntry hubSettingsEntry(const HubEntryRow& row) {
  shell::SettingsEntry e;
  e.id = row.id;
  e.titleKey = row.titleKey;
  e.route = row.route;
  e.order = row.order;
  const HubCondition condition = row.condition;
  // The short side is passed as 0 because no condition reads it; only hubWide() does. Each check
  // gathers all the facts anew.
  e.shownWhen = [condition](platform::ProviderContainer& c) { return hubConditionHolds(condition, hubFacts(c, 0)); };
  e.group = row.group;
  e.hintKey = row.hintKey;
  e.keywords = row.keywords;
  e.searchOnly = row.searchOnly;
  // With a short side of 0, hubWide() comes down to the desktop fact: this answers false on a
  // desktop host and true elsewhere.
  if (row.id == u"open-call-keys")
    e.searchOnlyWhen = [](platform::ProviderContainer& c) { return !hubWide(hubFacts(c, 0)); };
  e.hiddenWhileSearching = row.hiddenWhileSearching;
  e.kind = row.kind;
  // A control row's route names a QML file, not a page. For device-dnd, control takes the
  // DeviceDndSection.qml address and the route is then emptied, so the copy has to come before the
  // clearing.
  if (row.kind == SettingsRowKind::control) e.control = row.route;
  if (row.kind == SettingsRowKind::control) e.route.clear();
  e.replaces = row.replaces;
  // The row's line: the owning feature's current value where it gives one (the theme, the
  // readiness), else the hint.
  const QString id = row.id;
  // The ids looked up for a subtitle are the replaced ones, so a row with an empty list, such as
  // open-sessions, always shows its hint.
  QStringList owners = row.replaces;
  const QString hint = row.hintKey;
  e.subtitleKey = [owners, hint](platform::ProviderContainer& c) {
    // Owners are looked up at each call, and the first with a subtitleKey decides, even if it
    // returns an empty text. Owners that are not registered or give no subtitle are passed over.
    for (const QString& owner : owners)
      if (const shell::SettingsEntry* own = shell::FeatureRegistry::instance().settingsRows().replaced(owner))
        if (own->subtitleKey) return own->subtitleKey(c);
    // This can be empty too: open-readiness has no hint, so its line stays blank unless its owner
    // supplies one.
    return hint;
  };
  return e;
}

}  // namespace tarn::settings
