/*
 * Carries the copilot's calls from the chats to CopilotApi and publishes the controller and the
 * availability check as providers. Applying and undoing pass through gated(), which needs a
 * confirmation and then a step-up before anything is sent; asking and discarding go straight out.
 * Failures of these calls reach the caller as core::ApiError, while a failed availability check
 * counts as false.
 */
#include "app/ai/public/copilot_controller.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/map_failures.h"
#include "app/platform/async/outcome.h"

namespace tarn::ai {

namespace {

// The copilot's calls fail as an ApiError, whatever failed beneath.
template <typename T>
QCoro::Task<T> failingAsApiError(std::function<QCoro::Task<T>()> action) {
  return platform::mapAllFailures<T>(std::move(action), [](std::exception_ptr e) { throw core::toApiError(e); });
}

}  // namespace

// Gives one or two lines per step, for example "PUT /users/7 · users.write" followed by the
// summary; an empty summary adds no line.
QStringList changeSetStepLines(const ChangeSetView& changeSet) {
  QStringList lines;
  for (const ChangeSetStepView& step : changeSet.steps) {
    lines << step.method + u' ' + step.path + QStringLiteral(" · ") + step.permission;
    if (!step.summary.isEmpty()) lines << step.summary;
  }
  return lines;
}

QCoro::Task<CopilotAnswer> CopilotController::askCopilot(QString question, QList<CopilotTurn> history) {
  // The local copy keeps the client alive through the await even if the controller is released.
  // The lambda may capture by reference because this frame awaits the task and so outlives it.
  auto api = api_;
  QCoro::Task<CopilotAnswer> asking =
      failingAsApiError<CopilotAnswer>([&] { return api->group<CopilotApi>().ask(copilotAskBody(question, history)); });
  co_return co_await std::move(asking);
}

// nullopt means that nothing was sent, because a gate callback was unset or answered false. A
// failing request throws instead.
QCoro::Task<std::optional<ChangeSetView>> CopilotController::gated(ChangeSetView changeSet, ChangeSetGate gate,
                                                                   ChangeSetAction action) {
  // Copied before the first await: the dialogs can stay open for long, and no member is touched
  // after them.
  auto api = api_;
  if (!gate.confirm || !gate.stepUp) co_return std::nullopt;
  QCoro::Task<bool> confirming = gate.confirm(changeSet, action);
  if (!co_await std::move(confirming)) co_return std::nullopt;
  // Step-up is asked only after a yes, so a declined confirmation ends without it.
  QCoro::Task<bool> stepping = gate.stepUp();
  if (!co_await std::move(stepping)) co_return std::nullopt;
  QCoro::Task<ChangeSetView> acting = failingAsApiError<ChangeSetView>([&] {
    CopilotApi& group = api->group<CopilotApi>();
    return action == ChangeSetAction::apply ? group.applyChangeSet(changeSet.id) : group.undoChangeSet(changeSet.id);
  });
  co_return co_await std::move(acting);
}

QCoro::Task<std::optional<ChangeSetView>> CopilotController::applyChangeSet(ChangeSetView changeSet,
                                                                            ChangeSetGate gate) {
  auto t = gated(std::move(changeSet), std::move(gate), ChangeSetAction::apply);
  co_return co_await std::move(t);
}

QCoro::Task<std::optional<ChangeSetView>> CopilotController::undoChangeSet(ChangeSetView changeSet,
                                                                           ChangeSetGate gate) {
  auto t = gated(std::move(changeSet), std::move(gate), ChangeSetAction::undo);
  co_return co_await std::move(t);
}

QCoro::Task<ChangeSetView> CopilotController::discardChangeSet(QString id) {
  auto api = api_;
  QCoro::Task<ChangeSetView> discarding =
      failingAsApiError<ChangeSetView>([&] { return api->group<CopilotApi>().discardChangeSet(id); });
  co_return co_await std::move(discarding);
}

const platform::Provider<std::shared_ptr<CopilotController>> copilotControllerProvider(
    QStringLiteral("copilotControllerProvider"), [](platform::Ref& ref) -> std::shared_ptr<CopilotController> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // Without a client the provider holds null, which readers must check, as askCopilotOnce
      // does.
      return api ? std::make_shared<CopilotController>(std::move(api)) : nullptr;
    });

const platform::FutureProvider<bool> copilotAvailabilityProvider(
    QStringLiteral("copilotAvailabilityProvider"), [](platform::Ref& ref) -> QCoro::Task<bool> {
      // Both watches come before the early return and the first await, so the check depends on
      // session and client alike, even when the answer is false.
      const bool user = ref.watch(platform::select(auth::authStateProvider, auth::hasUserSession));
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      if (!user || !api) co_return false;
      // A failure becomes false here, so an unreachable server hides the entry points and raises
      // no error.
      auto attempt = platform::valueOr(
          [&]() -> QCoro::Task<bool> {
            QCoro::Task<bool> asking = api->group<CopilotApi>().availability();
            co_return co_await std::move(asking);
          },
          false, "ai.copilot", "the copilot counts as unavailable");
      co_return co_await std::move(attempt);
    });

}  // namespace tarn::ai
