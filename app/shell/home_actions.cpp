/*
 * Turns posted shell action requests into a shown section and an action name for it to read. A
 * request is resolved against the registry and must lead to a tab the home shell has; the pending
 * action, the counter and the last target are then updated before one change signal. Requests that
 * arrive before the home shell has started are dropped, not queued.
 */
#include "app/shell/home_actions.h"

#include "app/registry/feature_registry.h"
#include "app/shell/home_shell.h"

#include <QtCore/QDebug>

namespace tarn::shell {

HomeActions::HomeActions(HomeShellState& home, const FeatureRegistry& registry)
    : QObject(&home), home_(home), registry_(registry) {}

QVariantList HomeActions::entries() const {
  QVariantList out;
  for (const ShellActionEntry& a : registry_.actions()) {
    if (a.titleKey.isEmpty() || !home_.hasTab(a.tab)) continue;
    out.append(QVariantMap{{QStringLiteral("id"), a.id},
                           {QStringLiteral("titleKey"), a.titleKey},
                           {QStringLiteral("shortcut"), a.shortcut}});
  }
  return out;
}

void HomeActions::follow(ShellActionRequests& actions) {
  connect(&actions, &ShellActionRequests::posted, this, [this](const ShellActionRequest& request) {
    if (home_.started()) perform(request);
  });
}

void HomeActions::perform(const ShellActionRequest& request) {
  const std::optional<ShellTarget> target = shellTargetFor(request.action, registry_);
  if (!target || !home_.hasTab(target->tab)) {
    qInfo().noquote() << "[shell] action ignored: none registered as" << request.action;
    return;
  }
  qInfo().noquote() << "[shell] action" << target->toString();
  lastTarget_ = target;
  // The section is shown before the action is handed over, so listeners of changed() find the
  // target section already current.
  home_.showForAction(target->tab);
  pending_ = target->action;
  ++requests_;
  emit changed();
}

}  // namespace tarn::shell
