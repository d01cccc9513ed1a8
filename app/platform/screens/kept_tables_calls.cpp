// The call, dialer and push-to-talk screens.
#include "app/platform/screens/kept_state.h"

#include <QtCore/QVariantMap>

namespace tarn::platform {

std::vector<KeptStateTable> callsKeptTables() {
  const QVariantList none;
  const QString empty;
  const QVariantMap noSize{{"width", 0}, {"height", 0}, {"rotation", 0}};
  return {
      {"DialPadScreen",
       KeptKind::screen,
       {firstUse("entry"), kept("contactNames", QVariantMap()), kept("clipboardHasText", false)}},
      {"AddCallSheet",
       KeptKind::screen,
       {kept("source", "colleagues"), kept("search", empty), kept("query", empty), kept("text", empty),
        kept("found", QVariantMap())}},
      {"CallControlsBar", KeptKind::control, {}},
      {"VideoToggleButton", KeptKind::control, {kept("changing", false)}},
      {"DtmfSheet", KeptKind::screen, {kept("digitsSent", empty)}},
      {"InCallAssistField", KeptKind::screen, {kept("text", empty)}},
      {"DoorPhoneView", KeptKind::screen, {kept("opening", false)}},
      {"HandoverSheet", KeptKind::screen, {kept("loadFailed", false)}},
      {"MicLevelIndicator", KeptKind::control, {kept("hasLevel", false)}},
      {"LevelMeter", KeptKind::control, {kept("level", 0.0)}},
      {"CallProblemNotice", KeptKind::screen, {}},
      {"CallProblemBanner", KeptKind::screen, {}},
      {"CallRejectPrompt", KeptKind::screen, {kept("text", empty), kept("textValid", false)}},
      {"CaptionsPanel", KeptKind::screen, {}},
      {"CaptionsList",
       KeptKind::control,
       {kept("following", true), kept("unseenLines", false), kept("scrollOffset", 0.0)}},
      {"CaptionLanguageSheet", KeptKind::screen, {firstUse("choice")}},
      {"PulseDot", KeptKind::control, {firstUse("animation")}},
      {"PressableSurface", KeptKind::control, {kept("pressed", false)}},
      {"HotDeskScreen", KeptKind::screen, {kept("busy", false), kept("messageIsError", false)}},
      {"RingtonePicker", KeptKind::screen, {}},
      {"StarredPanel", KeptKind::screen, {kept("search", empty), kept("filter", "all")}},
      {"CallVideoView",
       KeptKind::control,
       {kept("remoteSize", noSize), kept("localSize", noSize), kept("renderersReady", false), kept("disposed", false)}},
      {"VideoTile",
       KeptKind::control,
       {kept("size", noSize), kept("rendererReady", false), kept("disposed", false), kept("pictureShown", false)}},
      {"PipVideoTile", KeptKind::control, {firstUse("corner")}},
      {"VideoGridView", KeptKind::control, {}},
      {"ParticipantTile", KeptKind::control, {}},
      {"ScreenSharePicker", KeptKind::screen, {firstUse("screens"), firstUse("windows"), firstUse("choice")}},
      {"PttChannelScreen", KeptKind::screen, {}},
      {"PttNotifyToggle", KeptKind::screen, {kept("busy", false)}},
      {"PttColleaguePicker", KeptKind::screen, {kept("chosenIds", none), kept("query", empty), kept("busy", false)}},
      {"PttTalkButton", KeptKind::control, {firstUse("animation")}},
      {"PttTalkIndicator", KeptKind::control, {firstUse("animation")}},
  };
}

}  // namespace tarn::platform
