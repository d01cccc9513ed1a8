/*
 * Decides where a summary or translation runs, and wraps the device's runs so that a model failure
 * comes back as a text key instead of an exception. The route functions depend on their arguments
 * alone: one pair chooses before a request, the other after the server has refused.
 */
#include "app/ai/room/room_on_device.h"

#include "app/ai/ondevice/on_device_ai.h"
#include "app/ai/ondevice/on_device_ai_failure.h"

namespace tarn::ai {

namespace {

bool isAiOff(const std::optional<QString>& code) { return code == u"VELK-CHAT-AI-OFF"; }

}  // namespace

AssistRoute summaryRoute(bool aiOff, const OnDeviceAiAvailability& device) {
  if (aiOff) return device.canSummarize() ? AssistRoute::device : AssistRoute::none;
  // With the server on, canSummarize() true and preferServer false give the device; preferServer
  // true gives the server.
  if (!device.preferServer && device.canSummarize()) return AssistRoute::device;
  return AssistRoute::server;
}

AssistRoute translationRoute(bool aiOff, const OnDeviceAiAvailability& device) {
  if (aiOff) return device.canTranslate() ? AssistRoute::device : AssistRoute::none;
  // Unlike the summary, a translation ignores preferServer: the server gets it whenever its AI is
  // on.
  return AssistRoute::server;
}

AssistRoute summaryAfterRefusal(const std::optional<QString>& code, const OnDeviceAiAvailability& device) {
  // A missing code compares unequal, so it gives none, as does any other refusal.
  return isAiOff(code) && device.canSummarize() ? AssistRoute::device : AssistRoute::none;
}

AssistRoute translationAfterRefusal(const std::optional<QString>& code, const OnDeviceAiAvailability& device) {
  return isAiOff(code) && device.canTranslate() ? AssistRoute::device : AssistRoute::none;
}

// The caller must keep the bridge alive until the task ends. Only OnDeviceAiFailure is turned into
// a key; another exception passes on to the caller.
QCoro::Task<DeviceAnswer> summariseChatHere(OnDeviceAiBridge& bridge, QString transcript, QString tag) {
  DeviceAnswer out;
  try {
    QCoro::Task<QString> asking = summariseOnDevice(bridge, std::move(transcript), std::move(tag), OnDeviceTask::chat);
    out.text = co_await std::move(asking);
  } catch (const OnDeviceAiFailure& f) {
    out.failureKey = onDeviceAiErrorKey(f);
  }
  co_return out;
}

QCoro::Task<DeviceAnswer> translateHere(OnDeviceAiBridge& bridge, QString body, QString tag) {
  DeviceAnswer out;
  const QString input = clampAiInput(body, false);
  if (input.isEmpty()) {
    // Nothing to translate never reaches the host.
    out.failureKey = onDeviceAiErrorKey(OnDeviceAiFailure(QStringLiteral("failed")));
    co_return out;
  }
  try {
    QCoro::Task<QString> asking = bridge.translate(input, std::move(tag));
    const QString translated = co_await std::move(asking);
    out.text = clampAiOutput(translated);
  } catch (const OnDeviceAiFailure& f) {
    out.failureKey = onDeviceAiErrorKey(f);
  }
  co_return out;
}

}  // namespace tarn::ai
