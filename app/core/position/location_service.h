#pragma once
// The app's way to the computer's position (LocationService): one position on the user's
// action, from the source positionSourceProvider names (the platform's default; a test or a
// receiver's log names the NMEA plugin). Failures are LocationFailure (denied, off,
// unavailable); nothing is sent anywhere from here.
// Threading: event loop only.

#include "app/platform/position/device_position.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace tarn::core {

extern const platform::Provider<platform::PositionSourceChoice> positionSourceProvider;

// The text key of a problem: "app.chatloc.denied", ".off", ".unavailable".
QString locationProblemKey(platform::LocationProblem problem);

// The position within `limit` (20 s when none is given).
QCoro::Task<platform::DevicePosition> currentPosition(platform::ProviderContainer& container,
                                                      std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace tarn::core
