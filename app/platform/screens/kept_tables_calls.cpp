#include "app/platform/screens/kept_state.h"

namespace tarn::platform {

std::vector<KeptStateTable> callsKeptTables() { return {}; }

}  // namespace tarn::platform
