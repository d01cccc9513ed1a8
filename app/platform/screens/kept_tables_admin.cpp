// The admin console's screens.
#include "app/platform/screens/kept_state.h"

#include <QtCore/QVariantMap>

namespace tarn::platform {

std::vector<KeptStateTable> adminKeptTables() {
  const QVariantList none;
  const QString empty;
  return {
      {"AdminConsoleHost", KeptKind::screen, {}},
      {"ConsoleContent", KeptKind::screen, {kept("nextViewNumber", 0), kept("wide", false)}},
      {"AdminUsersScreen", KeptKind::screen, {kept("query", empty), kept("filter", "all")}},
      {"AdminUserDetailScreen", KeptKind::screen, {firstUse("user")}},
      {"AdminAddUserForm",
       KeptKind::screen,
       {kept("firstName", empty), kept("lastName", empty), kept("email", empty), kept("extension", empty),
        kept("sendOnboardingMail", true), kept("saving", false)}},
      {"PhoneSetupView", KeptKind::screen, {kept("copied", false)}},
      {"AdminExtensionsScreen", KeptKind::screen, {kept("query", empty)}},
      {"AdminOnlineUsersScreen", KeptKind::screen, {kept("query", empty)}},
      {"AdminDeviceRow", KeptKind::screen, {kept("expanded", false)}},
      {"LanPhoneClaimScreen",
       KeptKind::screen,
       {kept("chosenIds", none), firstUse("discovery"), kept("scanning", false)}},
      {"DeskPhoneProvisionForm",
       KeptKind::screen,
       {kept("extensionChoice", "existing"), kept("text", empty), kept("newNumber", empty), kept("newName", empty),
        kept("mac", empty), kept("provisioning", false)}},
      {"PhoneLabelScanSheet", KeptKind::screen, {kept("done", false)}},
      {"MacEntryDialog", KeptKind::screen, {kept("mac", empty)}},
      {"AdminStatusScreen", KeptKind::screen, {kept("index", 0)}},
      {"AdminUpgradeScreen",
       KeptKind::screen,
       {kept("loaded", false), kept("notOffered", false), kept("reconnecting", false), kept("checking", false),
        kept("installing", false)}},
      {"AdminAlertsScreen", KeptKind::screen, {kept("savingKinds", none)}},
      {"AdminAuditScreen",
       KeptKind::screen,
       {kept("period", "week"), kept("query", empty), kept("failuresOnly", false), kept("loadGeneration", 0),
        kept("loadingMore", false)}},
      {"AdminCopilot", KeptKind::screen, {kept("question", empty), kept("turns", none), kept("waiting", false)}},
      {"LiveCallsMonitor", KeptKind::screen, {kept("filter", "all"), kept("query", empty), kept("unsupervisedIds", none)}},
      {"AdminCallHistoryScreen",
       KeptKind::screen,
       {kept("result", "all"), kept("direction", "all"), kept("period", "week"), kept("query", empty),
        kept("loadGeneration", 0), kept("loadingMore", false)}},
      {"AdminCallDetailView", KeptKind::screen, {}},
      {"SipTraceView", KeptKind::screen, {}},
      {"AdminForwardingScreen", KeptKind::screen, {kept("query", empty)}},
      {"AdminUserForwardingView", KeptKind::screen, {kept("busy", false)}},
      {"AdminOfficeHoursScreen", KeptKind::screen, {}},
      {"DaySpansEditor", KeptKind::screen, {kept("spans", none), kept("todayOnly", true), kept("saving", false)}},
      {"AdminQueuesScreen", KeptKind::screen, {}},
      {"AdminQueueAgentsView", KeptKind::screen, {}},
      {"AdminRingGroupView", KeptKind::screen, {}},
      {"AdminIvrScreen", KeptKind::screen, {}},
      {"InboundRoutesTab", KeptKind::screen, {}},
      {"GreetingsTab", KeptKind::screen, {}},
      {"IvrGreetingRecorder",
       KeptKind::screen,
       {kept("name", empty), kept("recording", false), kept("recordedMs", 0), kept("elapsedMs", 0), kept("playing", false)}},
      {"InboundBlockRuleForm",
       KeptKind::screen,
       {firstUse("rule"), firstUse("pattern"), firstUse("did"), firstUse("note"), kept("saving", false)}},
      {"AdminMediaScreen", KeptKind::screen, {kept("recordingsChosen", false)}},
      {"AdminMailboxesTab", KeptKind::screen, {kept("query", empty)}},
      {"AdminVoicemailBrowser", KeptKind::screen, {kept("loadGeneration", 0), kept("loadingMore", false), firstUse("player")}},
      {"AdminRecordingsBrowser",
       KeptKind::screen,
       {kept("period", "week"), kept("loadGeneration", 0), kept("loadingMore", false), firstUse("player")}},
      {"AdminSmsScreen", KeptKind::screen, {kept("index", 0)}},
  };
}

}  // namespace tarn::platform
