#pragma once
// The small video actions the call screens share: the camera and screen-capture permission
// checks, turning a call's camera on or off, answering with video and switching cameras.
//
// A permission is asked of the host's "permissions" plugin. A host without such a plugin has no
// permission gate and grants, and so does a host that cannot answer the question (a desktop
// does not gate the camera); a host that answers anything but "granted" denies: video then
// stays off.

#include "app/call/media/call_info.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::call {

class PhoneController;

enum class MediaPermission { camera, screenCapture };

inline constexpr const char* kPermissionsChannel = "com.quorvane.velk/plugins/permissions";

QCoro::Task<bool> mediaPermissionGranted(MediaPermission permission,
                                         platform::ChannelHub& hub = platform::ChannelHub::instance());

// The camera check before video starts: true when it may; a refusal also calls `denied` (the
// screen then explains it).
QCoro::Task<bool> ensureCameraPermission(std::function<void()> denied = {},
                                         platform::ChannelHub& hub = platform::ChannelHub::instance());

// While a video change is pending nothing happens; turning the camera on asks the permission
// first. Answers whether the camera was asked to change.
QCoro::Task<bool> toggleCamera(PhoneController& phone, CallInfo call, std::function<void()> denied = {},
                               platform::ChannelHub& hub = platform::ChannelHub::instance());
// Answers with video when the camera may be used, else with audio only.
QCoro::Task<void> answerWithVideo(PhoneController& phone, QString callId, std::function<void()> denied = {},
                                  platform::ChannelHub& hub = platform::ChannelHub::instance());
// Engine refusals are ignored; other failures pass.
void switchCallCamera(PhoneController& phone, const QString& callId);

}  // namespace tarn::call
