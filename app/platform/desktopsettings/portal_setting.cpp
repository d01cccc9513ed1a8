#include "app/platform/desktopsettings/portal_setting.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusVariant>

namespace tarn::platform {

QVariant portalSettingValue(QVariant value) {
  for (int i = 0; i < 3; ++i) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
      value = value.value<QDBusVariant>().variant();
      continue;
    }
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
      const QDBusArgument arg = value.value<QDBusArgument>();
      QDBusVariant inner;
      arg >> inner;
      value = inner.variant();
      continue;
    }
    break;
  }
  return value;
}

}  // namespace tarn::platform
