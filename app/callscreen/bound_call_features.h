#pragma once
// The call screen's interfaces over the app's real parts: the call features go through
// CallFeaturesController (its notice becomes the thrown CallFeatureFailure, so the screen's
// notice shows it) and the outputs are the speakers the system lists, the choice saved in the
// audio settings and applied to the calls under way and the tones.
// Threading: event loop only.

#include "app/call/media/audio_settings.h"
#include "app/callscreen/call_features.h"

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::call::ui {

std::shared_ptr<CallFeatureActions> makeControllerCallFeatures(platform::ProviderContainer& container);
std::shared_ptr<AudioOutputSource> makeDeviceAudioOutputs(platform::ProviderContainer& container);

// The active account's park plan as the park sheets use it (the default plan while it loads or
// cannot be read), and the orbits holding a parked call (none while not known).
ParkDialPlan currentParkDialPlan(platform::ProviderContainer& container);
std::optional<QSet<int>> currentOccupiedOrbits(platform::ProviderContainer& container);

// The outputs as the call screen lists them: the system default, then each named speaker.
QList<AudioOutputChoice> audioOutputChoicesOf(const QList<MediaDevice>& speakers);

}  // namespace tarn::call::ui
