/*
 * Passes an ended call's transcript to the on-device summary through a numbered request.
 * requestCallEndSummary() raises the number, the layer's watcher accepts only higher ones, and
 * summarising() emits the result or a failure toast.
 */
#include "app/ai/ondevice/call_end_summary_layer.h"

#include "app/ai/ondevice/on_device_ai_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::ai {

const platform::StateProvider<CallEndSummaryRequest> callEndSummaryRequestProvider(
    QStringLiteral("callEndSummaryRequest"), [](platform::Ref&) { return CallEndSummaryRequest(); });

void requestCallEndSummary(platform::ProviderContainer& container, const QString& transcript) {
  auto& requests = container.readNotifier(callEndSummaryRequestProvider);
  // The number makes each request new even when the transcript is the same: after 4 comes 5.
  requests.setState(CallEndSummaryRequest{requests.state().number + 1, transcript});
}

const platform::Provider<bool> callSummaryOfferedProvider(QStringLiteral("callSummaryOffered"), [](platform::Ref& ref) {
  return ref.watch(onDeviceAiAvailabilityProvider(onDeviceLanguageTag())).canSummarize();
});

void CallEndSummaryLayerState::start() {
  if (started_) return;
  started_ = true;
  // Only what is handed over from now on: an earlier request was answered by an earlier layer.
  handled_ = container().read(callEndSummaryRequestProvider).number;
  watch(callEndSummaryRequestProvider, [this](const CallEndSummaryRequest& r) {
    // With handled_ at 4, request 5 runs once; seeing 5 again does nothing. The initial empty
    // request is skipped likewise.
    if (r.number <= handled_) return;
    handled_ = r.number;
    emit toast(QStringLiteral("app.ondevice_ai.working"));
    platform::detach(summarising(r.transcript), QStringLiteral("[ondevice] ended call summary"));
  });
}

QCoro::Task<void> CallEndSummaryLayerState::summarising(QString transcript) {
  // Held by this frame, so it can be read after the await even if the layer is gone.
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<CallSummaryOutcome> asking = summariseCallHere(container(), std::move(transcript));
  const CallSummaryOutcome outcome = co_await std::move(asking);
  if (!*alive) co_return;  // the window went: no dialog, no toast
  if (outcome.summary)
    emit result(*outcome.summary, QStringLiteral("app.ondevice_ai.call_summary_title"));
  else
    emit toast(outcome.failureKey);
}

}  // namespace tarn::ai
