#pragma once
// The camera permission of this desktop: the portal's org.freedesktop.portal.Camera, whose
// answers the portal keeps in its permission store (table "devices", entry "camera"), and the
// system settings page where a refusal is taken back.
//   CameraAccess              what a scanner may do with the camera
//   CameraPermissionService   status (asks nobody), request (the system's prompt), openAppSettings
//   portalCameraPermissions   the portal's on the session bus; without a portal the camera is
//                             the device monitor's to refuse, so every answer is "granted"
//   cameraPermissionServiceProvider  the app's (tests override it)
// A refusal the store keeps ("no" for this app) is for good: the portal answers it without
// asking again, and only the system settings change it. Any other refusal may be asked again.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::platform::portal {

enum class CameraAccess { granted, refused, refusedForGood, noCamera };

class CameraPermissionService {
 public:
  virtual ~CameraPermissionService() = default;
  // The camera's state as far as it is known without asking the user.
  virtual QCoro::Task<CameraAccess> status() = 0;
  // Asks through the system's prompt where the system asks.
  virtual QCoro::Task<CameraAccess> request() = 0;
  // Opens the system's camera privacy page; false when this desktop has none to open.
  virtual QCoro::Task<bool> openAppSettings() = 0;
};

// `appIds`: the ids under which the portal may know this app ("" for an app outside a sandbox,
// and its desktop file's name).
std::shared_ptr<CameraPermissionService> portalCameraPermissions(QDBusConnection bus, QStringList appIds);

// The program and arguments that open the camera privacy page of the desktop named by
// XDG_CURRENT_DESKTOP; empty when it has none.
QStringList cameraSettingsCommand(const QString& currentDesktop);

extern const Provider<std::shared_ptr<CameraPermissionService>> cameraPermissionServiceProvider;

}  // namespace tarn::platform::portal
