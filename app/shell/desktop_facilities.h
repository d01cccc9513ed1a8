#pragma once
// What this desktop session has of the facilities behind the app's permissions: an audio input
// device (asked of the media framework) for the microphone, a running freedesktop notification
// service (asked on the session bus) for the notifications. Anything else, and a question that
// gets no answer, is unknown.
// Threading: event loop only (the device query blocks briefly).

#include "app/shell/permissions_panel.h"

namespace tarn::shell {

DesktopFacility desktopFacility(types::AppPermission permission);

}  // namespace tarn::shell
