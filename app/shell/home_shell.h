#pragma once
// The main navigation shell: its sections (the home tabs the features registered, by order),
// the current one, tab requests from elsewhere (tray, links, notifications), the page opened
// inside a section and the last section, remembered under "velk.last_shell_tab". Its parts:
// the shell actions (home.actions, home_actions.h) and the tabs' badges and the features'
// toasts (home.notices, home_notices.h).
// The state object of the screen "HomeShell": its configuration is {tab, filter} (a tab request
// from the route); a change that carries a different request applies it.
// Threading: event loop only.

#include "app/platform/screens/screen_state.h"
#include "app/registry/feature_registry.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace tarn::shell {

inline constexpr const char* kLastShellTabKey = "velk.last_shell_tab";

struct HomeTabRequest {
  QString tab;
  std::optional<QString> filter;
  bool operator==(const HomeTabRequest&) const = default;
};

// "/home?tab=calls&filter=missed" -> a request; none when the query names no registered tab.
// A filter the tab does not take is dropped.
std::optional<HomeTabRequest> homeTabRequestFromQuery(const QString& tab, const QString& filter,
                                                      const FeatureRegistry& registry = FeatureRegistry::instance());

struct NumberedTabRequest {
  HomeTabRequest request;
  quint64 number = 0;
};

// Posts tab requests with an increasing number, so that the same request twice is seen twice.
class HomeTabRequestNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void request(HomeTabRequest request);
  // Kept for the next home screen to start (one that is shown now does not take it).
  void keepForNext(HomeTabRequest request);
  const std::optional<NumberedTabRequest>& state() const { return state_; }
  // The request when it is newer than the taken mark (which then rises to it); else none.
  std::optional<HomeTabRequest> take();
  void markTaken(const NumberedTabRequest& request);

 signals:
  void requested();

 private:
  std::optional<NumberedTabRequest> state_;
  quint64 next_ = 0;
  quint64 taken_ = 0;
};

class HomeActions;
class HomeNotices;

class HomeShellState : public platform::ScreenState {
  Q_OBJECT
  Q_MOC_INCLUDE("app/shell/home_actions.h")
  Q_MOC_INCLUDE("app/shell/home_notices.h")
  Q_PROPERTY(QString currentTab READ currentTab NOTIFY currentTabChanged)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentTabChanged)
  Q_PROPERTY(QStringList tabs READ tabIds CONSTANT)
  // Each tab as {id, titleKey, icon, section}; `section` empty when the tab brings none.
  Q_PROPERTY(QVariantList tabEntries READ tabEntries CONSTANT)
  Q_PROPERTY(QVariantMap currentEntry READ currentEntry NOTIFY currentTabChanged)
  // The shell actions: the menu's entries and the action handed to the section.
  Q_PROPERTY(tarn::shell::HomeActions* actions READ actions CONSTANT)
  Q_PROPERTY(bool pickedHere READ pickedHere NOTIFY currentTabChanged)
  Q_PROPERTY(QString pendingFilter READ pendingFilterName NOTIFY filterHandedOn)
  Q_PROPERTY(int filterRequests READ filterRequests NOTIFY filterHandedOn)
  // The tabs' badges and the features' toasts.
  Q_PROPERTY(tarn::shell::HomeNotices* notices READ notices CONSTANT)
  // The location of the page opened inside the current section ("" while the section shows).
  Q_PROPERTY(QString openedLocation READ openedLocation NOTIFY currentTabChanged)

 public:
  using LoadLastTab = std::function<QCoro::Task<std::optional<QString>>()>;
  using SaveLastTab = std::function<void(const QString&)>;

  HomeShellState(HomeTabRequestNotifier& requests, LoadLastTab load, SaveLastTab save,
                 const FeatureRegistry& registry = FeatureRegistry::instance(), QObject* parent = nullptr);

  ~HomeShellState() override;

  // Starts on the route's request, else the remembered section, else the first tab; then
  // follows the tab requests. Completes once the remembered section has been read. (start()
  // alone takes the request from the configuration.)
  using platform::ScreenState::start;
  QCoro::Task<void> start(std::optional<HomeTabRequest> routeRequest);
  static QVariantMap configFor(const std::optional<HomeTabRequest>& request);

  const QString& currentTab() const { return current_; }
  int currentIndex() const;
  QStringList tabIds() const;
  QVariantList tabEntries() const;
  QVariantMap currentEntry() const;
  const std::vector<HomeTab>& tabs() const { return tabs_; }
  bool hasTab(const QString& id) const { return find(id) != nullptr; }
  // Whether the remembered section has been read and the first section shown.
  bool started() const { return started_; }
  bool pickedHere() const { return pickedHere_; }
  const QSet<QString>& visited() const { return visited_; }
  const std::optional<QString>& pendingFilter() const { return pendingFilter_; }
  QString pendingFilterName() const { return pendingFilter_.value_or(QString()); }
  int filterRequests() const { return filterRequests_; }

  HomeActions* actions() const { return actions_; }
  HomeNotices* notices() const { return notices_; }

  // The user picked a section (by its tab id); an unknown id is ignored.
  Q_INVOKABLE void select(const QString& tab);
  void applyTabRequest(const HomeTabRequest& request);
  // Shows the section an action goes to (the focus leaves the section shown first); an
  // unknown id is ignored.
  void showForAction(const QString& tab);
  // A page opened inside the current section in place of the section's own page: the current
  // entry names it as its `section`, with `location` and the page's `props`; the page takes
  // the entry as `tab`. A new location always gives a new page; showing a section (the same
  // one too) closes it.
  Q_INVOKABLE void openPage(const QString& location, const QString& pageUrl, const QVariantMap& props = {});
  Q_INVOKABLE void closePage();
  QString openedLocation() const { return opened_ ? opened_->location : QString(); }

 signals:
  void currentTabChanged();
  void filterHandedOn();
  void focusDropRequested();
  // A section became visible, or was asked for again while visible (its lists refresh).
  void tabShown(const QString& tab);
  void ready();

 protected:
  void onStart() override;
  void onChange(const QVariantMap& previous) override;

 private:
  QCoro::Task<void> run(std::optional<HomeTabRequest> routeRequest);
  std::optional<HomeTabRequest> requestFrom(const QVariantMap& config) const;
  const HomeTab* find(const QString& id) const;
  void show(const QString& tab);
  void shownAgain(const QString& tab);

  HomeTabRequestNotifier& requests_;
  LoadLastTab load_;
  SaveLastTab save_;
  const FeatureRegistry& registry_;
  std::vector<HomeTab> tabs_;
  QString current_;
  QSet<QString> visited_;
  std::optional<QString> lastPicked_;
  bool pickedHere_ = false;
  std::optional<QString> pendingFilter_;
  int filterRequests_ = 0;
  bool started_ = false;
  std::optional<std::optional<HomeTabRequest>> givenRequest_;
  struct OpenedPage {
    QString location;
    QString url;
    QVariantMap props;
  };
  std::optional<OpenedPage> opened_;
  HomeActions* actions_ = nullptr;  // a child
  HomeNotices* notices_ = nullptr;  // a child
};

}  // namespace tarn::shell
