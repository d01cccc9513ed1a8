// On-device AI in the app: its switch in the settings hub (in place of the hub's own row, and
// only while the machine offers something on the device), the part under a call's captions, the
// summary the call-ended notice offers, and its English texts.
#include "app/ai/ondevice/call_end_summary_layer.h"
#include "app/ai/ondevice/on_device_ai_providers.h"
#include "app/registry/call_end_summary.h"
#include "app/registry/feature_registry.h"
#include "app/registry/root_overlays.h"

TARN_FEATURE(ondevice) {
  using namespace tarn;
  shell::SettingsEntry e;
  e.id = QStringLiteral("ondevice-ai-switch");
  e.titleKey = QStringLiteral("app.ondevice_ai.setting");
  e.hintKey = QStringLiteral("app.ondevice_ai.setting_hint");
  e.order = 100;
  e.group = shell::SettingsGroup::advanced;
  e.kind = shell::SettingsRowKind::control;
  e.control = QStringLiteral("qrc:/Tarn/Ai/OnDeviceAiSettingTile.qml");
  e.keywords = QStringLiteral("ai on-device on device summary summarise reply translate privacy");
  e.replaces = {QStringLiteral("on-device-ai"), QStringLiteral("ondevice-ai-switch")};
  e.shownWhen = [](platform::ProviderContainer& c) {
    return c.read(ai::onDeviceAiAvailabilityProvider(ai::onDeviceLanguageTag())).showsSetting();
  };
  r.settingsRows().add(std::move(e));
  // Under a call's captions: the summary and the in-call assistant.
  r.addSheet(QStringLiteral("call-captions-assistant"), QStringLiteral("qrc:/Tarn/Ai/InCallAssistantPanel.qml"));
  // In a past call's detail: its summary from the server's transcript.
  r.addSheet(QStringLiteral("call-detail-ondevice"), QStringLiteral("qrc:/Tarn/Ai/CallDetailOnDevice.qml"));
  // The call-ended notice's summary of the call's captions, shown over whatever page is open.
  shell::setCallEndSummary({&ai::callSummaryOfferedProvider, [](platform::ProviderContainer& c, const QString& text) {
                              ai::requestCallEndSummary(c, text);
                            }});
  shell::addRootOverlay(QStringLiteral("qrc:/Tarn/Ai/CallEndSummaryLayer.qml"));
  // Under a voicemail transcript: its summary and translation.
  r.addSheet(QStringLiteral("voicemail-transcript-ondevice"),
             QStringLiteral("qrc:/Tarn/Ai/OnDeviceTranscriptPanel.qml"));
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.ondevice_ai.setting"), QStringLiteral("On-device AI")},
        {QStringLiteral("app.ondevice_ai.setting_hint"),
         QStringLiteral("Summaries, replies and translations run on this computer when it can.")},
        {QStringLiteral("app.ondevice_ai.setting_downloading"), QStringLiteral("The language model is downloading.")},
        {QStringLiteral("app.ondevice_ai.setting_not_enabled"),
         QStringLiteral("The language model is switched off in the system settings.")},
        {QStringLiteral("app.ondevice_ai.err_unavailable"), QStringLiteral("On-device AI is not available here.")},
        {QStringLiteral("app.ondevice_ai.err_language"),
         QStringLiteral("On-device AI does not support this language.")},
        {QStringLiteral("app.ondevice_ai.err_language_download"),
         QStringLiteral("Download the language in the system settings first.")},
        {QStringLiteral("app.ondevice_ai.err_guardrail"), QStringLiteral("The on-device model declined this text.")},
        {QStringLiteral("app.ondevice_ai.err_too_long"),
         QStringLiteral("The text is too long for the on-device model.")},
        {QStringLiteral("app.ondevice_ai.err_failed"), QStringLiteral("On-device AI could not finish. Try again.")},
        {QStringLiteral("app.ondevice_ai.working"), QStringLiteral("Working on this computer…")},
        {QStringLiteral("app.ondevice_ai.call_no_transcript"),
         QStringLiteral("This call has no transcript to summarise.")},
        {QStringLiteral("app.ondevice_ai.close"), QStringLiteral("Close")},
        {QStringLiteral("app.ondevice_ai.summarise"), QStringLiteral("Summarise")},
        {QStringLiteral("app.ondevice_ai.translate"), QStringLiteral("Translate")},
        {QStringLiteral("app.ondevice_ai.summary_title"), QStringLiteral("Summary")},
        {QStringLiteral("app.ondevice_ai.translation_title"), QStringLiteral("Translation")},
        {QStringLiteral("app.ondevice_ai.call_summary_title"), QStringLiteral("Call summary")},
        {QStringLiteral("app.ondevice_ai.call_summarise_short"), QStringLiteral("Summarise")},
        {QStringLiteral("app.ondevice_ai.chat_summary_title"), QStringLiteral("Summary of unread messages")},
        {QStringLiteral("app.ondevice_ai.assistant"), QStringLiteral("Call assistant")},
        {QStringLiteral("app.ondevice_ai.assistant_on"), QStringLiteral("Take notes")},
        {QStringLiteral("app.ondevice_ai.assistant_off"), QStringLiteral("Stop notes")},
    };
  });
}
