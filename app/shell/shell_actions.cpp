#include "app/shell/shell_actions.h"

#include "app/registry/feature_registry.h"
#include "app/types/enums/text_form.h"

namespace tarn::shell {

const ShellActionRequest& ShellActionRequests::post(const QString& action) {
  state_ = ShellActionRequest{action, ++count_};
  const ShellActionRequest request = *state_;
  emit posted(request);
  return *state_;
}

QString ShellTarget::toString() const {
  return types::TextForm(u"ShellTarget").add(tab).add(action ? *action : QStringLiteral("null")).str();
}

std::optional<ShellTarget> shellTargetFor(const QString& action, const FeatureRegistry& registry) {
  const ShellActionEntry* entry = registry.findAction(action);
  if (!entry) return std::nullopt;
  return ShellTarget{entry->tab, action};
}

std::optional<ShellTarget> shellTargetFor(const QString& action) {
  return shellTargetFor(action, FeatureRegistry::instance());
}

}  // namespace tarn::shell
