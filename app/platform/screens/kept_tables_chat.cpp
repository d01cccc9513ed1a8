#include "app/platform/screens/kept_state.h"

namespace tarn::platform {

std::vector<KeptStateTable> chatKeptTables() { return {}; }

}  // namespace tarn::platform
