/*
 * Copies the availability for the app's language into the fields the switch row shows, and hands a
 * flip of the switch to the setting's notifier. The flip changes no field here: enabled_ moves
 * only when the watch reports.
 */
#include "app/ai/ondevice/on_device_ai_setting_state.h"

#include "app/ai/ondevice/on_device_ai_providers.h"

namespace tarn::ai {

void OnDeviceAiSettingState::start() {
  // A second watch would emit changed twice for one update.
  if (started_) return;
  started_ = true;
  watch(onDeviceAiAvailabilityProvider(onDeviceLanguageTag()), [this](const OnDeviceAiAvailability& a) {
    enabled_ = a.settingOn;
    offered_ = a.showsSetting();
    subtitleKey_ =
        a.capabilities.status == OnDeviceAiStatus::downloading  ? QStringLiteral("app.ondevice_ai.setting_downloading")
        : a.capabilities.status == OnDeviceAiStatus::notEnabled ? QStringLiteral("app.ondevice_ai.setting_not_enabled")
                                                                : QStringLiteral("app.ondevice_ai.setting_hint");
    emit changed();
  });
}

void OnDeviceAiSettingState::setEnabled(bool on) { container().readNotifier(onDeviceAiSettingProvider).setEnabled(on); }

}  // namespace tarn::ai
