/*
 * Fetches a call's transcript from the server, has it summarised on this computer, and gives the
 * view the outcome as signals. start() keeps offered_ in step with the availability, and
 * summarise() does nothing until that has turned true. The run is one detached coroutine at a
 * time, held to that by busy_.
 */
#include "app/ai/ondevice/on_device_call_summary.h"

#include "app/ai/ondevice/on_device_ai_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/voicemail/public/recordings.h"

#include <QtCore/QDebug>

namespace tarn::ai {

QCoro::Task<QString> callTranscriptText(std::shared_ptr<core::ApiClient> api, QString callId) {
  if (!api || callId.isEmpty()) co_return QString();
  // A failed look-up counts as no transcript: the user is told there is none to summarise.
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<QString> {
        // The lambda borrows api and callId from the outer coroutine's frame, which stays alive
        // because the lambda's task is awaited there.
        QCoro::Task<std::optional<voicemail::TranscriptRecord>> reading =
            api->group<voicemail::TranscriptsApi>().callTranscript(std::move(callId));
        const std::optional<voicemail::TranscriptRecord> record = co_await std::move(reading);
        co_return record ? record->text.trimmed() : QString();
      },
      QString(), "ondevice", "call transcript not read");
  co_return co_await std::move(attempt);
}

void OnDeviceCallSummaryState::start() {
  if (started_) return;
  started_ = true;
  watch(onDeviceAiAvailabilityProvider(onDeviceLanguageTag()), [this](const OnDeviceAiAvailability& a) {
    // The availability can report a change that leaves this answer alone, so changed is emitted
    // only when offered_ really flips.
    if (a.canSummarize() == offered_) return;
    offered_ = a.canSummarize();
    emit changed();
  });
}

void OnDeviceCallSummaryState::summarise() {
  if (!offered_ || busy_) return;
  busy_ = true;
  emit changed();
  emit toast(QStringLiteral("app.ondevice_ai.working"));
  // The id is passed by value: if the view sets another callId during the run, the summary is
  // still of the call it was started for.
  platform::detach(summarising(callId_), QStringLiteral("[ondevice] call summary"));
}

QCoro::Task<void> OnDeviceCallSummaryState::summarising(QString callId) {
  // This copy of the flag outlives the object, whose destructor sets it to false. Check it after
  // every await, before touching a member or emitting.
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<QString> looking = callTranscriptText(container().read(core::apiClientProvider), callId);
  const QString text = co_await std::move(looking);
  if (!*alive) co_return;
  // A transcript of blanks only was trimmed to "", so it ends here like a missing one, without
  // asking the model.
  if (text.isEmpty()) {
    busy_ = false;
    emit changed();
    emit toast(QStringLiteral("app.ondevice_ai.call_no_transcript"));
    co_return;
  }
  emit toast(QStringLiteral("app.ondevice_ai.working"));
  QCoro::Task<CallSummaryOutcome> asking = summariseCallHere(container(), text);
  const CallSummaryOutcome outcome = co_await std::move(asking);
  if (!*alive) co_return;  // the view went: no dialog, no toast
  busy_ = false;
  emit changed();
  if (outcome.summary)
    emit result(*outcome.summary, QStringLiteral("app.ondevice_ai.call_summary_title"));
  else
    emit toast(outcome.failureKey);
}

}  // namespace tarn::ai
