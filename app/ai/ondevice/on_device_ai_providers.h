#pragma once
// On-device AI in the app's state: the bridge to the host, the user's setting
// ("velk.ondevice_ai" in the secure store, "on" or "off", device-wide, default on; a toggle
// before the stored value arrived wins), the capabilities per language tag (asked again when
// the setting changes, with download = the setting), the server's caption options as loaded
// (none while they load or failed), and the availability the features ask before they offer
// anything. This desktop host has no model: its channel answers "unavailable", so every
// availability says no and the setting's row stays hidden. Threading: event loop only.

#include "app/ai/ondevice/in_call_assistant.h"
#include "app/ai/ondevice/on_device_ai.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarn::core {
class SecureStore;
}
namespace tarn::call::captions {
struct CaptionsOptions;
}

namespace tarn::ai {

inline constexpr const char* kOnDeviceAiKey = "velk.ondevice_ai";

class OnDeviceAiSetting final : public platform::Notifier<bool> {
 public:
  bool build(platform::Ref& ref) override;
  void setEnabled(bool on);

 private:
  bool chosen_ = false;
  core::SecureStore* store_ = nullptr;
};

extern const platform::Provider<std::shared_ptr<OnDeviceAiBridge>> onDeviceAiBridgeProvider;
// The store the setting is read from and written to (the process's secure store by default).
extern const platform::Provider<core::SecureStore*> onDeviceAiSettingStore;
extern const platform::NotifierProvider<OnDeviceAiSetting> onDeviceAiSettingProvider;
extern const platform::Family<QString, platform::FutureProvider<OnDeviceAiCapabilities>> onDeviceCapabilitiesProvider;
extern const platform::FutureProvider<std::optional<call::captions::CaptionsOptions>> captionsOptionsProvider;
extern const platform::Family<QString, platform::Provider<OnDeviceAiAvailability>> onDeviceAiAvailabilityProvider;

// Up to three replies for a chat conversation (its text, the tail kept within the input limit);
// an empty conversation or an answer without a usable line fails with "failed".
QCoro::Task<QStringList> onDeviceReplySuggestions(OnDeviceAiBridge& bridge, QString conversation, QString tag);

// The tag of the app's current language for on-device requests ("de", "es-MX", "zh-Hans").
QString onDeviceLanguageTag();

// A call's text summarised on this computer in the app's language with the run's bridge: the
// summary, or the text key of the model's failure (other errors pass).
struct CallSummaryOutcome {
  std::optional<QString> summary;
  QString failureKey;
};
QCoro::Task<CallSummaryOutcome> summariseCallHere(platform::ProviderContainer& container, QString text);

}  // namespace tarn::ai
