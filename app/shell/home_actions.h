#pragma once
// HomeActions: the features' shell actions on the home screen (home.actions in QML): the ones
// with a title for the actions menu and keys, and the posted action the shown section is handed
// (pendingAction, with a counter that tells repeats apart).
// Threading: event loop only.

#include "app/shell/shell_actions.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <optional>

namespace tarn::shell {

class FeatureRegistry;
class HomeShellState;

class HomeActions : public QObject {
  Q_OBJECT
  // The actions the features registered with a title, as {id, titleKey, shortcut}.
  Q_PROPERTY(QVariantList entries READ entries CONSTANT)
  Q_PROPERTY(QString pendingAction READ pendingActionName NOTIFY changed)
  Q_PROPERTY(int requests READ requests NOTIFY changed)

 public:
  HomeActions(HomeShellState& home, const FeatureRegistry& registry);

  QVariantList entries() const;
  const std::optional<QString>& pendingAction() const { return pending_; }
  QString pendingActionName() const { return pending_.value_or(QString()); }
  int requests() const { return requests_; }
  const std::optional<ShellTarget>& lastTarget() const { return lastTarget_; }

  // Performs every action posted from now on, once the home shell has started.
  void follow(ShellActionRequests& actions);
  // Shows the action's section and hands the action to it; an action no feature registered
  // is ignored.
  void perform(const ShellActionRequest& request);

 signals:
  // An action was handed to the section.
  void changed();

 private:
  HomeShellState& home_;
  const FeatureRegistry& registry_;
  std::optional<QString> pending_;
  int requests_ = 0;
  std::optional<ShellTarget> lastTarget_;
};

}  // namespace tarn::shell
