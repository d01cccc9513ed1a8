#pragma once
// Between the position reading (device_position.h) and its module (libtarn_position.so beside
// libApp): the module holds Qt Positioning, loaded when a position is first asked for, so that a
// start that asks for none never loads it.
// Threading: event loop only.

#include "app/platform/position/device_position.h"

#include <functional>

class QObject;

namespace tarn::platform::position_module {

// Starts `choice`'s source: each valid fix goes to `onPosition`, each error of the source to
// `onFailure`. With `onceWithinMs` of 0 or more the source is asked for one position within that
// time, otherwise it reports until it goes. Null when the computer has no such source; deleting
// the answer stops the source.
using StartSource = QObject* (*)(const PositionSourceChoice& choice, int onceWithinMs,
                                 std::function<void(const DevicePosition&)> onPosition,
                                 std::function<void(LocationProblem)> onFailure);

inline constexpr const char* kModuleFile = "libtarn_position.so";
inline constexpr const char* kStartSource = "tarn_position_start_source";

}  // namespace tarn::platform::position_module
