#pragma once
// The state of route "/admin": which tabs the user's grants allow (with the effective system
// scopes), which one is shown, and the frame around it.
//   phase "none"    no tab allowed (also while the grants load): the not-available notice
//   phase "single"  one tab: a plain page titled with its label
//   phase "frame"   two or more: the console frame with header, grouped navigation and badge
// The selected tab is the route's `tab` (exact name) or the user's choice; while it is not
// allowed the first allowed tab shows, and it shows again once allowed (a grant given back).
// Texts: labels go through the lookup QML hands in (setLabelLookup: function(key, count)); without
// one the keys are shown.
// Threading: event loop only.

#include "app/admin/people/console/admin_gate.h"
#include "app/platform/state/view_model.h"
#include "app/registry/console_nav.h"

#include <QtCore/QString>
#include <QtQml/QJSValue>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::admin {

class AdminConsoleState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
  Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(QString shownTab READ shownTab NOTIFY changed)
  Q_PROPERTY(QString shownPageKey READ shownPageKey NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
  Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
  Q_PROPERTY(QString headerRole READ headerRole NOTIFY changed)
  Q_PROPERTY(QString headerUserId READ headerUserId NOTIFY changed)
  Q_PROPERTY(int alertsCount READ alertsCount NOTIFY changed)
  Q_PROPERTY(QString menuQuery READ menuQuery WRITE setMenuQuery NOTIFY changed)
  Q_PROPERTY(bool menuNoMatch READ menuNoMatch NOTIFY changed)
  Q_PROPERTY(QObject* nav READ navObject CONSTANT)

 public:
  using LabelLookup = std::function<QString(const QString& key, const QVariantMap& args)>;

  explicit AdminConsoleState(QObject* parent = nullptr);
  ~AdminConsoleState() override;

  QString tab() const { return selected_ ? adminTabName(*selected_) : routeTab_; }
  void setTab(const QString& name);
  QString filter() const { return filter_; }
  void setFilter(const QString& filter);
  QString phase() const;
  QString shownTab() const;
  QString shownPageKey() const;
  QString title() const;
  QString headerTitle() const { return label(QStringLiteral("app.admin.title")); }
  QString headerSubtitle() const { return identity_ ? identity_->subtitle() : QString(); }
  QString headerRole() const { return label(adminRoleLabelKey(permissions_, identity_)); }
  QString headerUserId() const { return userId_; }
  int alertsCount() const { return alertsAllowed() ? alertsCount_ : 0; }
  QString menuQuery() const { return menuQuery_; }
  void setMenuQuery(const QString& query);
  bool menuNoMatch() const;
  QObject* navObject();
  shell::ConsoleNavModel& navModel() { return *nav_; }

  QList<AdminDestination> allowedTabs() const { return adminTabsFor(permissions_, systemScopes_); }
  std::optional<AdminDestination> shown() const;

  void setLabelLookup(LabelLookup lookup);
  Q_INVOKABLE void setLabelLookup(const QJSValue& lookup);
  // The texts changed (another language, the server's texts).
  Q_INVOKABLE void refreshTexts();
  Q_INVOKABLE void start();
  Q_INVOKABLE void selectTab(const QString& name);

 signals:
  void changed();

 private:
  QString label(const QString& key, const QVariantMap& args = {}) const;
  bool alertsAllowed() const;
  void rebuild();

  std::unique_ptr<shell::ConsoleNavModel> nav_;
  LabelLookup lookup_;
  QString routeTab_;
  std::optional<AdminDestination> selected_;
  QString filter_;
  QString menuQuery_;
  PermissionState permissions_;
  QSet<QString> systemScopes_;
  std::optional<AdminIdentity> identity_;
  QString userId_;
  int alertsCount_ = 0;
  bool started_ = false;
};

}  // namespace tarn::admin
