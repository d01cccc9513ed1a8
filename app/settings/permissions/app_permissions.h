#pragma once
// The app's run-time permissions: their status, their request and the system settings page of
// each. A mobile host answers them through its permission service and, for full-screen call
// notifications, the host channel "com.quorvane.velk/permissions"; this desktop host serves
// neither, so the null permission service fails every call and the full-screen permission
// counts as denied.
//   appPermissionStatusOf   the service's statuses in the app's three (none for anything else)
//   AppPermissions          status, request, openSettingsFor over the service and the channel
//   requestAppPermission    a permissions page's row action: a blocked permission opens its
//                           settings page, any other is requested; failures are swallowed
// Threading: event loop only.

#include "app/platform/channels/channels.h"
#include "app/types/enums/platform_call_enums.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::settings {

inline constexpr const char* kPermissionsChannel = "com.quorvane.velk/permissions";

// What an operating system's permission service answers for one permission.
enum class PlatformPermissionStatus { granted, limited, provisional, denied, permanentlyDenied, restricted, unknown };
std::optional<types::AppPermissionStatus> appPermissionStatusOf(PlatformPermissionStatus status);

// The operating system's permission service (none on the desktop).
class PermissionService {
 public:
  virtual ~PermissionService() = default;
  virtual QCoro::Task<PlatformPermissionStatus> status(types::AppPermission permission) = 0;
  // The status the request ended with; none when the service named none for it.
  virtual QCoro::Task<std::optional<PlatformPermissionStatus>> request(types::AppPermission permission) = 0;
  // Whether the app's page of the system settings opened; none: no reply.
  virtual QCoro::Task<std::optional<bool>> openAppSettings() = 0;
};

// The desktop's: every call fails as a channel without a handler does.
class NullPermissionService : public PermissionService {
 public:
  QCoro::Task<PlatformPermissionStatus> status(types::AppPermission permission) override;
  QCoro::Task<std::optional<PlatformPermissionStatus>> request(types::AppPermission permission) override;
  QCoro::Task<std::optional<bool>> openAppSettings() override;
};

class AppPermissions {
 public:
  AppPermissions(PermissionService& service, platform::ChannelHub& hub);

  QCoro::Task<types::AppPermissionStatus> status(types::AppPermission permission);
  QCoro::Task<types::AppPermissionStatus> request(types::AppPermission permission);
  // A failure of the service's settings call reaches the caller.
  QCoro::Task<void> openSettingsFor(types::AppPermission permission);

 private:
  PermissionService& service_;
  platform::MethodChannel channel_;
};

// The row action of a permissions page: `known` is the status the page shows for it. Gives the
// status to show next, or none (the settings page was opened, or something failed).
QCoro::Task<std::optional<types::AppPermissionStatus>> requestAppPermission(
    AppPermissions& permissions, types::AppPermission permission, std::optional<types::AppPermissionStatus> known);

}  // namespace tarn::settings
