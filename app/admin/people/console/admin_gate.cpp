/*
 * Decides which console tabs a user's grants open, and turns tabs, quick actions and incoming
 * links into "/admin" locations. The rule of each tab sits in adminTabAllowed; adminTabsFor and
 * alertsNotificationLocation ask it, so a changed rule reaches them too. System scopes travel as
 * an argument of their own, which a caller can fill from effectiveSystemScopesProvider. Both
 * providers at the end turn a failed profile request into an empty result, so the gate and the
 * role label still get an answer.
 */
#include "app/admin/people/console/admin_gate.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/me_profile.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

namespace tarn::admin {

namespace {

using T = AdminDestination;
using G = AdminNavGroup;

// In AdminDestination order.
const AdminTabInfo kTabs[] = {
    {G::people, "admin-tab-users", "app.admin.tab_users", "people"},
    {G::people, "admin-tab-phone-setup", "app.admin.tab_phone_setup", "phone"},
    {G::people, "admin-tab-desk-phones", "app.lan_phones.tab", "keypad"},
    {G::people, "admin-tab-devices", "app.admin.tab_devices", "settings"},
    {G::people, "admin-tab-online", "app.admin.tab_online", "person"},
    {G::calls, "admin-tab-calls", "app.admin.tab_calls", "phoneCall"},
    {G::calls, "admin-tab-hours", "app.admin.tab_hours", "clock"},
    {G::calls, "admin-tab-forwarding", "app.admin.tab_forwarding", "phoneOutgoing"},
    {G::calls, "admin-tab-queues", "app.admin.tab_queues", "inbox"},
    {G::calls, "admin-tab-ivr", "app.admin.tab_ivr", "keyboard"},
    {G::calls, "admin-tab-blocklist", "app.admin_blocklist.tab", "phoneOff"},
    {G::system, "admin-tab-status", "app.admin.tab_status", "shieldCheck"},
    {G::system, "admin-tab-alerts", "app.admin.tab_alerts", "bell"},
    {G::system, "admin-tab-history", "app.admin.tab_history", "history"},
    {G::system, "admin-tab-audit", "app.admin.tab_audit", "lock"},
    {G::media, "admin-tab-media", "app.admin.tab_media", "voicemail"},
    {G::media, "admin-tab-sms", "app.admin.tab_sms", "message"},
    {G::system, "admin-tab-copilot", "app.admin_copilot.tab", "star"},
    {G::system, "admin-tab-updates", "app.admin_updates.tab", "megaphone"},
};
// Checks only the number of rows. Swapping two rows, or two members of the enum, still compiles
// and gives tabs each other's label and icon, so both lists must be changed together.
static_assert(std::size(kTabs) == static_cast<std::size_t>(types::memberCount<AdminDestination>()));

// Scopes whose company-wide grant makes the role "company".
const char* const kCompanyRoleScopes[] = {
    "copilot:use", "voicemail:read", "recordings:read", "integrations:read", "trunks:read",     "call_history:read",
    "audit:read",  "users:read",     "extensions:read", "devices:read",      "devices:write",   "calls:control",
    "team:status", "users:write",    "queues:read",     "ring_groups:read",  "call_flows:read", "dial_plans:read"};

// Percent-encoded text is plain ASCII, so the Latin-1 step loses nothing, even for accented
// letters: "é" becomes "%C3%A9".
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

}  // namespace

// Reads the system scopes from the argument alone, not from s.systemScopes, so with the default
// empty set the updates tab stays closed. Blocklist, alerts and sms ask for a company-wide grant:
// a "trunks:read" that passes has() but not hasCompanyWide() opens status and leaves alerts
// closed.
bool adminTabAllowed(AdminDestination tab, const PermissionState& s, const QSet<QString>& systemScopes) {
  auto has = [&s](const char* k) { return s.has(QLatin1String(k)); };
  auto wide = [&s](const char* k) { return s.hasCompanyWide(QLatin1String(k)); };
  const bool systemSettings = systemScopes.contains(kSystemSettingsRead);
  switch (tab) {
    case T::users:
      return has("users:read");
    case T::phoneSetup:
      return has("users:read") && has("devices:write");
    case T::deskPhones:
      return has("devices:write");
    case T::devices:
      return has("extensions:read") && has("devices:read");
    case T::online:
      return has("extensions:read") || has("users:read");
    case T::calls:
      return has("calls:control");
    case T::hours:
      return has("team:status") || has("calls:control");
    case T::forwarding:
      return has("users:write") || has("team:status");
    case T::queues:
      return has("queues:read") || has("ring_groups:read");
    case T::ivr:
      return has("call_flows:read");
    case T::blocklist:
      return wide("dial_plans:read");
    case T::status:
      return has("trunks:read") || systemSettings;
    case T::alerts:
      return wide("trunks:read") || systemSettings;
    case T::history:
      return has("call_history:read");
    case T::audit:
      return has("audit:read");
    case T::media:
      return has("voicemail:read") || has("recordings:read");
    case T::sms:
      return wide("integrations:read") || systemSettings;
    case T::copilot:
      return has("copilot:use");
    case T::updates:
      return systemSettings;
  }
  // Reached only by a value without a case above, which leaves a newly added tab closed until it
  // gets a rule.
  return false;
}

QList<AdminDestination> adminTabsFor(const PermissionState& state, const QSet<QString>& systemScopes) {
  QList<AdminDestination> out;
  for (AdminDestination tab : types::allMembers<AdminDestination>())
    if (adminTabAllowed(tab, state, systemScopes)) out.append(tab);
  return out;
}

// The member's value is the row index, so the enum has to count up from 0 without gaps. The index
// is not range-checked; the caller must pass a declared member.
const AdminTabInfo& adminTabInfo(AdminDestination tab) { return kTabs[static_cast<int>(tab)]; }

// The name goes into links and page keys, so renaming a member changes both, and links made
// earlier no longer find their tab.
QString adminTabName(AdminDestination tab) { return types::memberName(tab); }

std::optional<AdminDestination> adminTabNamed(const QString& name) { return types::fromName<AdminDestination>(name); }

QString adminPageKey(AdminDestination tab) { return QStringLiteral("admin-view-") + adminTabName(tab); }

// A name made only of spaces counts as missing: "  " gives the e-mail, " Ann " gives "Ann". The
// e-mail is returned untrimmed.
QString AdminIdentity::subtitle() const {
  const QString name = displayName.value_or(QString()).trimmed();
  return name.isEmpty() ? email.value_or(QString()) : name;
}

// The strongest role wins, so the order of the checks matters. Without an identity, as after a
// failed profile request, the owner and admin roles cannot be told and the label comes from the
// scopes alone; a single company-wide scope from the list is enough for "company".
QString adminRoleLabelKey(const PermissionState& state, const std::optional<AdminIdentity>& identity) {
  const QList<QString> roles = identity ? identity->systemRoles : QList<QString>();
  if (roles.contains(u"system_owner")) return QStringLiteral("app.admin_nav.role_system_owner");
  if (roles.contains(u"system_admin")) return QStringLiteral("app.admin_nav.role_system_admin");
  for (const char* scope : kCompanyRoleScopes)
    if (state.hasCompanyWide(QLatin1String(scope))) return QStringLiteral("app.admin_nav.role_company");
  return QStringLiteral("app.admin_nav.role_departments");
}

AdminDestination quickActionTab(AdminQuickAction action) {
  return action == AdminQuickAction::nightMode ? T::hours : T::online;
}

std::optional<QString> quickActionFilter(AdminQuickAction action) {
  if (action == AdminQuickAction::onCall) return QStringLiteral("on_call");
  return std::nullopt;
}

// adminLinkLocation finds an action by comparing this key, so the keys must differ. An action
// added to the enum would get the on-call key here, and the online tab in quickActionTab, until it
// has a branch of its own.
QString quickActionKey(AdminQuickAction action) {
  return action == AdminQuickAction::nightMode ? QStringLiteral("admin_night_mode") : QStringLiteral("admin_on_call");
}

std::optional<QString> alertsNotificationLocation(const PermissionState& state) {
  if (adminTabAllowed(T::alerts, state, state.systemScopes)) return QStringLiteral("/admin?tab=alerts");
  // The fallback takes any grant that has() accepts, while the console's alerts tab wants
  // "trunks:read" company-wide or the system scope.
  if (state.has(QStringLiteral("trunks:read")) || state.has(QStringLiteral("queues:read")))
    return QStringLiteral("/supervisor?tab=alerts");
  return std::nullopt;
}

// The online tab with the filter "a&b" gives "/admin?tab=online&filter=a%26b". A filter that is
// set but empty still adds "&filter="; only nullopt leaves it out.
QString adminDeepLink(AdminDestination tab, const std::optional<QString>& filter) {
  // Encoded, so that a filter holding "&", "=" or "+" reaches the page as it was given.
  QString link = QStringLiteral("/admin?tab=") + encoded(adminTabName(tab));
  if (filter) link += QStringLiteral("&filter=") + encoded(*filter);
  return link;
}

// The on-call action gives "/admin?tab=online&filter=on_call", night mode "/admin?tab=hours".
QString adminDeepLink(AdminQuickAction action) {
  return adminDeepLink(quickActionTab(action), quickActionFilter(action));
}

// Checks the host first, then the action, then the tab, and the first that applies decides alone:
// a link with both an action and a tab ignores the tab. Grants are not looked at here, so a
// location may name a tab that the user may not open.
std::optional<QString> adminLinkLocation(const QUrl& link) {
  const QUrlQuery q(link);
  if (link.host().toLower() == u"admin-hours") return adminDeepLink(AdminDestination::hours);
  if (q.hasQueryItem(QStringLiteral("action"))) {
    const QString action = q.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
    for (AdminQuickAction a : types::allMembers<AdminQuickAction>())
      if (quickActionKey(a) == action) return adminDeepLink(a);
    return std::nullopt;  // no such quick action: nothing opens
  }
  // Values are fully decoded here and encoded again by adminDeepLink, so "%26" in a filter comes
  // out as "%26" and not as "%2526".
  const QString tabName = q.queryItemValue(QStringLiteral("tab"), QUrl::FullyDecoded);
  if (tabName.isEmpty()) return QStringLiteral("/admin");
  const std::optional<AdminDestination> tab = adminTabNamed(tabName);
  if (!tab) return std::nullopt;
  std::optional<QString> filter;
  if (q.hasQueryItem(QStringLiteral("filter"))) filter = q.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded);
  return adminDeepLink(*tab, filter);
}

const platform::FutureProvider<QSet<QString>> effectiveSystemScopesProvider(
    QStringLiteral("effectiveSystemScopesProvider"), [](platform::Ref& ref) -> QCoro::Task<QSet<QString>> {
      const PermissionState state = ref.watch(types::permissionsProvider);
      // Scopes already in the state are used as they are, without a request. Since the permissions
      // are watched, a change of them runs this again.
      if (!state.systemScopes.isEmpty()) co_return state.systemScopes;
      if (state.scopes.empty()) co_return QSet<QString>();
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // Unread, the console shows no system tab.
      auto attempt = platform::valueOr(
          [&]() -> QCoro::Task<QSet<QString>> {
            QCoro::Task<core::MeProfile> fetching = api->group<core::MeApi>().fetchMe();
            const core::MeProfile me = co_await std::move(fetching);
            QSet<QString> out;
            // Grants with another reach are left out, so a company-wide grant of the same key does
            // not count as a system scope.
            for (const core::PermissionGrant& g : me.permissions)
              if (g.reach == u"system") out.insert(g.key);
            co_return out;
          },
          QSet<QString>(), "admin.console", "the console shows no system tab");
      co_return co_await std::move(attempt);
    });

const platform::FutureProvider<std::optional<AdminIdentity>> adminIdentityProvider(
    QStringLiteral("adminIdentityProvider"), [](platform::Ref& ref) -> QCoro::Task<std::optional<AdminIdentity>> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // Without a client there is no request, and the result is the same as after a failed one.
      if (!api) co_return std::nullopt;
      auto attempt2 = platform::valueOr(
          [&]() -> QCoro::Task<std::optional<AdminIdentity>> {
            QCoro::Task<core::MeProfile> fetching = api->group<core::MeApi>().fetchMe();
            const core::MeProfile me = co_await std::move(fetching);
            // Filled by position, in the order of AdminIdentity's fields. A profile without system
            // roles gives an empty list, and adminRoleLabelKey then goes by the scopes.
            co_return AdminIdentity{me.displayName, me.email, me.systemRoles.value_or(QList<QString>()), me.userId};
          },
          std::optional<AdminIdentity>(), "admin.console", "no subtitle, no owner or admin role");
      co_return co_await std::move(attempt2);  // no subtitle, no owner or admin role
    });

}  // namespace tarn::admin
