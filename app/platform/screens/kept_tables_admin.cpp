#include "app/platform/screens/kept_state.h"

namespace tarn::platform {

std::vector<KeptStateTable> adminKeptTables() { return {}; }

}  // namespace tarn::platform
