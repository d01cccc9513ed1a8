/*
 * Collects what features register and hands it out on demand. Session parts keep one entry per id
 * and are sorted when read; the other three lists only append, so registering twice there counts
 * twice.
 */
#include "app/registry/run_contributions.h"

#include "app/platform/state/provider.h"
#include "app/registry/registration_lists.h"
#include "app/registry/session_part.h"

namespace tarn::shell {

void RunContributions::addSessionPart(SessionPartEntry part) {
  detail::replaceOrAppend(sessionParts_, std::move(part), [](const SessionPartEntry& e) { return e.id; });
}

std::vector<SessionPartEntry> RunContributions::sessionParts() const { return detail::byOrder(sessionParts_); }

void RunContributions::addAccountRemoval(AccountRemoval removal) { removals_.push_back(std::move(removal)); }

void RunContributions::addDiagnosisSource(DiagnosisSource source) { diagnosisSources_.push_back(std::move(source)); }

void RunContributions::addAccountScoped(std::function<std::vector<platform::Override>()> overrides) {
  accountScoped_.push_back(std::move(overrides));
}

// Runs every maker on each call instead of storing results, and flattens what they return in
// registration order.
std::vector<platform::Override> RunContributions::accountScopedOverrides() const {
  std::vector<platform::Override> out;
  for (const auto& make : accountScoped_)
    for (platform::Override& o : make()) out.push_back(std::move(o));
  return out;
}

}  // namespace tarn::shell
