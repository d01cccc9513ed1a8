#pragma once
// The devices pages' states as QML types.
#include "app/admin/people/devices/admin_devices.h"
#include "app/admin/people/devices/admin_phone_setup.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class AdminPhoneSetupStateQml : public AdminPhoneSetupState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminPhoneSetupState)
 public:
  explicit AdminPhoneSetupStateQml(QObject* parent = nullptr) : AdminPhoneSetupState(parent) {}
};

class AdminExtensionDevicesStateQml : public AdminExtensionDevicesState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminExtensionDevicesState)
 public:
  explicit AdminExtensionDevicesStateQml(QObject* parent = nullptr) : AdminExtensionDevicesState(parent) {}
};

}  // namespace tarn::admin
