#pragma once
// Which console tabs a user's grants allow, and the catalogue of the tabs.
//   adminTabAllowed     the gate of one tab (has / company-wide over the state's scopes; the
//                       system scope "system.settings:read" only from the set passed in)
//   adminTabsFor        the allowed tabs in declaration order
//   adminRoleLabelKey   the header's role: system owner, system admin, company, departments
//   adminDeepLink       "/admin?tab=<name>[&filter=<filter>]", both values percent-encoded
//   effectiveSystemScopesProvider
//                       the state's system scopes; none while it holds no scope; else the
//                       "system" grants read afresh from GET /api/v1/me (empty on failure)
//   adminIdentityProvider  name, e-mail and system roles of GET /api/v1/me, none on failure

#include "app/core/state/permission_state.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::admin {

using types::AdminDestination;
using types::AdminNavGroup;
using types::AdminQuickAction;
using types::PermissionState;

inline const QString kSystemSettingsRead = QStringLiteral("system.settings:read");

bool adminTabAllowed(AdminDestination tab, const PermissionState& state, const QSet<QString>& systemScopes = {});
QList<AdminDestination> adminTabsFor(const PermissionState& state, const QSet<QString>& systemScopes);
// Where a tapped alert notification leads: the console's alerts tab when the state's own system
// scopes allow it, else the supervisor's alerts for "trunks:read" or "queues:read", else nowhere.
std::optional<QString> alertsNotificationLocation(const PermissionState& state);

struct AdminTabInfo {
  AdminNavGroup group;
  const char* navKey;    // "admin-tab-…"
  const char* labelKey;  // the full catalogue key
  const char* icon;      // a design icon name
};
const AdminTabInfo& adminTabInfo(AdminDestination tab);
inline AdminNavGroup adminNavGroupOf(AdminDestination tab) { return adminTabInfo(tab).group; }
QString adminTabName(AdminDestination tab);                          // its member name, the link value
std::optional<AdminDestination> adminTabNamed(const QString& name);  // exact, case-sensitive
QString adminPageKey(AdminDestination tab);                          // "admin-view-" + name

struct AdminIdentity {
  std::optional<QString> displayName;
  std::optional<QString> email;
  QList<QString> systemRoles;
  QString userId;  // for the header's avatar
  bool operator==(const AdminIdentity&) const = default;
  // The trimmed name, else the e-mail, else "".
  QString subtitle() const;
};

QString adminRoleLabelKey(const PermissionState& state, const std::optional<AdminIdentity>& identity);

// The tab and filter a quick action opens.
AdminDestination quickActionTab(AdminQuickAction action);
std::optional<QString> quickActionFilter(AdminQuickAction action);
QString quickActionKey(AdminQuickAction action);  // "admin_night_mode", "admin_on_call"

QString adminDeepLink(AdminDestination tab, const std::optional<QString>& filter = std::nullopt);
QString adminDeepLink(AdminQuickAction action);
// The location of a velk://admin link (?tab=&filter= or ?action=<quick action key>) or of
// velk://admin-hours; none for an unknown tab or action.
std::optional<QString> adminLinkLocation(const QUrl& link);

extern const platform::FutureProvider<QSet<QString>> effectiveSystemScopesProvider;
extern const platform::FutureProvider<std::optional<AdminIdentity>> adminIdentityProvider;

}  // namespace tarn::admin
