/*
 * Collects what features register, keyed by path, id, tab or link host, and answers the shell's
 * lookups from it. Registration only stores entries; ordering by tab and the check of reserved
 * against real routes happen at read time, so features may register in any order.
 */
#include "app/registry/feature_registry.h"

#include "app/registry/registration_lists.h"

#include <algorithm>
#include <limits>

namespace tarn::shell {

using detail::byOrder;
using detail::replaceOrAppend;

// Built on first use, so a registrar that runs during static initialisation finds it ready
// whichever source file is initialised first.
FeatureRegistry& FeatureRegistry::instance() {
  static FeatureRegistry registry;
  return registry;
}

void FeatureRegistry::addRoute(FeatureRoute route) {
  replaceOrAppend(routes_, std::move(route), [](const FeatureRoute& r) { return r.path; });
}

void FeatureRegistry::reserveRoute(const QString& path, bool reachableSignedOut) {
  replaceOrAppend(reserved_, FeatureRoute{path, QString(), reachableSignedOut},
                  [](const FeatureRoute& r) { return r.path; });
}

void FeatureRegistry::addTab(HomeTab tab) {
  replaceOrAppend(tabs_, std::move(tab), [](const HomeTab& t) { return t.id; });
}

void FeatureRegistry::addAction(ShellActionEntry action) {
  replaceOrAppend(actions_, std::move(action), [](const ShellActionEntry& a) { return a.id; });
}

// Only the provider's address is kept, here and in addTabShownCounter, so the provider must live
// as long as the registry is read.
void FeatureRegistry::addTabBadge(const QString& tab, const platform::FutureProvider<int>& count) {
  badges_.insert(tab, &count);
}

void FeatureRegistry::addTabShownCounter(const QString& tab, const platform::StateProvider<int>& counter) {
  QList<const platform::StateProvider<int>*>& list = shownCounters_[tab];
  // The same counter given twice for a tab is listed once, so one showing does not raise it twice.
  if (!list.contains(&counter)) list.append(&counter);
}

std::vector<FeatureRoute> FeatureRegistry::reservedRoutes() const {
  std::vector<FeatureRoute> out;
  for (const FeatureRoute& r : reserved_) {
    // Compared at read time, so a route takes its reserved path whether it was added before or
    // after the reservation.
    const bool taken =
        std::any_of(routes_.begin(), routes_.end(), [&](const FeatureRoute& x) { return x.path == r.path; });
    if (!taken) out.push_back(r);
  }
  return out;
}

std::vector<HomeTab> FeatureRegistry::tabs() const { return byOrder(tabs_); }

// The pointer leads into tabs_, so a later addTab can leave it dangling; use it at once, as
// actions() does.
const HomeTab* FeatureRegistry::findTab(const QString& id) const {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const HomeTab& t) { return t.id == id; });
  return it == tabs_.end() ? nullptr : &*it;
}

const ShellActionEntry* FeatureRegistry::findAction(const QString& id) const {
  const auto it = std::find_if(actions_.begin(), actions_.end(), [&](const ShellActionEntry& a) { return a.id == id; });
  return it == actions_.end() ? nullptr : &*it;
}

std::vector<ShellActionEntry> FeatureRegistry::actions() const {
  std::vector<ShellActionEntry> out = actions_;
  auto rank = [this](const ShellActionEntry& a) {
    const HomeTab* tab = findTab(a.tab);
    // Pairs compare by tab order first, then by action id: with tabs of order 10 and 20, the
    // actions of the first come ahead. An action whose tab is not registered gets the largest int
    // and lands at the end.
    return std::pair(tab ? tab->order : std::numeric_limits<int>::max(), a.id);
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const ShellActionEntry& a, const ShellActionEntry& b) { return rank(a) < rank(b); });
  return out;
}

void FeatureRegistry::setDialLinks(std::function<bool(const QString&)> dials) { dials_ = std::move(dials); }

void FeatureRegistry::addLinkHost(const QString& host,
                                  std::function<std::optional<QString>(const QUrl& link)> location) {
  linkHosts_.insert(host.toLower(), std::move(location));
}

std::optional<QString> FeatureRegistry::linkLocation(const QUrl& link) const {
  const auto it = linkHosts_.constFind(link.host().toLower());
  // A host registered with an empty function is treated like an unknown one, as calling an empty
  // std::function would throw.
  if (it == linkHosts_.cend() || !*it) return std::nullopt;
  return (*it)(link);
}

}  // namespace tarn::shell
