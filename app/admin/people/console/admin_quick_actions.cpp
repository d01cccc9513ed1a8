/*
 * Builds the text of the allowed quick actions and keeps the operating system's copy in step with
 * the user's grants. The publisher sends it once when constructed, again when a change of the
 * permissions alters the text, and clears it at the end. Exceptions from the bridge are caught and
 * noted, so they reach neither the permission listener nor the destructor's caller.
 */
#include "app/admin/people/console/admin_quick_actions.h"

#include "app/platform/async/handled_failure.h"

#include <QtCore/QStringList>

namespace tarn::admin {

const platform::Provider<std::shared_ptr<AdminQuickActionBridge>> adminQuickActionBridgeProvider(
    QStringLiteral("adminQuickActionBridgeProvider"),
    [](platform::Ref&) -> std::shared_ptr<AdminQuickActionBridge> { return nullptr; });

QString adminQuickActionsText(const PermissionState& state, const QuickActionLabel& label) {
  QStringList pairs;
  for (AdminQuickAction a : types::allMembers<AdminQuickAction>()) {
    if (!adminTabAllowed(quickActionTab(a), state)) continue;
    const QString labelKey = a == AdminQuickAction::nightMode ? QStringLiteral("app.admin_more.qa_night_mode")
                                                              : QStringLiteral("app.admin_more.qa_on_call");
    pairs.append(quickActionKey(a) + u'=' + (label ? label(labelKey) : labelKey));
  }
  return pairs.join(u'|');
}

AdminQuickActionPublisher::AdminQuickActionPublisher(platform::ProviderContainer& container, QuickActionLabel label)
    : bridge_(container.read(adminQuickActionBridgeProvider)), label_(std::move(label)) {
  publish(container.read(types::permissionsProvider));
  subscription_ =
      container.listen(types::permissionsProvider, [this](const PermissionState& state) { publish(state); });
}

AdminQuickActionPublisher::~AdminQuickActionPublisher() {
  // Cancelled before the clear, so that a late change of the grants cannot publish again
  // afterwards.
  subscription_.cancel();
  if (!bridge_) return;
  try {
    bridge_->clear();
  } catch (...) {
    platform::noteHandledFailure("admin.quick-actions", "clearing the quick actions failed; the system keeps them");
  }
}

void AdminQuickActionPublisher::publish(const PermissionState& state) {
  const QString text = adminQuickActionsText(state, label_);
  // last_ starts empty, and so is the text when no action is allowed. The flag lets that first
  // empty text through; without it the system could keep actions published earlier.
  if (published_ && text == last_) return;
  published_ = true;
  last_ = text;
  if (!bridge_) return;
  try {
    bridge_->publish(text);
  } catch (...) {
    platform::noteHandledFailure("admin.quick-actions",
                                 "publishing the quick actions failed; the next change tries again");
  }
}

}  // namespace tarn::admin
