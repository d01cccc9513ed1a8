/*
 * Decides when the call screen may use the model and runs its two uses, the assistant and the
 * one-off summary. start watches the availability for the app's language and keeps the result in
 * offered_, which toggle and summarise both require, so neither does anything before start. The
 * assistant's state is read through to the view, while a summary runs as a detached coroutine and
 * reports by signals.
 */
#include "app/ai/ondevice/in_call_assistant_panel.h"

#include "app/ai/ondevice/on_device_ai_providers.h"
#include "app/call/public/captions.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::ai {

InCallAssistantPanelState::InCallAssistantPanelState(QObject* parent) : ViewModel(parent) {}

InCallAssistantPanelState::~InCallAssistantPanelState() {
  *alive_ = false;
  if (assistant_) assistant_->dispose();
}

void InCallAssistantPanelState::setCaptions(call::captions::LiveCaptions* captions) { captions_ = captions; }

void InCallAssistantPanelState::start() {
  if (started_) return;
  started_ = true;
  watch(onDeviceAiAvailabilityProvider(onDeviceLanguageTag()), [this](const OnDeviceAiAvailability& a) {
    // Other parts of the availability may change without the offer changing; the view is not told
    // then.
    if (a.canSummarize() == offered_) return;
    offered_ = a.canSummarize();
    if (!offered_) drop();
    emit changed();
  });
}

// Without an assistant the getters read as off, with no notes and no error. Nothing is emitted
// here, so the callers emit changed after it.
void InCallAssistantPanelState::drop() {
  if (!assistant_) return;
  assistant_->dispose();
  assistant_.reset();
}

void InCallAssistantPanelState::setCallId(const QString& id) {
  if (id == callId_) return;
  callId_ = id;
  drop();  // another call: a new assistant on the next use
  emit changed();
}

// Captions given by setCaptions win over the call's own. Null, for want of a controller or a call
// id, makes toggle and summarise do nothing.
call::captions::LiveCaptions* InCallAssistantPanelState::captions() {
  if (captions_) return captions_;
  const std::shared_ptr<call::captions::CaptionsController> controller =
      container().read(call::captions::captionsControllerProvider);
  return controller && !callId_.isEmpty() ? controller->captionsOf(callId_) : nullptr;
}

void InCallAssistantPanelState::toggle() {
  if (!offered_) return;
  if (!assistant_) {
    call::captions::LiveCaptions* lines = captions();
    if (!lines) return;
    const platform::Clock* clock = container().read(core::clockProvider);
    // Labels and language are copied in here, so a later change reaches the next assistant, not
    // this one.
    assistant_ = std::make_unique<InCallAssistant>(lines, container().read(onDeviceAiBridgeProvider),
                                                   onDeviceLanguageTag(), you_, them_, *clock);
    connect(assistant_.get(), &InCallAssistant::changed, this, &InCallAssistantPanelState::changed);
  }
  assistant_->toggle();
  emit changed();
}

void InCallAssistantPanelState::summarise() {
  call::captions::LiveCaptions* lines = captions();
  if (!offered_ || summarising_ || !lines) return;
  const QString text = call::captions::captionTranscriptText(lines->state().lines, them_, you_);
  // Set before the coroutine starts, so a second press meanwhile is ignored.
  summarising_ = true;
  emit changed();
  emit toast(QStringLiteral("app.ondevice_ai.working"));
  platform::detach(summarising(text), QStringLiteral("[ondevice] call summary"));
}

QCoro::Task<void> InCallAssistantPanelState::summarising(QString text) {
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<CallSummaryOutcome> asking = summariseCallHere(container(), std::move(text));
  const CallSummaryOutcome outcome = co_await std::move(asking);
  if (!*alive) co_return;  // the panel went: no dialog, no toast
  summarising_ = false;
  emit changed();
  if (outcome.summary)
    emit result(*outcome.summary, QStringLiteral("app.ondevice_ai.call_summary_title"));
  else
    emit toast(outcome.failureKey);
}

}  // namespace tarn::ai
