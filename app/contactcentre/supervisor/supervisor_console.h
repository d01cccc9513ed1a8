#pragma once
// SupervisorConsoleState: route "/supervisor" (?tab=). The panels the user's scopes open, the one
// shown (the route's or the user's choice while allowed, else the first allowed; the fallback is
// not written back), the header (title, display name, role, user id once the profile is there),
// the three sections with their items and badges (WorkBadges), and the not-available phase for
// a user with no supervisor scope. Choosing the ring-group entry asks for its page instead.
// Texts under "app.supervisor_area." and "app.supervisor." go through the run's catalogue.
// Threading: event loop only.

#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "app/registry/console_nav.h"

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

// "app.supervisor_area." + key and "app.supervisor." + key.
QString supervisorText(const QString& key, const QVariantMap& args = {});
QString supervisorConsoleText(const QString& key, const QVariantMap& args = {});

// The navigation of the console for a set of scopes and badges (sections live, team, insights;
// an empty section is still passed).
QList<shell::ConsoleNavGroup> supervisorNavGroups(const types::PermissionState& permissions,
                                                  const WorkBadgeMap& badges);

class SupervisorConsoleState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(QString shownPanel READ shownPanel NOTIFY changed)
  Q_PROPERTY(QString contentKey READ contentKey NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
  Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
  Q_PROPERTY(QString headerRole READ headerRole NOTIFY changed)
  Q_PROPERTY(QString headerUserId READ headerUserId NOTIFY changed)
  Q_PROPERTY(QString menuQuery READ menuQuery WRITE setMenuQuery NOTIFY changed)
  Q_PROPERTY(bool menuNoMatch READ menuNoMatch NOTIFY changed)
  Q_PROPERTY(QObject* nav READ navObject CONSTANT)

 public:
  explicit SupervisorConsoleState(QObject* parent = nullptr);
  ~SupervisorConsoleState() override;

  QString tab() const { return tab_; }
  void setTab(const QString& tab);
  QString phase() const { return selectable().isEmpty() ? QStringLiteral("none") : QStringLiteral("frame"); }
  QString shownPanel() const;
  QString contentKey() const;
  QString title() const;
  QString headerTitle() const { return supervisorConsoleText(QStringLiteral("title")); }
  QString headerSubtitle() const { return displayName_; }
  QString headerRole() const;
  QString headerUserId() const { return userId_; }
  QString menuQuery() const { return menuQuery_; }
  void setMenuQuery(const QString& query);
  bool menuNoMatch() const;
  QObject* navObject();

  std::optional<SupervisorDestination> shown() const;
  QList<SupervisorDestination> selectable() const;

  Q_INVOKABLE void start();
  Q_INVOKABLE void refreshTexts() { rebuild(); }
  // panelRefreshInterval in milliseconds, 0 for none, for the panels other features bring.
  Q_INVOKABLE int panelRefreshMs();
  // A navigation item: a panel becomes the selection; the ring-group entry emits openPage.
  Q_INVOKABLE void select(const QString& name);

 signals:
  void changed();
  void openRingGroupReport();

 private:
  void rebuild();

  std::unique_ptr<shell::ConsoleNavModel> nav_;
  QString tab_;
  bool tabSet_ = false;
  std::optional<SupervisorDestination> selected_;
  QString menuQuery_;
  types::PermissionState permissions_;
  WorkBadgeMap badges_;
  QString displayName_;
  QString userId_;
  bool started_ = false;
};

}  // namespace tarn::contactcentre
