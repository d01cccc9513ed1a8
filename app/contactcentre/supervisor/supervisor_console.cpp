/*
 * Builds the supervisor menu from permissions, badge counts and search text, and decides which
 * panel is shown. start() subscribes to three providers; their callbacks and the setters store a
 * value and call rebuild(), which refills nav_ and emits changed(). shown() is worked out anew on
 * each call from selected_ and the current permissions, and the title, content key and menu
 * highlight all follow it.
 */
#include "app/contactcentre/supervisor/supervisor_console.h"

#include "app/contactcentre/shared/scoped_texts.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/core/state/me_profile_state.h"

#include <algorithm>

namespace tarn::contactcentre {

namespace {

// The name becomes part of a row key and of a text key: live gives "supervisor-group-live" and
// "group_live". Renaming one here needs a matching text.
const char* groupName(SupervisorGroup g) {
  switch (g) {
    case SupervisorGroup::live:
      return "live";
    case SupervisorGroup::team:
      return "team";
    case SupervisorGroup::insights:
      return "insights";
  }
  // Reached only by a value outside the enumerators; without a default label compilers can warn
  // when a new group has no case.
  return "live";
}

const char* groupIcon(SupervisorGroup g) {
  switch (g) {
    case SupervisorGroup::live:
      return "phoneCall";
    case SupervisorGroup::team:
      return "people";
    case SupervisorGroup::insights:
      return "star";
  }
  return "people";
}

QString badgeKey(SupervisorCount c) { return QStringLiteral("badge_") + types::memberName(c); }

}  // namespace

// "role_company" is looked up as app.supervisor_area.role_company; supervisorConsoleText() uses
// the separate app.supervisor prefix, so the two are not interchangeable.
QString supervisorText(const QString& key, const QVariantMap& args) {
  return ScopedTexts().tr(QStringLiteral("app.supervisor_area.") + key, args);
}
QString supervisorConsoleText(const QString& key, const QVariantMap& args) {
  return ScopedTexts().tr(QStringLiteral("app.supervisor.") + key, args);
}

QList<shell::ConsoleNavGroup> supervisorNavGroups(const types::PermissionState& permissions,
                                                  const WorkBadgeMap& badges) {
  const QList<SupervisorDestination> allowed = supervisorPanelsFor(permissions);
  QList<shell::ConsoleNavGroup> groups;
  for (SupervisorGroup g : types::allMembers<SupervisorGroup>()) {
    shell::ConsoleNavGroup group;
    group.key = QStringLiteral("supervisor-group-") + QLatin1String(groupName(g));
    group.title = supervisorText(QStringLiteral("group_") + QLatin1String(groupName(g)));
    group.icon = QLatin1String(groupIcon(g));
    for (SupervisorDestination d : supervisorNavOrder()) {
      const SupervisorPanelInfo& info = supervisorPanelInfo(d);
      if (info.group != g || !allowed.contains(d)) continue;
      shell::ConsoleNavItem item{types::memberName(d),
                                 QLatin1String(info.icon),
                                 supervisorText(QLatin1String(info.titleKey)),
                                 QLatin1String(info.navKey),
                                 0,
                                 QString()};
      if (info.badge) {
        // A missing or negative count becomes 0 and gets no text; a count of 3 is stored as 3 and
        // passed to the text as its count argument.
        item.count = std::max(0, badges.value(*info.badge, 0));
        if (item.count >= 1)
          item.countText = supervisorText(badgeKey(*info.badge), {{QStringLiteral("count"), item.count}});
      }
      group.items.append(item);
    }
    // A group with no permitted panel is appended as well, with an empty item list.
    groups.append(group);
  }
  return groups;
}

SupervisorConsoleState::SupervisorConsoleState(QObject* parent)
    : platform::ViewModel(parent), nav_(shell::makeConsoleNavModel()) {}

// The watch callbacks capture this and write members of this class, so they are released before
// those members are destroyed.
SupervisorConsoleState::~SupervisorConsoleState() { releaseSubscriptions(); }

QObject* SupervisorConsoleState::navObject() { return nav_.get(); }

void SupervisorConsoleState::setTab(const QString& tab) {
  // tabSet_ lets the very first call through even when its tab equals the initial tab_.
  if (tabSet_ && tab == tab_) return;  // the same value keeps a choice made since
  tabSet_ = true;
  tab_ = tab;
  if (const auto d = initialSupervisorPanel(tab)) selected_ = d;
  rebuild();
}

void SupervisorConsoleState::setMenuQuery(const QString& query) {
  if (menuQuery_ == query) return;
  menuQuery_ = query;
  rebuild();
}

// A query of blanks counts as no search, so an empty menu is then not reported as a failed match.
bool SupervisorConsoleState::menuNoMatch() const { return !menuQuery_.trimmed().isEmpty() && nav_->rowCount() == 0; }

// The ring groups entry stays in the menu but is no panel of its own: select() answers it with a
// signal.
QList<SupervisorDestination> SupervisorConsoleState::selectable() const {
  QList<SupervisorDestination> out = supervisorPanelsFor(permissions_);
  out.removeAll(SupervisorDestination::ringGroups);
  return out;
}

std::optional<SupervisorDestination> SupervisorConsoleState::shown() const {
  const QList<SupervisorDestination> panels = selectable();
  if (panels.isEmpty()) return std::nullopt;
  // selected_ is kept even while its panel is not permitted, so the choice returns once the
  // permission does; until then the first panel stands in.
  if (selected_ && panels.contains(*selected_)) return selected_;
  return panels.first();
}

QString SupervisorConsoleState::shownPanel() const {
  const auto d = shown();
  return d ? types::memberName(*d) : QString();
}

QString SupervisorConsoleState::contentKey() const {
  const auto d = shown();
  return d ? QLatin1String(supervisorPanelInfo(*d).contentKey) : QString();
}

QString SupervisorConsoleState::title() const {
  const auto d = shown();
  return d ? supervisorText(QLatin1String(supervisorPanelInfo(*d).titleKey)) : headerTitle();
}

QString SupervisorConsoleState::headerRole() const {
  return supervisorText(supervisorRoleIsCompany(permissions_) ? QStringLiteral("role_company")
                                                              : QStringLiteral("role_departments"));
}

void SupervisorConsoleState::start() {
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    rebuild();
  });
  watch(workBadgesProvider, [this](const WorkBadgeMap& b) {
    badges_ = b;
    rebuild();
  });
  watch(types::meProfileProvider, [this](const std::optional<core::MeProfile>& p) {
    // Without a profile both name and id become empty, so nothing of an earlier user remains.
    displayName_ = p && p->displayName ? p->displayName->trimmed() : QString();
    userId_ = p ? p->userId : QString();
    rebuild();
  });
  rebuild();
}

void SupervisorConsoleState::select(const QString& name) {
  const auto d = types::fromName<SupervisorDestination>(name);
  // Checked against the full permitted list, not selectable(), which lacks ringGroups and would
  // make the branch below unreachable.
  if (!d || !supervisorPanelsFor(permissions_).contains(*d)) return;
  if (*d == SupervisorDestination::ringGroups) {
    emit openRingGroupReport();
    return;
  }
  selected_ = d;
  rebuild();
}

void SupervisorConsoleState::rebuild() {
  const auto d = shown();
  nav_->setItems(shell::consoleNavRows(supervisorNavGroups(permissions_, badges_),
                                       d ? types::memberName(*d) : QString(), menuQuery_));
  emit changed();
}

int SupervisorConsoleState::panelRefreshMs() {
  const std::optional<std::chrono::milliseconds> every = container().read(panelRefreshInterval);
  // A result of 0 is reserved for "no period": a period of 0 ms becomes 1, 3000 stays 3000, and
  // two hours are cut to 3,600,000.
  return every ? int(std::clamp<qint64>(every->count(), 1, 3'600'000)) : 0;
}

}  // namespace tarn::contactcentre
