/*
 * Turns the user's grants, system scopes, identity and firing alert count into the console's
 * visible tab, header and grouped menu. start() subscribes to the four providers; their callbacks,
 * the tab and menu search setters and the label lookup store a value and call rebuild(), which
 * refills the nav model and emits changed(). The shown tab is not stored: shown() derives it from
 * selected_ and the tabs allowed at that moment, so a withdrawn grant leaves the selection
 * untouched.
 */
#include "app/admin/people/console/admin_console_state.h"

#include "app/admin/people/alerts/admin_alerts.h"

#include <QtQml/QJSValue>

namespace tarn::admin {

namespace {

// The name goes into both the row key and the text key: "calls" gives "admin-nav-group-calls" and
// "app.admin_nav.group_calls". A changed name needs a matching text.
const char* groupName(AdminNavGroup g) {
  switch (g) {
    case AdminNavGroup::people:
      return "people";
    case AdminNavGroup::calls:
      return "calls";
    case AdminNavGroup::system:
      return "system";
    case AdminNavGroup::media:
      return "media";
  }
  return "people";
}

const char* groupIcon(AdminNavGroup g) {
  switch (g) {
    case AdminNavGroup::people:
      return "people";
    case AdminNavGroup::calls:
      return "phone";
    case AdminNavGroup::system:
      return "settings";
    case AdminNavGroup::media:
      return "voicemail";
  }
  return "people";
}

}  // namespace

AdminConsoleState::AdminConsoleState(QObject* parent)
    : platform::ViewModel(parent), nav_(shell::makeConsoleNavModel()) {}

// The watch callbacks capture this and write members, so they are released before the members are
// destroyed.
AdminConsoleState::~AdminConsoleState() { releaseSubscriptions(); }

QObject* AdminConsoleState::navObject() { return nav_.get(); }

void AdminConsoleState::setTab(const QString& name) {
  routeTab_ = name;
  selected_ = adminTabNamed(name);  // a name spelt otherwise selects nothing
  rebuild();
}

// The filter has no part in the menu rows, so changed() is enough and no rebuild is needed.
void AdminConsoleState::setFilter(const QString& filter) {
  if (filter_ == filter) return;
  filter_ = filter;
  emit changed();
}

void AdminConsoleState::setMenuQuery(const QString& query) {
  if (menuQuery_ == query) return;
  menuQuery_ = query;
  rebuild();
}

void AdminConsoleState::setLabelLookup(LabelLookup lookup) {
  lookup_ = std::move(lookup);
  rebuild();
}

void AdminConsoleState::setLabelLookup(const QJSValue& lookup) {
  // Anything that is not a function clears the lookup, and label() then returns the keys.
  if (!lookup.isCallable()) return setLabelLookup(LabelLookup());
  // The QML side is function(key, count): the only argument the console's labels take.
  setLabelLookup([lookup](const QString& key, const QVariantMap& args) mutable {
    QJSValueList call{QJSValue(key)};
    if (args.contains(QStringLiteral("count"))) call.append(QJSValue(args.value(QStringLiteral("count")).toInt()));
    const QJSValue r = lookup.call(call);
    // A call that throws yields an error object, not a string, so it also falls back to the key.
    return r.isString() ? r.toString() : key;
  });
}

// The nav rows hold finished strings, so a change of language has to build them again.
void AdminConsoleState::refreshTexts() { rebuild(); }

QString AdminConsoleState::label(const QString& key, const QVariantMap& args) const {
  return lookup_ ? lookup_(key, args) : key;
}

bool AdminConsoleState::alertsAllowed() const {
  return adminTabAllowed(AdminDestination::alerts, permissions_, systemScopes_);
}

void AdminConsoleState::start() {
  // A second call would subscribe to each provider twice.
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const PermissionState& p) {
    permissions_ = p;
    rebuild();
  });
  watch(effectiveSystemScopesProvider, [this](const platform::AsyncValue<QSet<QString>>& v) {
    // Empty while it loads.
    systemScopes_ = v.hasValue() ? v.value() : QSet<QString>();
    rebuild();
  });
  watch(adminIdentityProvider, [this](const platform::AsyncValue<std::optional<AdminIdentity>>& v) {
    identity_ = v.hasValue() ? v.value() : std::nullopt;
    userId_ = identity_ ? identity_->userId : QString();
    rebuild();
  });
  watch(firingAlertsCountProvider, [this](const platform::AsyncValue<int>& v) {
    alertsCount_ = v.hasValue() ? v.value() : 0;
    rebuild();
  });
}

// Unlike setTab, an unknown name is ignored and the current selection stays. A known tab that is
// not allowed is still stored, and shown() falls back until it is.
void AdminConsoleState::selectTab(const QString& name) {
  const std::optional<AdminDestination> tab = adminTabNamed(name);
  if (!tab) return;
  selected_ = tab;
  routeTab_ = name;
  rebuild();
}

std::optional<AdminDestination> AdminConsoleState::shown() const {
  const QList<AdminDestination> tabs = allowedTabs();
  if (tabs.isEmpty()) return std::nullopt;
  if (selected_ && tabs.contains(*selected_)) return selected_;
  return tabs.first();
}

QString AdminConsoleState::phase() const {
  const qsizetype n = allowedTabs().size();
  return n == 0 ? QStringLiteral("none") : n == 1 ? QStringLiteral("single") : QStringLiteral("frame");
}

QString AdminConsoleState::shownTab() const {
  const auto tab = shown();
  return tab ? adminTabName(*tab) : QString();
}

QString AdminConsoleState::shownPageKey() const {
  const auto tab = shown();
  return tab ? adminPageKey(*tab) : QString();
}

QString AdminConsoleState::title() const {
  const auto tab = shown();
  return label(tab ? QString::fromLatin1(adminTabInfo(*tab).labelKey) : QStringLiteral("app.admin.title"));
}

// Blanks alone do not count as a search.
bool AdminConsoleState::menuNoMatch() const { return !menuQuery_.trimmed().isEmpty() && nav_->rowCount() == 0; }

void AdminConsoleState::rebuild() {
  QList<shell::ConsoleNavGroup> groups;
  const QList<AdminDestination> tabs = allowedTabs();
  for (AdminNavGroup g : types::allMembers<AdminNavGroup>()) {
    shell::ConsoleNavGroup group;
    group.key = QStringLiteral("admin-nav-group-") + QLatin1String(groupName(g));
    group.title = label(QStringLiteral("app.admin_nav.group_") + QLatin1String(groupName(g)));
    group.icon = QLatin1String(groupIcon(g));
    for (AdminDestination tab : tabs) {
      const AdminTabInfo& info = adminTabInfo(tab);
      if (info.group != g) continue;
      shell::ConsoleNavItem item{adminTabName(tab), QLatin1String(info.icon), label(QLatin1String(info.labelKey)),
                                 QLatin1String(info.navKey)};
      if (tab == AdminDestination::alerts) {
        item.count = alertsCount();
        // With 0 firing countText stays empty; with 3 the label is looked up with count = 3.
        if (item.count >= 1)
          item.countText =
              label(QStringLiteral("app.admin_nav.alerts_firing"), {{QStringLiteral("count"), item.count}});
      }
      group.items.append(item);
    }
    groups.append(group);
  }
  const auto tab = shown();
  nav_->setItems(shell::consoleNavRows(groups, tab ? adminTabName(*tab) : QString(), menuQuery_));
  emit changed();
}

}  // namespace tarn::admin
