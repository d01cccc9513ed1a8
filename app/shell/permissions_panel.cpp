#include "app/shell/permissions_panel.h"

#include "app/types/enums/enum_traits.h"

namespace tarn::shell {

using types::AppPermission;
using types::AppPermissionStatus;

DesktopPermissionAnswer desktopPermissionAnswer(AppPermission permission, DesktopFacility facility) {
  const QString base = QStringLiteral("app.onboarding.permissions.") + types::memberName(permission) + u'.';
  switch (facility) {
    case DesktopFacility::present:
      return {AppPermissionStatus::granted, base + QStringLiteral("present")};
    case DesktopFacility::absent:
      return {AppPermissionStatus::denied, base + QStringLiteral("absent")};
    case DesktopFacility::unknown:
      break;
  }
  return {AppPermissionStatus::denied, base + QStringLiteral("unknown")};
}

QList<AppPermission> desktopPermissions() { return {AppPermission::microphone, AppPermission::notifications}; }

PermissionsPanelState::PermissionsPanelState(Deps deps, QObject* parent, platform::AppLifecycleHub* hub)
    : platform::ScreenState(QStringLiteral("PermissionsPanel"), parent), hub_(hub), deps_(std::move(deps)) {
  setKept(QStringLiteral("pending"), deps_.onboardingDue);
  rows_ = new PermissionRowModel(
      [](const PermissionRow& r) { return r.key; },
      {platform::listRole("permission", &PermissionRow::key), platform::listRole("titleKey", &PermissionRow::titleKey),
       platform::listRole("status", &PermissionRow::status), platform::listRole("statusKey", &PermissionRow::statusKey),
       platform::listRole("meaningKey", &PermissionRow::meaningKey), platform::listRole("tone", &PermissionRow::tone)},
      this);
}

PermissionsPanelState::~PermissionsPanelState() { end(); }

void PermissionsPanelState::onStart() {
  checkAll();
  observeLifecycle(
      QStringLiteral("recheckOnReturn"),
      [this](platform::AppLifecycle l) {
        if (l == platform::AppLifecycle::resumed) checkAll();
      },
      hub_);
}

AppPermissionStatus PermissionsPanelState::status(AppPermission permission) const {
  return statuses_.value(int(permission), AppPermissionStatus::denied);
}

void PermissionsPanelState::checkAll() {
  if (phase() == platform::ScreenPhase::ended) return;
  QList<PermissionRow> rows;
  for (AppPermission p : desktopPermissions()) {
    const DesktopFacility fact = deps_.probe ? deps_.probe(p) : DesktopFacility::unknown;
    const DesktopPermissionAnswer answer = desktopPermissionAnswer(p, fact);
    statuses_.insert(int(p), answer.status);
    const QString name = types::memberName(p);
    const QString status = types::memberName(answer.status);
    rows.append(
        {name, QStringLiteral("app.onboarding.permissions.") + name, status,
         QStringLiteral("app.onboarding.permissions.status.") + status, answer.meaningKey,
         answer.status == AppPermissionStatus::granted ? QStringLiteral("success") : QStringLiteral("warning")});
  }
  rows_->setItems(rows);
  QVariantMap kept;
  for (const PermissionRow& r : rows) kept.insert(r.key, r.status);
  setKept(QStringLiteral("statuses"), kept);
  if (!checked_) {
    checked_ = true;
    emit checkedChanged();
  }
}

void PermissionsPanelState::request(const QString& permission) {
  (void)permission;
  checkAll();
}

void PermissionsPanelState::finish() {
  if (ended_) return;
  ended_ = true;
  if (deps_.endOnboarding) deps_.endOnboarding();
}

}  // namespace tarn::shell
