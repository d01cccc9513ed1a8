/*
 * Turns the answers of a permission service and a host channel into the app's three statuses. One
 * permission, fullScreenIntent, goes through the channel for its status and settings page; the
 * others go through the service. Channel failures are absorbed here, while service failures travel
 * up through the awaited tasks until requestAppPermission catches them and answers none.
 */
#include "app/settings/permissions/app_permissions.h"

#include <QtCore/QDebug>

namespace tarn::settings {

using types::AppPermission;
using types::AppPermissionStatus;

// Partial grants count as granted. The split between denied and blocked matters later:
// requestAppPermission asks again for a denied permission but opens the settings for a blocked
// one.
std::optional<AppPermissionStatus> appPermissionStatusOf(PlatformPermissionStatus status) {
  switch (status) {
    case PlatformPermissionStatus::granted:
    case PlatformPermissionStatus::limited:
    case PlatformPermissionStatus::provisional:
      return AppPermissionStatus::granted;
    case PlatformPermissionStatus::denied:
      return AppPermissionStatus::denied;
    case PlatformPermissionStatus::permanentlyDenied:
    case PlatformPermissionStatus::restricted:
      return AppPermissionStatus::blocked;
    case PlatformPermissionStatus::unknown:
      break;
  }
  return std::nullopt;
}

namespace {
const QString kService = QStringLiteral("permission service");
}

// The co_return after the throw is never reached, but it makes the function a coroutine: the
// exception is kept in the task and surfaces at the caller's co_await. Without it the call itself
// would throw before any task existed.
QCoro::Task<PlatformPermissionStatus> NullPermissionService::status(AppPermission) {
  throw platform::ChannelNotImplemented(kService, QStringLiteral("status"));
  co_return PlatformPermissionStatus::unknown;
}

QCoro::Task<std::optional<PlatformPermissionStatus>> NullPermissionService::request(AppPermission) {
  throw platform::ChannelNotImplemented(kService, QStringLiteral("request"));
  co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> NullPermissionService::openAppSettings() {
  throw platform::ChannelNotImplemented(kService, QStringLiteral("openAppSettings"));
  co_return std::nullopt;
}

AppPermissions::AppPermissions(PermissionService& service, platform::ChannelHub& hub)
    : service_(service), channel_(QString::fromLatin1(kPermissionsChannel), hub) {}

QCoro::Task<AppPermissionStatus> AppPermissions::status(AppPermission permission) {
  if (permission == AppPermission::fullScreenIntent) {
    bool allowed = false;
    try {
      QCoro::Task<QVariant> asking = channel_.invoke(QStringLiteral("canUseFullScreenIntent"));
      const QVariant reply = co_await std::move(asking);
      // The type is tested first because QVariant::toBool also converts numbers and strings; a
      // reply of 1 or "true" therefore counts as not allowed.
      allowed = reply.typeId() == QMetaType::Bool && reply.toBool();
    } catch (const platform::ChannelError&) {
      // No handler, or the host failed: not allowed.
    }
    co_return allowed ? AppPermissionStatus::granted : AppPermissionStatus::denied;
  }
  QCoro::Task<PlatformPermissionStatus> asking = service_.status(permission);
  const PlatformPermissionStatus answer = co_await std::move(asking);
  const AppPermissionStatus mapped = appPermissionStatusOf(answer).value_or(AppPermissionStatus::denied);
  co_return mapped;
}

QCoro::Task<AppPermissionStatus> AppPermissions::request(AppPermission permission) {
  if (permission == AppPermission::fullScreenIntent) {
    // This permission has no request call, so asking means opening its settings page and then
    // reading the status. If the opening throws, the status is not read.
    QCoro::Task<void> opening = openSettingsFor(permission);
    co_await std::move(opening);
    QCoro::Task<AppPermissionStatus> asking = status(permission);
    const AppPermissionStatus now = co_await std::move(asking);
    co_return now;
  }
  QCoro::Task<std::optional<PlatformPermissionStatus>> asking = service_.request(permission);
  const std::optional<PlatformPermissionStatus> answer = co_await std::move(asking);
  // Two fallbacks meet here: no answer becomes the service's denied, and an answer of unknown maps
  // to none and then to denied. So limited gives granted, while none and unknown both give denied.
  const AppPermissionStatus mapped =
      appPermissionStatusOf(answer.value_or(PlatformPermissionStatus::denied)).value_or(AppPermissionStatus::denied);
  co_return mapped;
}

QCoro::Task<void> AppPermissions::openSettingsFor(AppPermission permission) {
  if (permission == AppPermission::fullScreenIntent) {
    bool opened = false;
    try {
      QCoro::Task<QVariant> opening = channel_.invoke(QStringLiteral("openFullScreenIntentSettings"));
      co_await std::move(opening);
      opened = true;
    } catch (const platform::ChannelError&) {
      // Not implemented here, or the host failed: the app's own page instead.
    }
    // The flag carries the outcome out of the handler, since C++ allows no co_await inside a catch
    // block and the fallback below has to await.
    if (opened) co_return;
  }
  QCoro::Task<std::optional<bool>> opening = service_.openAppSettings();
  co_await std::move(opening);
}

QCoro::Task<std::optional<AppPermissionStatus>> requestAppPermission(AppPermissions& permissions,
                                                                     AppPermission permission,
                                                                     std::optional<AppPermissionStatus> known) {
  std::optional<AppPermissionStatus> next;
  try {
    // Only a known blocked status takes this path, and it leaves next empty. An empty known
    // compares unequal, so a permission whose status was never read is requested.
    if (known == AppPermissionStatus::blocked) {
      // Asking again would show nothing: only the system settings can change it.
      QCoro::Task<void> opening = permissions.openSettingsFor(permission);
      co_await std::move(opening);
    } else {
      QCoro::Task<AppPermissionStatus> asking = permissions.request(permission);
      next = co_await std::move(asking);
    }
  } catch (const std::exception& e) {
    qInfo().noquote() << "[settings] the permission was not asked:" << e.what();
    next.reset();
  }
  const std::optional<AppPermissionStatus> result = next;
  co_return result;
}

}  // namespace tarn::settings
