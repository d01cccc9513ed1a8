#include "app/registry/feature_registry.h"

#include "app/platform/state/provider.h"
#include "app/registry/session_part.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace tarn::shell {

namespace {

// The texts may be merged on a warm-up thread while the event loop asks for one (see
// FeatureRegistry::prepareTexts); everything else of a registry stays on one thread.
std::mutex& textsMutex() {
  static std::mutex mutex;
  return mutex;
}

template <typename T, typename Key>
void replaceOrAppend(std::vector<T>& list, T value, Key key) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const T& e) { return key(e) == key(value); });
  if (it != list.end())
    *it = std::move(value);
  else
    list.push_back(std::move(value));
}

template <typename T>
std::vector<T> byOrder(std::vector<T> list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const T& a, const T& b) { return a.order != b.order ? a.order < b.order : a.id < b.id; });
  return list;
}

}  // namespace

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

void FeatureRegistry::addSetting(SettingsEntry entry) {
  const auto id = [](const SettingsEntry& s) { return s.id; };
  const auto replacing = std::find_if(settings_.begin(), settings_.end(), [&](const SettingsEntry& s) {
    return s.replaces.contains(entry.id) && s.id != entry.id;
  });
  const auto sameIdReplacing = std::find_if(settings_.begin(), settings_.end(), [&](const SettingsEntry& s) {
    return s.id == entry.id && s.replaces.contains(entry.id);
  });
  if (entry.replaces.isEmpty() && (replacing != settings_.end() || sameIdReplacing != settings_.end())) {
    replaceOrAppend(replacedSettings_, std::move(entry), id);
    return;
  }
  for (auto it = settings_.begin(); it != settings_.end();) {
    if (entry.replaces.contains(it->id) && it->replaces.isEmpty()) {
      replaceOrAppend(replacedSettings_, std::move(*it), id);
      it = settings_.erase(it);
    } else {
      ++it;
    }
  }
  replaceOrAppend(settings_, std::move(entry), id);
}

const SettingsEntry* FeatureRegistry::replacedSetting(const QString& id) const {
  const auto it = std::find_if(replacedSettings_.begin(), replacedSettings_.end(),
                               [&](const SettingsEntry& s) { return s.id == id; });
  return it == replacedSettings_.end() ? nullptr : &*it;
}

void FeatureRegistry::addTexts(const QString& languageTag, TextTable texts) {
  const std::lock_guard lock(textsMutex());
  pendingTexts_.push_back({languageTag, texts, {}});
}

void FeatureRegistry::addTexts(const QString& languageTag, const QHash<QString, QString>& texts) {
  const std::lock_guard lock(textsMutex());
  pendingTexts_.push_back({languageTag, nullptr, texts});
}

void FeatureRegistry::prepareTexts() const {
  const std::lock_guard lock(textsMutex());
  mergePendingTexts();
}

void FeatureRegistry::mergePendingTexts() const {
  if (pendingTexts_.empty()) return;
  std::vector<PendingTexts> pending;
  pending.swap(pendingTexts_);
  for (const PendingTexts& p : pending) mergeTexts(p.languageTag, p.table ? p.table() : p.texts);
}

void FeatureRegistry::mergeTexts(const QString& languageTag, const QHash<QString, QString>& texts) const {
  QHash<QString, QString>& layer = texts_[languageTag];
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    const auto known = layer.constFind(it.key());
    if (known != layer.constEnd() && *known != it.value()) clashes_.append(languageTag + u' ' + it.key());
    layer.insert(it.key(), it.value());
  }
}

void FeatureRegistry::addTabBadge(const QString& tab, const platform::FutureProvider<int>& count) {
  badges_.insert(tab, &count);
}

void FeatureRegistry::addTabShownCounter(const QString& tab, const platform::StateProvider<int>& counter) {
  QList<const platform::StateProvider<int>*>& list = shownCounters_[tab];
  if (!list.contains(&counter)) list.append(&counter);
}

std::vector<FeatureRoute> FeatureRegistry::reservedRoutes() const {
  std::vector<FeatureRoute> out;
  for (const FeatureRoute& r : reserved_) {
    const bool taken =
        std::any_of(routes_.begin(), routes_.end(), [&](const FeatureRoute& x) { return x.path == r.path; });
    if (!taken) out.push_back(r);
  }
  return out;
}

std::vector<HomeTab> FeatureRegistry::tabs() const { return byOrder(tabs_); }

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
    return std::pair(tab ? tab->order : std::numeric_limits<int>::max(), a.id);
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const ShellActionEntry& a, const ShellActionEntry& b) { return rank(a) < rank(b); });
  return out;
}

std::vector<SettingsEntry> FeatureRegistry::settings() const { return byOrder(settings_); }

std::optional<QString> FeatureRegistry::text(const QString& key, const QString& languageTag) const {
  const std::lock_guard lock(textsMutex());
  mergePendingTexts();
  QStringList tags{languageTag};
  const qsizetype dash = languageTag.indexOf(u'-');
  if (dash > 0) tags.append(languageTag.left(dash));
  tags.append(QStringLiteral("en"));
  for (const QString& tag : tags) {
    const auto layer = texts_.constFind(tag);
    if (layer == texts_.cend()) continue;
    const auto it = layer->constFind(key);
    if (it != layer->cend()) return *it;
  }
  return std::nullopt;
}

QStringList FeatureRegistry::textKeys() const {
  const std::lock_guard lock(textsMutex());
  mergePendingTexts();
  QStringList keys;
  for (const auto& layer : texts_)
    for (auto it = layer.begin(); it != layer.end(); ++it)
      if (!keys.contains(it.key())) keys.append(it.key());
  keys.sort();
  return keys;
}

QStringList FeatureRegistry::textClashes() const {
  const std::lock_guard lock(textsMutex());
  mergePendingTexts();
  return clashes_;
}

void FeatureRegistry::addSessionPart(SessionPartEntry part) {
  replaceOrAppend(sessionParts_, std::move(part), [](const SessionPartEntry& e) { return e.id; });
}

std::vector<SessionPartEntry> FeatureRegistry::sessionParts() const { return byOrder(sessionParts_); }

void FeatureRegistry::addAccountRemoval(AccountRemoval removal) { removals_.push_back(std::move(removal)); }

void FeatureRegistry::addDiagnosisSource(DiagnosisSource source) { diagnosisSources_.push_back(std::move(source)); }

void FeatureRegistry::addAccountScoped(std::function<std::vector<platform::Override>()> overrides) {
  accountScoped_.push_back(std::move(overrides));
}

std::vector<platform::Override> FeatureRegistry::accountScopedOverrides() const {
  std::vector<platform::Override> out;
  for (const auto& make : accountScoped_)
    for (platform::Override& o : make()) out.push_back(std::move(o));
  return out;
}

void FeatureRegistry::setDialLinks(std::function<bool(const QString&)> dials) { dials_ = std::move(dials); }

void FeatureRegistry::addLinkHost(const QString& host,
                                  std::function<std::optional<QString>(const QUrl& link)> location) {
  linkHosts_.insert(host.toLower(), std::move(location));
}

std::optional<QString> FeatureRegistry::linkLocation(const QUrl& link) const {
  const auto it = linkHosts_.constFind(link.host().toLower());
  if (it == linkHosts_.cend() || !*it) return std::nullopt;
  return (*it)(link);
}

}  // namespace tarn::shell
