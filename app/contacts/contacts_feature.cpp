// The people tab of the home shell and its "new contact" action.
#include "app/shell/registry/feature_registry.h"

TARN_FEATURE(contacts) {
  r.addTab({QStringLiteral("people"),
            QStringLiteral("app.shell.tab.people"),
            QStringLiteral("people"),
            30,
            QStringLiteral("qrc:/Tarn/PeopleHomeSection.qml"),
            {}});
  r.addAction({QStringLiteral("newContact"), QStringLiteral("people")});
}
