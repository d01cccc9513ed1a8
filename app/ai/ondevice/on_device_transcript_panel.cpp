/*
 * Runs the summary and the translation of a transcript through one shared coroutine, run(), so
 * busy_ lets only one of them go at a time. Each result is kept in its own field, and a filled
 * field blocks a repeat, while a failure leaves it empty and the button can be tried again.
 */
#include "app/ai/ondevice/on_device_transcript_panel.h"

#include "app/ai/ondevice/on_device_ai_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::ai {

QString OnDeviceTranscriptPanelState::language() const {
  return language_.isEmpty() ? onDeviceLanguageTag() : language_;
}

void OnDeviceTranscriptPanelState::start() {
  if (started_) return;
  started_ = true;
  // The watch takes the tag once, so language must be set before start(); run() reads it afresh.
  watch(onDeviceAiAvailabilityProvider(language()), [this](const OnDeviceAiAvailability& a) {
    summarises_ = a.canSummarize();
    translates_ = a.canTranslate();
    emit changed();
  });
}

void OnDeviceTranscriptPanelState::summarise() {
  if (busy_ || !canSummarise() || !summary_.isEmpty()) return;
  platform::detach(run(true), QStringLiteral("[ondevice] transcript summary"));
}

void OnDeviceTranscriptPanelState::translate() {
  if (busy_ || !canTranslate() || !translation_.isEmpty()) return;
  platform::detach(run(false), QStringLiteral("[ondevice] transcript translation"));
}

QCoro::Task<void> OnDeviceTranscriptPanelState::run(bool summarising) {
  const std::shared_ptr<bool> alive = alive_;
  busy_ = true;
  errorKey_.clear();
  emit changed();
  std::shared_ptr<OnDeviceAiBridge> bridge = container().read(onDeviceAiBridgeProvider);
  const QString tag = language();
  std::optional<QString> text;
  QString failure;
  try {
    if (summarising) {
      QCoro::Task<QString> asking = summariseOnDevice(*bridge, transcript_, tag, OnDeviceTask::voicemail);
      text = co_await std::move(asking);
    } else {
      const QString input = clampAiInput(transcript_, false);
      // Thrown to the catch below, so a transcript with nothing left to translate shows the same
      // kind of error line as a failure of the model.
      if (input.isEmpty()) throw OnDeviceAiFailure(QStringLiteral("failed"));
      QCoro::Task<QString> asking = bridge->translate(input, tag);
      text = clampAiOutput(co_await std::move(asking));
    }
  } catch (const OnDeviceAiFailure& f) {
    failure = onDeviceAiErrorKey(f);
  }
  // Until this check the outcome sits in locals, since the panel may be gone.
  if (!*alive) co_return;
  busy_ = false;
  if (text) (summarising ? summary_ : translation_) = *text;
  // After a success failure is empty, so no error line shows.
  errorKey_ = failure;
  emit changed();
}

}  // namespace tarn::ai
