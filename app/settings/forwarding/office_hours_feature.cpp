// The office-hours link's page, opened from the forwarding page.
#include "app/registry/feature_registry.h"

TARN_FEATURE(officeHoursLink) {
  r.addRoute({QStringLiteral("/settings/forwarding/office-hours"),
              QStringLiteral("qrc:/Tarn/Settings/OfficeHoursLinkPage.qml"), false});
}
