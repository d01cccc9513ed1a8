#pragma once
// The copilot for the screens of this account: the questions of the user's chat and the
// change-set actions of the administrator's console. Every failure reaches the caller as
// core::ApiError (toApiError of what the REST client threw).
//
// Applying and undoing change the server's configuration, so neither runs before its gate:
// the screen lists every step (method, path, permission: changeSetStepLines) and the user
// confirms, then the step-up check passes. Nothing is sent when either says no.
// Threading: event loop only.

#include "app/ai/public/copilot_api.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::ai {

enum class ChangeSetAction { apply, undo };

struct ChangeSetGate {
  // Shows the change set's steps for the action; true only when the user confirmed.
  std::function<QCoro::Task<bool>(ChangeSetView, ChangeSetAction)> confirm;
  // The step-up check (auth::ensureStepUp bound to the asking screen).
  std::function<QCoro::Task<bool>()> stepUp;
};

// One line per step, in order: "<method> <path> · <permission>", then its summary.
QStringList changeSetStepLines(const ChangeSetView& changeSet);

class CopilotController {
 public:
  explicit CopilotController(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  // `history`: the conversation before this question (its last 12 turns are sent).
  QCoro::Task<CopilotAnswer> askCopilot(QString question, QList<CopilotTurn> history);
  // None when the gate did not pass: nothing was sent.
  QCoro::Task<std::optional<ChangeSetView>> applyChangeSet(ChangeSetView changeSet, ChangeSetGate gate);
  QCoro::Task<std::optional<ChangeSetView>> undoChangeSet(ChangeSetView changeSet, ChangeSetGate gate);
  QCoro::Task<ChangeSetView> discardChangeSet(QString id);

 private:
  QCoro::Task<std::optional<ChangeSetView>> gated(ChangeSetView changeSet, ChangeSetGate gate, ChangeSetAction action);
  std::shared_ptr<core::ApiClient> api_;
};

// A new controller whenever the account's ApiClient changes; null without one.
extern const platform::Provider<std::shared_ptr<CopilotController>> copilotControllerProvider;
// Whether the signed-in user may use the copilot: false without a user session (signed out,
// provisioned only) and on any failure, which is not reported.
extern const platform::FutureProvider<bool> copilotAvailabilityProvider;

}  // namespace tarn::ai
