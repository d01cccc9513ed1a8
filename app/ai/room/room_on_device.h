#pragma once
// Where a room's summary of unread messages and a message's translation are made: on the
// server, on this computer, or nowhere. The server's AI goes first unless it was turned off for
// the run or (for the summary) the device is preferred; a server that answers "VELK-CHAT-AI-OFF"
// hands the request to the device when the device can do it. The device's runs: the unread
// lines (or the last 30) summarised, a message's text (its first 6000 characters, cut at a late
// line break) translated, each answer or the failure's text key.
// Threading: event loop only.

#include "app/ai/ondevice/in_call_assistant.h"  // OnDeviceAiAvailability

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::ai {

class OnDeviceAiBridge;

enum class AssistRoute { server, device, none };

// `aiOff`: the server said its AI is off for this run.
AssistRoute summaryRoute(bool aiOff, const OnDeviceAiAvailability& device);
AssistRoute translationRoute(bool aiOff, const OnDeviceAiAvailability& device);
// After the server refused with `code`: the device, or none (the refusal is the toast).
AssistRoute summaryAfterRefusal(const std::optional<QString>& code, const OnDeviceAiAvailability& device);
AssistRoute translationAfterRefusal(const std::optional<QString>& code, const OnDeviceAiAvailability& device);

struct DeviceAnswer {
  std::optional<QString> text;
  QString failureKey;  // the failure's text key when there is no text
};

QCoro::Task<DeviceAnswer> summariseChatHere(OnDeviceAiBridge& bridge, QString transcript, QString tag);
QCoro::Task<DeviceAnswer> translateHere(OnDeviceAiBridge& bridge, QString body, QString tag);

}  // namespace tarn::ai
