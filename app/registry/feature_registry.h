#pragma once
// The places features plug into the shell. Each feature library registers what it brings from
// a registrar at namespace scope in one of its .cpp files:
//
//   TARN_FEATURE(calls) {
//     r.addRoute({"/calls/:id", "qrc:/Tarn/CallPage.qml"});
//     r.addTab({"calls", "app.shell.tab.calls", "history", 10, "qrc:/Tarn/CallsSection.qml"});
//     r.texts().add("en", {{"app.shell.tab.calls", "Calls"}});
//   }
//
// App takes every feature library whole, so the registrars run before main(). The shell reads
// the registry when it builds its router and home screen, and starts the features' session
// parts (r.run().addSessionPart) once it has its state container; nothing in the shell names a
// feature. The registry keeps the shell's places (routes, tabs, actions, links, sheets) itself;
// its parts keep the texts (texts(), feature_texts.h), the settings rows (settingsRows(),
// settings_rows.h) and what features bring to the run (run(), run_contributions.h).
// Tests may fill a registry of their own (or the global one) through the same calls.
// Threading: filled before the event loop starts; read on the event loop (the texts may also be
// merged on a warm-up thread: texts().prepare()).

#include "app/registry/feature_texts.h"
#include "app/registry/run_contributions.h"
#include "app/registry/settings_rows.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace tarn::platform {
template <typename T>
class FutureProvider;
template <typename T>
class StateProvider;
class ProviderContainer;
}  // namespace tarn::platform

namespace tarn::shell {

// A location and the QML page that shows it (a full URL, e.g. "qrc:/Tarn/Auth/SignInScreen.qml").
struct FeatureRoute {
  QString path;
  QString page;
  bool reachableSignedOut = false;
};

// A section of the home screen. `icon` names a TarnIcons property; `section` is the URL of the
// component shown while the tab is current (empty: the shell's "not available" state).
// `filters` are the filter names the tab accepts from a link or a request ("missed").
struct HomeTab {
  QString id;
  QString titleKey;
  QString icon;
  int order = 0;
  QString section;
  QStringList filters;
};

// An action the tray, menus and buttons can ask for; performing it shows `tab`. The shell's
// actions menu lists it under `titleKey` with its key sequence (`shortcut`, a portable text such
// as "Ctrl+N"); an entry without a title is left out of the menu, one without keys has none.
struct ShellActionEntry {
  QString id;
  QString tab;
  QString titleKey;
  QString shortcut;
};

// A feature's toasts for the home screen: while the home screen is shown it calls the source
// with the run's container and a `show` for the toast's text and key (a toast of the key shown
// takes its place); the source answers a stop.
using HomeToastSource = std::function<std::function<void()>(
    platform::ProviderContainer&, std::function<void(const QString& text, const QString& key)> show)>;

class FeatureRegistry {
 public:
  // The registry the app's features fill.
  static FeatureRegistry& instance();

  // A later registration of the same path, tab or action replaces the earlier one.
  void addRoute(FeatureRoute route);
  // A place a feature will fill: shown by the placeholder page until a route takes its path.
  void reserveRoute(const QString& path, bool reachableSignedOut = false);
  void addTab(HomeTab tab);
  void addAction(ShellActionEntry action);
  // The count a tab's badge shows (0 or less, or while it has no value: none). Another folder
  // than the tab's own may give it; a later one replaces the earlier.
  void addTabBadge(const QString& tab, const platform::FutureProvider<int>& count);
  // A counter the shell raises by one each time the tab comes into view, before its section
  // is built (so the section reads the raised value when it starts).
  void addTabShownCounter(const QString& tab, const platform::StateProvider<int>& counter);
  // Which outside links the dialer dials (tel:, sip: …): the shell keeps such a link for it until
  // it takes it, and takes one as a launch argument. A later registration replaces the earlier.
  void setDialLinks(std::function<bool(const QString& text)> dials);
  // A velk:// navigation link of a host that a feature owns ("velk://admin?tab=…"): the router
  // location it opens, or none to drop it. A later registration of the host replaces the earlier.
  void addLinkHost(const QString& host, std::function<std::optional<QString>(const QUrl& link)> location);
  // A sheet one feature shows for another below it (the call detail's wrap-up): a QML component
  // (full URL) with the opener's contract, by id. A later registration replaces the earlier.
  void addSheet(const QString& id, const QString& page) { sheets_.insert(id, page); }
  // "" while no feature brings the sheet (its opener then offers nothing).
  QString sheet(const QString& id) const { return sheets_.value(id); }
  void addHomeToasts(HomeToastSource source) { homeToasts_.push_back(std::move(source)); }
  const std::vector<HomeToastSource>& homeToasts() const { return homeToasts_; }

  // Routes in registration order, then the reserved paths no route has taken.
  const std::vector<FeatureRoute>& routes() const { return routes_; }
  std::vector<FeatureRoute> reservedRoutes() const;
  // Tabs by order, then id.
  std::vector<HomeTab> tabs() const;
  const HomeTab* findTab(const QString& id) const;
  const ShellActionEntry* findAction(const QString& id) const;
  // In the order of their tabs, then by id.
  std::vector<ShellActionEntry> actions() const;
  const platform::FutureProvider<int>* tabBadge(const QString& tab) const { return badges_.value(tab); }
  QList<const platform::StateProvider<int>*> tabShownCounters(const QString& tab) const {
    return shownCounters_.value(tab);
  }
  // False while no feature dials links.
  bool dialsLink(const QString& text) const { return dials_ && dials_(text); }
  // None when no feature owns the link's host (compared in lower case) or it refuses the link.
  std::optional<QString> linkLocation(const QUrl& link) const;

  FeatureTexts& texts() { return texts_; }
  const FeatureTexts& texts() const { return texts_; }
  SettingsRows& settingsRows() { return settingsRows_; }
  const SettingsRows& settingsRows() const { return settingsRows_; }
  RunContributions& run() { return run_; }
  const RunContributions& run() const { return run_; }

 private:
  FeatureTexts texts_;
  SettingsRows settingsRows_;
  RunContributions run_;
  std::vector<FeatureRoute> routes_;
  std::vector<FeatureRoute> reserved_;
  std::vector<HomeTab> tabs_;
  std::vector<ShellActionEntry> actions_;
  std::function<bool(const QString&)> dials_;
  QHash<QString, std::function<std::optional<QString>(const QUrl&)>> linkHosts_;
  QHash<QString, QString> sheets_;
  std::vector<HomeToastSource> homeToasts_;
  QHash<QString, const platform::FutureProvider<int>*> badges_;
  QHash<QString, QList<const platform::StateProvider<int>*>> shownCounters_;
};

// Runs a registration function against the app's registry during static initialisation.
struct FeatureRegistrar {
  explicit FeatureRegistrar(void (*registerFeature)(FeatureRegistry&)) { registerFeature(FeatureRegistry::instance()); }
};

}  // namespace tarn::shell

// TARN_FEATURE(name) { r.addRoute(...); ... } — the body is the feature's registration.
#define TARN_FEATURE(name)                                                                               \
  static void tarnRegisterFeature_##name(::tarn::shell::FeatureRegistry& r);                             \
  static const ::tarn::shell::FeatureRegistrar tarnFeatureRegistrar_##name(&tarnRegisterFeature_##name); \
  static void tarnRegisterFeature_##name(::tarn::shell::FeatureRegistry& r)
