// The call history's and the keypad's places in the home shell.
#include "app/shell/registry/feature_registry.h"
#include "app/types/enums/platform_call_enums.h"

namespace {

QStringList callsSegments() {
  QStringList names;
  for (const auto segment : tarn::types::allMembers<tarn::types::CallsSegment>())
    names.append(tarn::types::memberName(segment));
  return names;
}

}  // namespace

TARN_FEATURE(recents) {
  r.addTab({QStringLiteral("calls"), QStringLiteral("app.shell.tab.calls"), QStringLiteral("history"), 10,
            QStringLiteral("qrc:/Tarn/CallsHomeSection.qml"), callsSegments()});
  r.addTab({QStringLiteral("keypad"),
            QStringLiteral("app.shell.tab.keypad"),
            QStringLiteral("keypad"),
            40,
            QStringLiteral("qrc:/Tarn/KeypadHomeSection.qml"),
            {}});
  r.addAction({QStringLiteral("callsSearch"), QStringLiteral("calls")});
}
