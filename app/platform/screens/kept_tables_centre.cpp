// The contact-centre and AI-assistant screens.
#include "app/platform/screens/kept_state.h"

#include <QtCore/QVariantMap>

namespace tarn::platform {

std::vector<KeptStateTable> centreKeptTables() {
  const QVariantList none;
  const QString empty;
  return {
      {"AgentPanel", KeptKind::screen, {kept("ids", none), kept("busy", false)}},
      {"DispositionSheet", KeptKind::screen, {kept("note", empty), kept("saving", false)}},
      {"AgentPreviewPanel", KeptKind::screen, {kept("outcome", "human"), kept("outcomeCode", empty), kept("note", empty), kept("busy", false)}},
      {"SupervisorBoard", KeptKind::screen, {}},
      {"SupervisorQueuesPanel", KeptKind::screen, {kept("supervisions", QVariantMap()), kept("messageIsError", false)}},
      {"HearsIndicator", KeptKind::control, {}},
      {"WallboardPanel", KeptKind::screen, {kept("figures", QVariantMap()), firstUse("value")}},
      {"LiveCallsPanel", KeptKind::screen, {kept("messageIsError", false)}},
      {"LiveTransferPicker", KeptKind::screen, {kept("destination", empty), firstUse("text")}},
      {"InboxesPanel",
       KeptKind::screen,
       {kept("tab", "waiting"), kept("list", none), kept("waiting", none), kept("assigned", none), kept("closed", none),
        kept("agents", none)}},
      {"SharedVoicemailPanel", KeptKind::screen, {kept("messagesByMailbox", QVariantMap()), kept("messageIsError", false)}},
      {"RecordingsSearchScreen", KeptKind::screen, {kept("query", empty), kept("messageIsError", false)}},
      {"TeamPanel", KeptKind::screen, {kept("people", none), kept("schedules", none), kept("loaded", false), kept("messageIsError", false)}},
      {"KpiPanel", KeptKind::screen, {}},
      {"CallbacksPanel", KeptKind::screen, {kept("messageIsError", false)}},
      {"CampaignsPanel", KeptKind::screen, {kept("messageIsError", false)}},
      {"SupervisorAlertsPanel", KeptKind::screen, {}},
      {"RingGroupReportPanel",
       KeptKind::screen,
       {kept("periodDays", 7), kept("loaded", false), kept("loadFailed", false), kept("exportFailed", false)}},
      {"AssistantStatusSection", KeptKind::screen, {}},
      {"AssistantStatusCard", KeptKind::screen, {}},
      {"AssistantModePicker", KeptKind::screen, {kept("mode", "screen"), kept("step", 0), kept("saving", false)}},
      {"AssistantCustomiseScreen", KeptKind::screen, {}},
      {"AssistantVoicePicker", KeptKind::screen, {firstUse("voices")}},
      {"AssistantVoiceSetupCard", KeptKind::screen, {firstUse("voices")}},
      {"AssistantVoiceRow", KeptKind::screen, {kept("previewFailed", false)}},
      {"AssistantPhrasesScreen", KeptKind::screen, {kept("loadFailed", false)}},
      {"AssistantRulesEditor",
       KeptKind::screen,
       {kept("version", 0), kept("unsaved", false), kept("saving", false), kept("loadFailed", false)}},
      {"CallRuleActionEditor",
       KeptKind::screen,
       {kept("condition", "unknown"), kept("action", "take_message"), kept("intent", "delivery"), kept("number", empty),
        kept("extension", empty)}},
      {"AutomationsScreen", KeptKind::screen, {kept("loading", true)}},
      {"AutomationSettingsForm", KeptKind::screen, {kept("inputs", QVariantMap()), kept("installing", false), kept("installFailed", false)}},
      {"AssistantHistoryScreen", KeptKind::screen, {firstUse("pages"), firstUse("value")}},
      {"ScreenedCallDetailScreen", KeptKind::screen, {kept("busy", false), kept("ruleAdded", false)}},
      {"LiveScreeningScreen", KeptKind::screen, {kept("scrollOffset", 0.0), kept("counter", 0), kept("following", true)}},
      {"ScreeningReplyPage", KeptKind::screen, {kept("text", empty), kept("natural", true)}},
      {"ScreeningForwardPicker", KeptKind::screen, {kept("query", empty)}},
      {"DeskAssistantScreen", KeptKind::screen, {kept("openInput", "none"), kept("text", empty), kept("showInputErrors", false)}},
      {"AssistantBadge", KeptKind::control, {firstUse("animation")}},
      {"ExecutiveScreeningCard", KeptKind::screen, {firstUse("choice"), kept("saving", false)}},
      {"ExecutiveAssistantToggle", KeptKind::screen, {kept("busy", false)}},
      {"CopilotChat", KeptKind::screen, {kept("question", empty), kept("scrollOffset", 0.0), kept("turns", none), kept("waiting", false)}},
      {"TypingDots", KeptKind::control, {firstUse("animation")}},
      {"FadeInTurn", KeptKind::control, {firstUse("animation")}},
      {"OnDeviceAiPanel", KeptKind::screen, {}},
  };
}

}  // namespace tarn::platform
