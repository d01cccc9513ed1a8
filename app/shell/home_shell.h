#pragma once
// The main navigation shell: its sections (calls, messages, people, keypad), the current one,
// tab requests from elsewhere (tray, links, notifications) and the last section, remembered
// under "velk.last_shell_tab".
// Threading: event loop only.

#include "app/shell/shell_actions.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::shell {

inline constexpr const char* kLastShellTabKey = "velk.last_shell_tab";

struct HomeTabRequest {
  types::ShellTab tab = types::ShellTab::calls;
  std::optional<types::CallsSegment> filter;
  bool operator==(const HomeTabRequest&) const = default;
};

// "/home?tab=calls&filter=missed" -> a request; none when the query names no valid tab.
std::optional<HomeTabRequest> homeTabRequestFromQuery(const QString& tab, const QString& filter);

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

class HomeShellState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString currentTab READ currentTabName NOTIFY currentTabChanged)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentTabChanged)
  Q_PROPERTY(QStringList tabs READ tabNames CONSTANT)
  Q_PROPERTY(bool pickedHere READ pickedHere NOTIFY currentTabChanged)
  Q_PROPERTY(QString pendingFilter READ pendingFilterName NOTIFY filterHandedOn)
  Q_PROPERTY(int filterRequests READ filterRequests NOTIFY filterHandedOn)
  Q_PROPERTY(QString pendingAction READ pendingActionName NOTIFY actionHandedOn)
  Q_PROPERTY(int actionRequests READ actionRequests NOTIFY actionHandedOn)

 public:
  using LoadLastTab = std::function<QCoro::Task<std::optional<QString>>()>;
  using SaveLastTab = std::function<void(const QString&)>;

  HomeShellState(HomeTabRequestNotifier& requests, LoadLastTab load, SaveLastTab save, QObject* parent = nullptr);

  // Starts on the route's request, else the remembered section, else calls; then follows
  // the tab requests. Completes once the remembered section has been read.
  QCoro::Task<void> start(std::optional<HomeTabRequest> routeRequest);

  types::ShellTab currentTab() const { return current_; }
  QString currentTabName() const { return types::memberName(current_); }
  int currentIndex() const;
  static QStringList tabNames();
  bool pickedHere() const { return pickedHere_; }
  const QSet<types::ShellTab>& visited() const { return visited_; }
  std::optional<types::CallsSegment> pendingFilter() const { return pendingFilter_; }
  QString pendingFilterName() const { return pendingFilter_ ? types::memberName(*pendingFilter_) : QString(); }
  int filterRequests() const { return filterRequests_; }

  std::optional<types::ShellAction> pendingAction() const { return pendingAction_; }
  QString pendingActionName() const { return pendingAction_ ? types::memberName(*pendingAction_) : QString(); }
  int actionRequests() const { return actionRequests_; }
  const std::optional<ShellTarget>& lastTarget() const { return lastTarget_; }

  // The user picked a section (by its member name); an unknown name is ignored.
  Q_INVOKABLE void select(const QString& tab);
  void applyTabRequest(const HomeTabRequest& request);
  // Performs every action posted from now on, once the shell has started.
  void followActions(ShellActionRequests& actions);
  // Shows the action's section and hands the action to it (a counter tells repeats apart).
  void performAction(const ShellActionRequest& request);
  // The keypad section puts the recents beside the keypad from this available width on.
  static constexpr qreal kKeypadSplitWidth = 680;
  Q_INVOKABLE static bool keypadSplit(qreal availableWidth) { return availableWidth >= kKeypadSplitWidth; }

 signals:
  void currentTabChanged();
  void filterHandedOn();
  void actionHandedOn();
  void focusDropRequested();
  // The calls section became visible: its recents refresh after the next frame.
  void callsTabShown();

 private:
  void show(types::ShellTab tab);

  HomeTabRequestNotifier& requests_;
  LoadLastTab load_;
  SaveLastTab save_;
  types::ShellTab current_ = types::ShellTab::calls;
  QSet<types::ShellTab> visited_;
  std::optional<types::ShellTab> lastPicked_;
  bool pickedHere_ = false;
  std::optional<types::CallsSegment> pendingFilter_;
  int filterRequests_ = 0;
  std::optional<types::ShellAction> pendingAction_;
  int actionRequests_ = 0;
  std::optional<ShellTarget> lastTarget_;
  bool started_ = false;
};

}  // namespace tarn::shell
