#pragma once
// A value of the desktop portal's org.freedesktop.portal.Settings: Read wraps it in one variant
// or two, depending on the portal's version; SettingChanged in one.

#include <QtCore/QVariant>

namespace tarn::platform {

QVariant portalSettingValue(QVariant value);

}  // namespace tarn::platform
