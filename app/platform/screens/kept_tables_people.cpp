// The contacts, presence, voicemail, forwarding, settings and SMS screens, and the shared
// overlays.
#include "app/platform/screens/kept_state.h"

#include <QtCore/QVariantMap>

namespace tarn::platform {

std::vector<KeptStateTable> peopleKeptTables() {
  const QVariantList none;
  const QVariantMap noMap;
  const QString empty;
  return {
      {"ContactDetailView", KeptKind::screen, {firstUse("contact"), kept("changed", false), kept("busy", false)}},
      {"ContactEditor",
       KeptKind::screen,
       {firstUse("firstName"), firstUse("lastName"), firstUse("phone"), firstUse("mobile"), firstUse("company"),
        firstUse("email"), firstUse("notes"), kept("saving", false), kept("showErrors", false)}},
      {"PhonebookToolsScreen", KeptKind::screen, {kept("busy", false)}},
      {"PhonebookImportSheet",
       KeptKind::screen,
       {kept("name", empty), kept("vendor", "yealink"), kept("saving", false), kept("failed", false)}},
      {"BlockRuleForm",
       KeptKind::screen,
       {firstUse("rule"), firstUse("pattern"), firstUse("note"), kept("saving", false)}},
      {"StatusQuickPicker", KeptKind::screen, {kept("busy", false), kept("failed", false)}},
      {"StatusPickerSection", KeptKind::screen, {kept("busy", false), kept("failed", false)}},
      {"CustomStatusEditor",
       KeptKind::screen,
       {firstUse("text"), firstUse("emoji"), firstUse("clears"), firstUse("colour"), kept("saving", false),
        kept("showErrors", false)}},
      {"PresencePrivacyScreen", KeptKind::screen, {firstUse("choice"), firstUse("savedChoice"), kept("saving", false)}},
      {"ForwardingProfileEditor", KeptKind::screen, {kept("temporaryMinutes", 60), kept("targetNumbers", noMap)}},
      {"ForwardingPreviewSheet", KeptKind::screen, {kept("callerKind", "valueExternal")}},
      {"ForwardingScheduleView",
       KeptKind::screen,
       {firstUse("schedule"), kept("generation", 0), kept("saving", false), kept("saved", false)}},
      {"ForwardingSummary", KeptKind::screen, {kept("number", empty)}},
      {"FlowNotificationsScreen", KeptKind::screen, {kept("comment", empty), kept("busy", false)}},
      {"VoicemailListScreen", KeptKind::screen, {kept("folder", "new"), kept("positionMs", 0), kept("map", noMap)}},
      {"VoicemailSetupView", KeptKind::screen, {kept("turningOn", false), kept("turnedOn", false)}},
      {"VoicemailSettingsScreen",
       KeptKind::screen,
       {kept("pin", empty), kept("pinConfirm", empty), kept("email", empty), kept("text", empty),
        kept("saving", false)}},
      {"GreetingRecorder",
       KeptKind::screen,
       {kept("greetings", noMap), kept("recordedMs", 0), kept("counter", 0), kept("loaded", false),
        kept("recording", false)}},
      {"audioDeviceSettingsPage",
       KeptKind::screen,
       {kept("inputId", empty), kept("inputLabel", empty), kept("outputId", empty), kept("outputLabel", empty),
        kept("cameraId", empty), kept("cameraLabel", empty), kept("echoCancellation", true),
        kept("noiseSuppression", true), kept("autoGain", true)}},
      {"AudioOutputRow", KeptKind::screen, {}},
      {"WatchSetupRow", KeptKind::screen, {kept("busy", false)}},
      {"MeetingsScreen", KeptKind::screen, {}},
      {"MyEsimView", KeptKind::screen, {kept("fetchingCode", false), kept("switchingData", false)}},
      {"InboxTargetKindPicker", KeptKind::screen, {kept("targetKind", "user")}},
      {"InboxTemplateSheet",
       KeptKind::screen,
       {kept("templates", none), kept("parameters", none), kept("text", empty), kept("headers", noMap),
        kept("loading", true)}},
      {"InboxVideoPlayer", KeptKind::control, {}},
      {"NewSmsSheet",
       KeptKind::screen,
       {kept("text", empty), kept("senders", none), firstUse("sender"), firstUse("recipient")}},
      {"SmsBubble", KeptKind::control, {kept("media", none), kept("loads", noMap), kept("disposed", false)}},
      {"SmsVideoPlayer", KeptKind::control, {}},
      {"SmsAudioPlayer",
       KeptKind::control,
       {kept("positionMs", 0), firstUse("player"), kept("loading", false), kept("ready", false),
        kept("playing", false)}},
      {"ToastView", KeptKind::control, {firstUse("animation"), kept("leaving", false)}},
      {"InAppNoticeBanner", KeptKind::control, {firstUse("content"), firstUse("animation"), kept("leaving", false)}},
      {"TarnExpandableCard", KeptKind::control, {}},
      {"CollapsingHeaderView", KeptKind::control, {kept("headerHidden", false), kept("scrolled", 0.0)}},
      {"GenericPickerList", KeptKind::screen, {kept("query", empty)}},
      {"GenericFormHost", KeptKind::screen, {}},
  };
}

}  // namespace tarn::platform
