#pragma once
// The places features plug into the shell. Each feature library registers what it brings from
// a registrar at namespace scope in one of its .cpp files:
//
//   TARN_FEATURE(calls) {
//     r.addRoute({"/calls/:id", "qrc:/Tarn/CallPage.qml"});
//     r.addTab({"calls", "app.shell.tab.calls", "history", 10, "qrc:/Tarn/CallsSection.qml"});
//   }
//
// App takes every feature library whole, so the registrars run before main(). The shell reads
// the registry when it builds its router and home screen, and starts the features' session
// parts (r.addSessionPart) once it has its state container; nothing in the shell names a feature.
// Tests may fill a registry of their own (or the global one) through the same calls.
// Threading: filled before the event loop starts; read on the event loop (the texts may also be
// merged on a warm-up thread: prepareTexts).

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarn::platform {
template <typename T>
class FutureProvider;
template <typename T>
class StateProvider;
class Override;
class ProviderContainer;
}  // namespace tarn::platform
namespace tarn::core {
class AccountServices;
}  // namespace tarn::core
namespace tarn::auth {
struct DiagnosisInputs;
}  // namespace tarn::auth
namespace QCoro {
template <typename T>
class Task;
}  // namespace QCoro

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

// The headings of the settings hub, in display order.
enum class SettingsGroup { calls, phone, work, account, advanced };

// How a settings row opens: a page by its route, a sub-page by its route (the hub opens it as a
// page of its own, or in the detail pane under "me/<id>"), or a control shown in place (`control`).
enum class SettingsRowKind { link, page, control };

struct SettingsEntry {
  QString id;
  QString titleKey;
  QString route;
  int order = 0;
  // Asked each time the settings are listed; none: always listed.
  std::function<bool(platform::ProviderContainer&)> shownWhen = {};
  // The text key of the line under the title (a current value), asked the same way; none: no line.
  std::function<QString(platform::ProviderContainer&)> subtitleKey = {};
  SettingsGroup group = SettingsGroup::advanced;
  // The line under the title that the search matches ("" none) and the search words (lower case).
  QString hintKey = {};
  QString keywords = {};
  // Listed only while searching (reachable from a sub-page); asked each build when searchOnlyWhen is set.
  bool searchOnly = false;
  std::function<bool(platform::ProviderContainer&)> searchOnlyWhen = {};
  // Not listed while searching (a sub-page whose contents are entries of their own).
  bool hiddenWhileSearching = false;
  SettingsRowKind kind = SettingsRowKind::link;
  // kind control: the QML component (full URL) shown in place.
  QString control = {};
  // Ids of other registrations this one takes the place of (its own id included), whatever the
  // order the registrations run in; the replaced ones stay readable through replacedSetting().
  QStringList replaces = {};
};

class SessionPart;
struct RunServices;

// A feature's toasts for the home screen: while the home screen is shown it calls the source
// with the run's container and a `show` for the toast's text and key (a toast of the key shown
// takes its place); the source answers a stop.
using HomeToastSource = std::function<std::function<void()>(
    platform::ProviderContainer&, std::function<void(const QString& text, const QString& key)> show)>;

// A feature's services for the run (session_part.h). `overrides` (optional) replaces providers
// of the run's container before it is built; `make` (optional) starts the feature's part once
// the container exists. Parts start by order (lower first), then id.
struct SessionPartEntry {
  QString id;
  int order = 0;
  std::function<std::vector<platform::Override>(const RunServices&)> overrides;
  std::function<std::unique_ptr<SessionPart>(platform::ProviderContainer&, const RunServices&)> make;
};

// What a feature undoes on an account's server when the account is removed here (the SIP
// device registered for this installation), over the shell's account services.
using AccountRemoval = std::function<QCoro::Task<void>(core::AccountServices&, QString accountId)>;
// What a feature adds to the diagnostics page's inputs: its own reads of the active account.
// `keep` keeps the account services alive while the reads run.
using DiagnosisSource =
    std::function<void(auth::DiagnosisInputs&, core::AccountServices&, const std::shared_ptr<void>& keep)>;

class FeatureRegistry {
 public:
  // The registry the app's features fill.
  static FeatureRegistry& instance();

  // A later registration of the same path, tab, action or settings id replaces the earlier one.
  void addRoute(FeatureRoute route);
  // A place a feature will fill: shown by the placeholder page until a route takes its path.
  void reserveRoute(const QString& path, bool reachableSignedOut = false);
  void addTab(HomeTab tab);
  void addAction(ShellActionEntry action);
  void addSetting(SettingsEntry entry);
  // Texts a feature brings for keys the shipped catalogue does not have yet, by language tag
  // ("en" is the fallback for every language). A table given as a function is built when a text
  // is first asked for, not while the program loads (features register before main()).
  using TextTable = QHash<QString, QString> (*)();
  void addTexts(const QString& languageTag, TextTable texts);
  void addTexts(const QString& languageTag, const QHash<QString, QString>& texts);
  // Builds and merges the tables given so far; safe on another thread while the event loop reads
  // texts (the app's start does it on a warm-up thread).
  void prepareTexts() const;
  // The count a tab's badge shows (0 or less, or while it has no value: none). Another folder
  // than the tab's own may give it; a later one replaces the earlier.
  void addTabBadge(const QString& tab, const platform::FutureProvider<int>& count);
  // A counter the shell raises by one each time the tab comes into view, before its section
  // is built (so the section reads the raised value when it starts).
  void addTabShownCounter(const QString& tab, const platform::StateProvider<int>& counter);
  // A feature's services for the run (see SessionPartEntry).
  void addSessionPart(SessionPartEntry part);
  // Run in registration order, each awaited, before an account's keys go.
  void addAccountRemoval(AccountRemoval removal);
  // Applied in registration order to each diagnosis the page runs.
  void addDiagnosisSource(DiagnosisSource source);
  // Which outside links the dialer dials (tel:, sip: …): the shell keeps such a link for it until
  // it takes it, and takes one as a launch argument. A later registration replaces the earlier.
  void setDialLinks(std::function<bool(const QString& text)> dials);
  // A velk:// navigation link of a host that a feature owns ("velk://admin?tab=…"): the router
  // location it opens, or none to drop it. A later registration of the host replaces the earlier.
  void addLinkHost(const QString& host, std::function<std::optional<QString>(const QUrl& link)> location);
  // Providers a page opened for another saved account must build afresh inside that account's
  // scope (AccountScope): the account's lists that read the scope's API client.
  void addAccountScoped(std::function<std::vector<platform::Override>()> overrides);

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
  // Tabs and settings entries by order, then id.
  std::vector<HomeTab> tabs() const;
  const HomeTab* findTab(const QString& id) const;
  const ShellActionEntry* findAction(const QString& id) const;
  // In the order of their tabs, then by id.
  std::vector<ShellActionEntry> actions() const;
  std::vector<SettingsEntry> settings() const;
  // A registration another one replaced (its condition is then the owning feature's word), or null.
  const SettingsEntry* replacedSetting(const QString& id) const;
  // The feature text of a key for a language ("de-CH" looks in "de-CH", "de", then "en").
  std::optional<QString> text(const QString& key, const QString& languageTag) const;
  QStringList textKeys() const;
  const platform::FutureProvider<int>* tabBadge(const QString& tab) const { return badges_.value(tab); }
  QList<const platform::StateProvider<int>*> tabShownCounters(const QString& tab) const {
    return shownCounters_.value(tab);
  }
  // "<language> <key>" for each key that two registrations gave different texts: which one shows
  // would depend on the order features happen to register in.
  QStringList textClashes() const;
  // The session parts by order, then id.
  std::vector<SessionPartEntry> sessionParts() const;
  const std::vector<AccountRemoval>& accountRemovals() const { return removals_; }
  const std::vector<DiagnosisSource>& diagnosisSources() const { return diagnosisSources_; }
  std::vector<platform::Override> accountScopedOverrides() const;
  // False while no feature dials links.
  bool dialsLink(const QString& text) const { return dials_ && dials_(text); }
  // None when no feature owns the link's host (compared in lower case) or it refuses the link.
  std::optional<QString> linkLocation(const QUrl& link) const;

 private:
  std::vector<FeatureRoute> routes_;
  std::vector<FeatureRoute> reserved_;
  std::vector<HomeTab> tabs_;
  std::vector<ShellActionEntry> actions_;
  std::vector<SettingsEntry> settings_;
  std::vector<SettingsEntry> replacedSettings_;
  std::vector<SessionPartEntry> sessionParts_;
  std::vector<AccountRemoval> removals_;
  std::vector<DiagnosisSource> diagnosisSources_;
  std::vector<std::function<std::vector<platform::Override>()>> accountScoped_;
  std::function<bool(const QString&)> dials_;
  QHash<QString, std::function<std::optional<QString>(const QUrl&)>> linkHosts_;
  // Tables not merged yet, in registration order (merged on the first read of the texts).
  struct PendingTexts {
    QString languageTag;
    TextTable table = nullptr;
    QHash<QString, QString> texts;
  };
  void mergePendingTexts() const;
  void mergeTexts(const QString& languageTag, const QHash<QString, QString>& texts) const;
  mutable std::vector<PendingTexts> pendingTexts_;
  mutable QHash<QString, QHash<QString, QString>> texts_;  // language tag -> key -> text
  QHash<QString, QString> sheets_;
  std::vector<HomeToastSource> homeToasts_;
  mutable QStringList clashes_;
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
