#include "app/registry/line_refresh.h"

#include <vector>

namespace tarn::shell {

namespace {
// Function-local: features add theirs during static initialisation.
std::vector<LineRefreshedHook>& hooks() {
  static std::vector<LineRefreshedHook> all;
  return all;
}
}  // namespace

void addLineRefreshedHook(LineRefreshedHook hook) { hooks().push_back(std::move(hook)); }

void runLineRefreshedHooks(platform::ProviderContainer& container) {
  for (const LineRefreshedHook& hook : hooks()) hook(container);
}

}  // namespace tarn::shell
