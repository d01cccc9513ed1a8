/*
 * Runs the chat page's question cycle and decides whether the launcher shows. send() records the
 * question and marks the page busy, ask() awaits askCopilotOnce(), then adds the answer or sets an
 * error key and clears busy. Failures arrive as text keys, not as exceptions.
 */
#include "app/ai/copilot/copilot_chat.h"

#include "app/ai/public/copilot_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/detach.h"

namespace tarn::ai {

CopilotChatState::CopilotChatState(QObject* parent) : ViewModel(parent) {}

CopilotChatState::~CopilotChatState() { *alive_ = false; }

QString CopilotChatState::consoleUrl() {
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  if (!api) return {};
  QString base = api->baseUrl();
  while (base.endsWith(u'/')) base.chop(1);
  return base + QStringLiteral("/admin/copilot");
}

bool CopilotChatState::send(const QString& text) {
  const QString question = text.trimmed().left(kCopilotInputLimit);
  if (question.isEmpty() || busy_) return false;
  // Taken before the new turn is appended, since the question travels separately; otherwise it
  // would be sent twice.
  const QList<CopilotTurn> history = turns_.turns();
  turns_.append(CopilotTurn{true, question, std::nullopt});
  // Set before ask() starts, because a QCoro task runs at once and may clear the flag before
  // detach returns.
  busy_ = true;
  errorKey_.clear();
  emit changed();
  emit scrollToEnd();
  platform::detach(ask(question, history), QStringLiteral("[copilot] ask"));
  return true;
}

QCoro::Task<CopilotReply> askCopilotOnce(platform::ProviderContainer& container, QString question,
                                         QList<CopilotTurn> history, CopilotAskKeys keys) {
  std::shared_ptr<CopilotController> controller = container.read(copilotControllerProvider);
  CopilotReply reply;
  // The container is used only before the first co_await; the controller is then held by this
  // frame.
  if (!controller) {
    reply.failureKey = keys.otherwise;
    co_return reply;
  }
  try {
    QCoro::Task<CopilotAnswer> asking = controller->askCopilot(question, history);
    reply.answer = co_await std::move(asking);
  } catch (...) {
    const core::ApiError e = core::toApiError(std::current_exception());
    // Tested before the 403 case, so this code wins whatever the status. An empty keys.refused
    // falls through to the general key.
    if (e.code == QStringLiteral("VELK-COPILOT-AI-OFF"))
      reply.failureKey = keys.aiOff;
    else if (e.status == 403 && keys.refused)
      reply.failureKey = keys.refused(e);
    else
      reply.failureKey = keys.otherwise;
  }
  co_return reply;
}

QCoro::Task<void> CopilotChatState::ask(QString question, QList<CopilotTurn> history) {
  // Copied while this object exists: after the await the page may be destroyed, and reading alive_
  // through it would be invalid.
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<CopilotReply> asking = askCopilotOnce(
      container(), question, history, {QStringLiteral("app.copilot.ai_off"), QStringLiteral("app.copilot.error"), {}});
  const CopilotReply reply = co_await std::move(asking);
  if (!*alive) co_return;  // the page closed meanwhile
  if (reply.answer) turns_.append(CopilotTurn{false, reply.answer->answer, reply.answer});
  errorKey_ = reply.failureKey;
  busy_ = false;
  emit changed();
  emit scrollToEnd();
}

void CopilotLauncherState::start() {
  // A second call must not register a second watcher.
  if (started_) return;
  started_ = true;
  watch(copilotAvailabilityProvider, [this](const platform::AsyncValue<bool>& v) {
    const bool shown = !v.isLoading() && !v.hasError() && v.hasValue() && v.value();
    if (shown == available_) return;
    available_ = shown;
    emit changed();
  });
}

}  // namespace tarn::ai
