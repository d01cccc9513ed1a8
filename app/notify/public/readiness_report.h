#pragma once
// The readiness report: one result per check that applies, in check order, and every issue
// once, most severe first. evaluateReadiness is pure; the notifier (push_readiness.h) feeds it.

#include "app/core/accounts/ui/readiness_inputs.h"

#include <QtCore/QList>

#include <optional>

namespace tarn::notify {

struct ReadinessCheckResult {
  types::CheckId check = types::CheckId::network;
  types::CheckStatus status = types::CheckStatus::unknown;
  QList<types::ReadinessIssue> issues;  // in the order raised, none twice
  bool operator==(const ReadinessCheckResult&) const = default;
};

struct ReadinessReport {
  QList<ReadinessCheckResult> checks;
  QList<types::ReadinessIssue> issues;
  bool operator==(const ReadinessReport&) const = default;
};

ReadinessReport evaluateReadiness(const core::PushReadinessInputs& inputs);

// The six issues of push delivery: a report whose blocking issues are all of these is a
// push-only problem.
bool isPushDeliveryIssue(types::ReadinessIssue issue);
// The fix an issue offers, none when it offers none.
std::optional<types::ReadinessFix> issueFix(types::ReadinessIssue issue);
// "readiness.issue." + the member in snake case.
QString issueTextKey(types::ReadinessIssue issue);
// The check's text suffix ("pbx_push" for pbxPush).
QString checkSuffix(types::CheckId check);
QString fixSuffix(types::ReadinessFix fix);

}  // namespace tarn::notify
