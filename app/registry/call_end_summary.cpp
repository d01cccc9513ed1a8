#include "app/registry/call_end_summary.h"

namespace tarn::shell {

namespace {
// Function-local: the feature sets it during static initialisation.
CallEndSummary& summary() {
  static CallEndSummary one;
  return one;
}
}  // namespace

void setCallEndSummary(CallEndSummary s) { summary() = std::move(s); }

const CallEndSummary& callEndSummary() { return summary(); }

}  // namespace tarn::shell
