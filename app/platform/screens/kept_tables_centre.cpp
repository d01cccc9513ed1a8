#include "app/platform/screens/kept_state.h"

namespace tarn::platform {

std::vector<KeptStateTable> centreKeptTables() { return {}; }

}  // namespace tarn::platform
