// The administration console: its route, its settings entry and its texts.
#include "app/admin/offline/admin_offline.h"
#include "app/admin/people/console/admin_gate.h"
#include "app/admin/people/console/admin_quick_actions.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

namespace {

// Builds the English catalogue of the console as a map from key to text. Some keys never appear
// whole in the code that uses them: AdminConsoleState::rebuild joins "app.admin_nav.group_" with a
// group's name, so a search for the full key does not find that use. Check for such prefixes
// before removing or renaming an entry.
QHash<QString, QString> consoleTexts() {
  // Keys are plain ASCII, so Latin-1 reads them correctly. Texts need UTF-8: the curly quotes
  // around {query} take three bytes each in UTF-8, and reading them as Latin-1 would show three
  // wrong characters for each quote.
  auto t = [](const char* k, const char* v) { return std::pair{QString::fromLatin1(k), QString::fromUtf8(v)}; };
  // The names in braces are a contract with the callers, which pass arguments by name: rebuild()
  // passes "count" for alerts_firing, so renaming it in the text alone would leave the number
  // unfilled. The plural form chooses by that number, and # stands for it: 1 gives "1 alert
  // firing", 3 gives "3 alerts firing". One key can serve several places: "app.admin.title" is the
  // header title, the page title when no tab is allowed, and the label of the settings row.
  const std::pair<QString, QString> list[] = {
      t("app.admin.title", "Administration"),
      t("app.admin.not_available", "The administration console is not available for your account."),
      t("app.admin.cancel", "Cancel"),
      t("app.admin.tab_users", "Users"),
      t("app.admin.tab_phone_setup", "Phone set-up"),
      t("app.lan_phones.tab", "Desk phones"),
      t("app.admin.tab_devices", "Devices"),
      t("app.admin.tab_online", "Online users"),
      t("app.admin.tab_calls", "Live calls"),
      t("app.admin.tab_hours", "Office hours"),
      t("app.admin.tab_forwarding", "Forwarding"),
      t("app.admin.tab_queues", "Queues"),
      t("app.admin.tab_ivr", "IVR"),
      t("app.admin_blocklist.tab", "Blocked callers"),
      t("app.admin.tab_status", "System status"),
      t("app.admin.tab_alerts", "Alerts"),
      t("app.admin.tab_history", "Call history"),
      t("app.admin.tab_audit", "Audit log"),
      t("app.admin.tab_media", "Media"),
      t("app.admin.tab_sms", "SMS"),
      t("app.admin_copilot.tab", "Copilot"),
      t("app.admin_updates.tab", "Server updates"),
      t("app.admin_nav.group_people", "People"),
      t("app.admin_nav.group_calls", "Calls"),
      t("app.admin_nav.group_system", "System"),
      t("app.admin_nav.group_media", "Media and messaging"),
      t("app.admin_nav.role_system_owner", "System owner"),
      t("app.admin_nav.role_system_admin", "System administrator"),
      t("app.admin_nav.role_company", "Company administrator"),
      t("app.admin_nav.role_departments", "Department administrator"),
      t("app.admin_nav.alerts_firing", "{count, plural, one {# alert firing} other {# alerts firing}}"),
      t("app.section_ui.menu_search", "Search the menu"),
      t("app.section_ui.menu_no_match", "Nothing in the menu matches “{query}”."),
      t("app.section_ui.menu", "Menu"),
      t("app.settings.clear", "Clear"),
      t("app.me.back_to_me", "Back"),
      t("app.compat.needs_update", "This needs a newer server."),
      t("app.admin.page_unavailable", "This page is not part of this build yet."),
      t("app.admin.err_outranks", "That account ranks above yours."),
      t("app.admin.err_system", "System accounts cannot be changed here."),
      t("app.admin.err_self", "You cannot do that to your own account."),
      t("app.admin.err_last_owner", "The company needs at least one owner."),
      t("app.admin.err_escalation", "You cannot grant rights you do not hold."),
      t("app.admin.err_email_taken", "That e-mail address is already in use."),
      t("app.admin.err_number_taken", "That number is already in use."),
      t("app.admin.err_number_emergency", "Emergency numbers cannot be extensions."),
      t("app.admin.err_mail_not_configured", "The server has no mail set up."),
      t("app.admin.err_mail_failed", "The mail could not be sent."),
      t("app.admin.err_onboarded", "This user has already set up their account."),
      t("app.admin.err_invite_host", "The invitation's server address is not allowed."),
      t("app.admin.err_revoked", "This device was revoked."),
      t("app.admin.err_changed", "Someone else changed this meanwhile. Reload and try again."),
      t("app.admin.err_invalid", "The server did not accept these values."),
      t("app.admin.err_forbidden", "You do not have the rights for this."),
      t("app.admin.err_gone", "This no longer exists."),
      t("app.admin.err_offline", "The server cannot be reached."),
      t("app.admin.err_generic", "Something went wrong. Try again."),
      t("app.admin_insight.alerts_recent", "Recent alerts"),
      t("app.admin_insight.alerts_none", "No alerts."),
      t("app.admin_insight.alerts_firing", "Firing"),
      t("app.admin_insight.alerts_push_title", "Notify me about"),
      t("app.admin_insight.alerts_push_hint", "The server sends a notification for each kind switched on."),
      t("app.admin_insight.alerts_push_none", "The server offers no alert notifications."),
      t("app.admin_insight.role_trunk_down", "Trunk down: {name}"),
      t("app.admin_insight.role_campaign_finished", "Campaign finished: {name}"),
      t("app.admin_insight.role_campaign_stopped", "Campaign stopped: {name}"),
      t("app.admin_insight.role_ai_answer_rate_low", "Few calls answered by the assistant: {name}"),
      t("app.admin_insight.role_trigger_fired", "Trigger fired: {name}"),
      t("app.admin_insight.role_quality_compliance", "Quality check: {name}"),
      t("app.admin_insight.role_other", "Server event"),
      t("app.admin_insight.push_kind_trunk_down", "A trunk goes down"),
      t("app.admin_insight.push_kind_backup_failed", "A backup fails"),
      t("app.admin_insight.push_kind_disk_low", "Disk space runs low"),
      t("app.admin_insight.push_kind_sign_in_burst", "Many failed sign-ins"),
      t("app.admin_insight.push_kind_mail_relay_limit", "The mail relay limit is reached"),
      t("app.admin_insight.push_kind_other", "Other server alerts"),
      t("app.admin.users_search", "Search by name, e-mail or extension"),
      t("app.admin.user_add", "Add user"),
      t("app.admin.users_filter_all", "All"),
      t("app.admin.users_filter_active", "Active"),
      t("app.admin.users_filter_disabled", "Disabled"),
      t("app.admin.users_none", "No users match."),
      t("app.admin.users_incomplete", "Only the first 2,000 are listed: the company has more than this list shows."),
      t("app.admin.user_disabled", "Disabled"),
      t("app.admin_nav.phone_setup_hint", "Choose the person whose phone you are setting up."),
      t("app.admin_nav.phone_setup_none", "No active user with an extension matches."),
      t("app.admin.user_extension", "Extension {number}"),
      t("app.admin.section_account", "Account"),
      t("app.admin.user_active", "Active"),
      t("app.admin.user_active_hint", "The user can sign in and take calls."),
      t("app.admin.user_disabled_hint", "The user cannot sign in."),
      t("app.admin.user_invite", "Send the invitation"),
      t("app.admin.user_invite_hint", "Mails a link to set up the account."),
      t("app.admin.user_password_reset", "Send a password reset"),
      t("app.admin.user_password_reset_hint", "Mails a link to choose a new password."),
      t("app.admin.user_unlock", "Unlock"),
      t("app.admin.user_unlock_hint", "Lifts the lock after too many failed sign-ins."),
      t("app.admin.section_phones", "Phones"),
      t("app.admin.setup_title", "Set up a phone"),
      t("app.admin.setup_hint", "A code to scan or type on the phone."),
      t("app.admin.devices_title", "Devices"),
      t("app.admin.devices_hint", "The phones and apps of this extension."),
      t("app.admin.user_unlock_done", "The account is unlocked."),
      t("app.admin.user_password_reset_sent", "A password reset mail went to {email}."),
      t("app.admin.user_invite_sent", "An invitation went to {email}."),
      t("app.admin.user_disable_title", "Disable {name}?"),
      t("app.admin.user_disable_message", "They can no longer sign in. Their names and e-mail address stay."),
      t("app.admin.user_disable", "Disable"),
      t("app.admin.user_enabled_done", "The user is enabled."),
      t("app.admin.user_disabled_done", "The user is disabled."),
      t("app.forms.admin.person", "Person"),
      t("app.forms.admin.account", "Account"),
      t("app.forms.admin.welcome", "Welcome"),
      t("app.admin.add_first_name", "First name"),
      t("app.admin.add_last_name", "Last name"),
      t("app.admin.add_email", "E-mail address"),
      t("app.admin.add_extension", "Extension"),
      t("app.admin.add_extension_hint", "Digits only; leave it empty for none."),
      t("app.admin.add_extension_use", "Use {number}"),
      t("app.admin.add_role", "Role"),
      t("app.admin.add_role_hint", "Rights beyond those of every user."),
      t("app.admin.add_role_default", "No further role"),
      t("app.admin.add_roles_failed", "The roles could not be loaded."),
      t("app.admin.add_department", "Department"),
      t("app.admin.add_send_mail", "Send the invitation"),
      t("app.admin.add_send_mail_hint", "Mails a link to set up the account."),
      t("app.admin.add_save", "Add user"),
      t("app.admin.add_email_invalid", "Enter an e-mail address such as name@example.com."),
      t("app.admin.add_extension_invalid", "Use 1 to 16 digits."),
      t("app.admin.add_role_failed", "The role was not given."),
      t("app.admin.add_extension_failed", "The extension was not created: {reason}"),
      t("app.admin.add_mail_failed", "The invitation was not sent: {reason}"),
      t("app.admin.add_done", "{name} was added."),
      t("app.admin.setup_device_name", "Phone app"),
      t("app.admin.setup_intro",
        "Set up the phone app of {name}: scan the code with the phone, or send the set-up by mail."),
      t("app.admin.setup_show_qr", "Show the set-up code"),
      t("app.admin.setup_scan_hint", "Scan this with the phone's camera."),
      t("app.admin.setup_copy", "Copy"),
      t("app.admin.setup_copied", "Copied"),
      t("app.admin.setup_validity", "Valid until {time}, {uses, plural, one {# use} other {# uses}} left"),
      t("app.admin.setup_new_code", "New code"),
      t("app.admin.setup_mail_header", "By mail"),
      t("app.admin.setup_mail_send", "Send the set-up by mail"),
      t("app.admin.setup_mail_resend", "Send the set-up again"),
      t("app.admin.setup_mail_hint", "To {email}"),
      t("app.admin.setup_mail_state", "Sent to {email} on {time}"),
      t("app.admin.setup_mail_valid", "Valid until {time}"),
      t("app.admin.setup_mail_sent", "The set-up went to {email}."),
      t("app.admin.setup_footer", "A code works only for this user's extension. A new code ends the one before."),
      t("app.admin_more.qa_night_mode", "Night mode"),
      t("app.admin_more.qa_on_call", "Who is on a call"),
  };
  // The constructor inserts the pairs in list order, so a key listed twice keeps its last text and
  // gives no warning. The order of the list has no other effect, since the hash does not preserve
  // it; entries can be grouped freely for reading.
  return QHash<QString, QString>(std::begin(list), std::end(list));
}

}  // namespace

namespace tarn::admin {
namespace {

// Keeps the system's quick actions in step with the grants for the whole run.
class QuickActionsPart final : public shell::SessionPart {
 public:
  // The publisher gets the container and a function that turns a text key into a label. That
  // function captures nothing and goes to the registry on each call, so it also finds texts
  // registered after the part was built.
  explicit QuickActionsPart(platform::ProviderContainer& container)
      : publisher_(container, [](const QString& key) {
          // The language is the fixed tag "en", the one consoleTexts is registered under below. A
          // key without a text comes back as itself, so a missing entry shows up as a raw key such
          // as "app.admin_more.qa_on_call" and not as an empty label.
          return shell::FeatureRegistry::instance().texts().text(key, QStringLiteral("en")).value_or(key);
        }) {}

 private:
  // Held by value, so it is created and destroyed together with the part. No method of the part
  // calls it; owning it is all the part does.
  AdminQuickActionPublisher publisher_;
};

}  // namespace
}  // namespace tarn::admin

// Registers what the rest of the app needs to reach the console. No grants are read while this
// body runs: the settings row checks them in its own lambda, and the page checks them through
// AdminConsoleState. The block stands outside namespace tarn::admin, hence the full names;
// consoleTexts is reachable without one because its unnamed namespace is at file level.
TARN_FEATURE(admin) {
  tarn::admin::registerAdminOffline();
  // The fields are filled by position, so their order must follow the struct. The factory captures
  // nothing and builds the part on the container it is handed, so no container is tied to the
  // registration itself. Ownership of the new part passes to the caller through the unique_ptr.
  r.run().addSessionPart({QStringLiteral("admin.quick-actions"),
                          60,
                          {},
                          [](tarn::platform::ProviderContainer& c,
                             const tarn::shell::RunServices&) -> std::unique_ptr<tarn::shell::SessionPart> {
                            return std::make_unique<tarn::admin::QuickActionsPart>(c);
                          }});
  // The console's links; the console's own gate decides what shows.
  r.addLinkHost(QStringLiteral("admin"), &tarn::admin::adminLinkLocation);
  // Both hosts share one function, so a change to adminLinkLocation affects the links of both.
  r.addLinkHost(QStringLiteral("admin-hours"), &tarn::admin::adminLinkLocation);
  // The path must stay equal to the one in the settings row below, which leads here. The route is
  // added without a condition: a user with no allowed tab can still arrive by a link, and
  // AdminConsoleState then reports phase "none", for which the page has its notice.
  r.addRoute({QStringLiteral("/admin"), QStringLiteral("qrc:/Tarn/Admin/AdminConsolePage.qml"), false});
  // Listed while the grants allow some tab (a system grant may allow the system tabs).
  r.settingsRows().add({QStringLiteral("open-admin"), QStringLiteral("app.admin.title"), QStringLiteral("/admin"), 900,
                        [](tarn::platform::ProviderContainer& c) {
                          // Read inside the lambda, so each call answers for the grants of that
                          // moment. Reading them during registration would freeze the answer for
                          // the rest of the run.
                          const tarn::types::PermissionState p = c.read(tarn::types::permissionsProvider);
                          // The second test passes no system scopes, so it finds only tabs that
                          // the other grants allow; the first test covers the system grants.
                          // Someone with one system scope and no other tab gets the row from the
                          // first test alone. With no scopes and no tabs both tests are false and
                          // the row is hidden. The console itself uses the effective scopes, which
                          // are empty while they load, so such a user can open the row and briefly
                          // see phase "none".
                          return !p.systemScopes.isEmpty() || !tarn::admin::adminTabsFor(p, {}).isEmpty();
                        }});
  // Passes the function, not a finished table. The tag must match the one QuickActionsPart asks
  // for, or its labels would fall back to raw keys.
  r.texts().add(QStringLiteral("en"), &consoleTexts);
}
