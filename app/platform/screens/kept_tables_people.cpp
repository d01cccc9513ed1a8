#include "app/platform/screens/kept_state.h"

namespace tarn::platform {

std::vector<KeptStateTable> peopleKeptTables() { return {}; }

}  // namespace tarn::platform
