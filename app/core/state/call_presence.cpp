#include "app/core/state/call_presence.h"

namespace tarn::types {

const platform::Provider<bool> anyCallLiveProvider(QStringLiteral("anyCallLiveProvider"),
                                                   [](platform::Ref&) { return false; });

}  // namespace tarn::types
